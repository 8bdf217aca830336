"""Builds the compiled part of the orvixsdk wheel with CMake (see pyproject.toml).

The wheel's package holds what an installation under a prefix holds, in the same shape relative
to the library: orvixsdk/_orvixsdk*.so finds orvixsdk/lib/liborvixsdk.so through its run path,
the library finds its emulator module in its own folder and its configuration in
orvixsdk/share/orvixsdk.
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(orvixsdk VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        package = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        # The installed layout under a prefix of no consequence (only the paths relative to it
        # count; "/" would put the library under usr/): the package is ./orvixsdk, the library
        # orvixsdk/lib.
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
            "-DORVIXSDK_BUILD_TESTS=OFF", f"-DPython3_EXECUTABLE={sys.executable}",
            "-DCMAKE_INSTALL_PREFIX=/orvixsdk-wheel", "-DCMAKE_INSTALL_LIBDIR=orvixsdk/lib", "-DCMAKE_INSTALL_DATADIR=orvixsdk/share",
            "-DORVIXSDK_PYTHON_INSTALL_DIR=.", "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON",
        ]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "-j", jobs, "--target", "_orvixsdk", "orvixsdk_camemu"],
                       check=True)
        module = next((build / "python" / "orvixsdk").glob("_orvixsdk*.so"))
        lib = package / "lib"
        data = package / "share" / "orvixsdk"
        for folder in (lib, data):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir(parents=True)
        shutil.copy2(module, package / module.name)
        # The library under its SONAME (what the module asks for), the emulator module beside it.
        soname = "liborvixsdk.so." + version().split(".")[0]
        for file in (build / "sdk" / soname, build / "sdk" / "liborvixsdk_camemu.so", build / "emulator" / "libcamemu.so"):
            shutil.copy2(file, lib / file.name, follow_symlinks=True)
        for file in (SOURCE / "config").iterdir():
            (shutil.copytree if file.is_dir() else shutil.copy2)(file, data / file.name)


# setuptools' build and metadata folders and the CMake build: build-wheel/ beside the sources
# (never the CMake build folder build/), or ORVIXSDK_WHEEL_BUILD_DIR.
WORK = Path(os.environ.get("ORVIXSDK_WHEEL_BUILD_DIR", SOURCE / "build-wheel")).resolve()
WORK.mkdir(parents=True, exist_ok=True)
setup(version=version(), ext_modules=[Extension("orvixsdk._orvixsdk", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": str(WORK)}, "egg_info": {"egg_base": str(WORK)}})
