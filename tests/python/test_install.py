"""The installed package imports from the prefix alone: it finds the library through its RPATH."""
import os
import subprocess
import sys
from pathlib import Path

import pytest


@pytest.fixture(autouse=True)
def emulated_cameras():
    yield


def test_the_installed_module_finds_its_library(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["ORVIXSDK_BINARY_DIR"], "--prefix", str(prefix)],
                   check=True, capture_output=True, timeout=240)
    package = prefix / os.environ["ORVIXSDK_PYTHON_INSTALL_DIR"] / "orvixsdk"
    assert (package / "__init__.pyi").is_file() and (package / "py.typed").is_file()
    env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "PYTHONPATH", "ORVIXSDK_CONFIG_PATH")}
    env["PYTHONPATH"] = str(package.parent)
    script = ("import orvixsdk\n"
              "cameras = orvixsdk.discover()\n"
              "print('module', orvixsdk.__file__)\n"
              "print('library', next(l.split()[-1] for l in open('/proc/self/maps') if 'liborvixsdk.so' in l))\n"
              "print('cameras', cameras)\n")
    run = subprocess.run([sys.executable, "-c", script], env=env, cwd=tmp_path, capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run.stderr
    said = dict(line.split(" ", 1) for line in run.stdout.splitlines() if not line.startswith("["))
    module, library, cameras = said["module"], said["library"], said["cameras"]
    assert Path(module).parent == package
    assert Path(library).is_relative_to(prefix)  # not the build tree's
    assert "PAXI AR0822 Camera" in cameras
