"""The typed stubs describe the module as it is: no name missing on either side."""
import ast
import inspect
from pathlib import Path

import pytest

import orvixsdk


@pytest.fixture(autouse=True)
def emulated_cameras():
    yield


def stub_names():
    tree = ast.parse((Path(orvixsdk.__file__).parent / "__init__.pyi").read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            members = set()
            for item in node.body:
                if isinstance(item, (ast.FunctionDef, ast.AnnAssign, ast.Assign)):
                    targets = item.targets if isinstance(item, ast.Assign) else [getattr(item, "target", item)]
                    members |= {getattr(t, "id", getattr(t, "name", None)) for t in targets}
            names[node.name] = members
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = None
    return names


def test_every_public_name_has_a_stub_and_every_stub_a_name():
    stubs = stub_names()
    public = {name for name in dir(orvixsdk._orvixsdk) if not name.startswith("_")}
    assert public - {"SDK_VERSION"} == set(stubs)
    for name, members in stubs.items():
        if members is None or name.endswith("Error"):
            continue
        cls = getattr(orvixsdk, name)
        if hasattr(cls, "__members__"):  # an enumeration
            assert set(cls.__members__) == members, name
            continue
        actual = {m for m, _ in inspect.getmembers(cls) if not m.startswith("_")} | {"__init__", "__enter__",
                                                                                    "__exit__", "__next__"}
        assert members - actual == set(), name
        assert {m for m in actual if not m.startswith("_")} - members == set(), name


def test_the_enumerations_are_python_int_enums():
    import enum
    for name in ("CaptureResult", "LogLevel", "InterfaceType", "ProductType", "UsbSpeed", "UvcProperty",
                 "IspProperty", "ProfileFlag", "McuType", "Fx3Target", "ImageFormat", "DeviceEventKind"):
        assert issubclass(getattr(orvixsdk, name), enum.IntEnum), name
    assert orvixsdk.ImageFormat["NV12"] is orvixsdk.ImageFormat.NV12
    assert [f.name for f in orvixsdk.ImageFormat] == ["NONE", "YUY2", "UYVY", "NV12", "MJPG"]
    assert orvixsdk.ImageFormat(3) is orvixsdk.ImageFormat.NV12 and orvixsdk.ImageFormat.NV12 == 3


def test_every_camera_method_says_what_it_does():
    def said(member):
        # pybind puts the signature first; a docstring is a line besides it.
        return [line for line in (member.__doc__ or "").splitlines() if line.strip() and "->" not in line]
    bare = [name for name, member in inspect.getmembers(orvixsdk.Camera) if not name.startswith("_") and not said(member)]
    assert bare == []
