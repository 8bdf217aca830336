"""The wheel, as a user of another environment gets the package: built with the standard tools
(python3 -m build --no-isolation, setuptools driving CMake), installed into a fresh virtual
environment that sees Debian's numpy, imported and used from there alone."""
import importlib.util
import os
import subprocess
import sys
from pathlib import Path

import pytest


@pytest.fixture(autouse=True)
def emulated_cameras():
    yield


@pytest.mark.skipif(importlib.util.find_spec("build") is None, reason="needs python3-build")
def test_the_wheel_installs_into_a_fresh_venv_and_works_from_there(tmp_path):
    source = Path(os.environ["ORVIXSDK_SOURCE_DIR"])
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH", "ORVIXSDK_CONFIG_PATH")}
    # The CMake build of the wheel stays in the build folder: a later run builds only what changed.
    env["ORVIXSDK_WHEEL_BUILD_DIR"] = str(Path(os.environ["ORVIXSDK_BINARY_DIR"]) / "python-wheel")
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    subprocess.run([sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", str(tmp_path / "dist"),
                    str(source)], check=True, capture_output=True, env=env, timeout=1200)
    wheel = next((tmp_path / "dist").glob("orvixsdk-*.whl"))

    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True, timeout=120)
    python = venv / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--no-deps", "-q", str(wheel)], check=True,
                   capture_output=True, timeout=120)
    script = ("import orvixsdk\n"
              "print('module', orvixsdk.__file__)\n"
              "print('library', next(l.split()[-1] for l in open('/proc/self/maps') if 'liborvixsdk.so' in l))\n"
              "with orvixsdk.Camera(0) as camera:\n"
              "    print('family', camera.product_type.name)\n"
              "    camera.start_streaming()\n"
              "    print('frame', camera.get_image(timeout=2000).shape)\n"
              "    camera.stop_streaming()\n")
    run = subprocess.run([str(python), "-c", script], env=env, cwd=tmp_path, capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    said = dict(line.split(" ", 1) for line in run.stdout.splitlines() if not line.startswith("["))
    assert Path(said["module"]).is_relative_to(venv)
    assert Path(said["library"]).is_relative_to(venv)  # the wheel's own library, not the build tree's
    assert said["family"] == "OCI"  # the configuration came with it
    assert said["frame"] == "(480, 640, 2)"
