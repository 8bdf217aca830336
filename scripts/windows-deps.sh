#!/usr/bin/env bash
# Cross-builds, for Windows x64, the libraries that Debian ships no Windows build of, from Debian's
# own source packages: fmt, spdlog, libyaml, yaml-cpp, libjpeg-turbo, zlib, libpng, libyuv and
# GoogleTest.
# Sources are fetched into deps/src and installed into deps/prefix; a library already installed
# there is not built again. deps is a folder of the cache outside the build folder
# (ORVIXSDK_WINDOWS_DEPS_CACHE, ~/.cache/orvixsdk-windows-deps), one per version of this script,
# the toolchain file and the cross-compiler, so a second clone or a clean build finds them built;
# BUILD/deps links to it. Header-only libraries come from the Linux -dev packages.
# fmt and spdlog are compiled once here: in their header-only form every object of the build
# compiles them again, which is most of the build's time.
set -euo pipefail
build=$(realpath -m "${1:-build-windows}")
root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-2}
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
key=$({ cat "$0" "$root/scripts/debian-source.sh" "$toolchain"; x86_64-w64-mingw32-g++ --version; echo "$release"; } | sha256sum | cut -c 1-16)
deps=${ORVIXSDK_WINDOWS_DEPS_CACHE:-$HOME/.cache/orvixsdk-windows-deps}/$key
prefix=$deps/prefix
mkdir -p "$deps/src" "$prefix/include" "$build"
if [[ ! -L $build/deps || $(readlink "$build/deps") != "$deps" ]]; then
  rm -rf "$build/deps"
  ln -s "$deps" "$build/deps"
fi
# One build of the cache at a time; a second waits and then finds the libraries built.
exec 9> "$deps/lock"
flock 9

# Configures, builds and installs one CMake project of a source package.
cmake_build() {
  local name=$1 srcdir=$2
  shift 2
  [[ -d "$srcdir" ]] || exit 1
  cmake -S "$srcdir" -B "$deps/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DORVIXSDK_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_POLICY_DEFAULT_CMP0077=NEW "$@" >"$deps/$name.log"
  cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/$name.log"
  cmake --install "$deps/build/$name" >>"$deps/$name.log"
}

# The unpacked source of a Debian source package (patched as Debian ships it).
source "$root/scripts/debian-source.sh"
source_of() { debian_source "$1" "$deps/src"; }

built() { [[ -f "$deps/$1.done" ]]; }
# Each library's time is what it took since the one before.
last=$SECONDS
done_with() {
  touch "$deps/$1.done"
  echo "windows-deps: $1 built in $((SECONDS - last)) s"
  last=$SECONDS
}

if ! built fmt; then
  # A prefix made before held links to the Linux headers here: never install through them.
  find "$prefix/include" -maxdepth 1 -type l \( -name fmt -o -name spdlog \) -delete
  cmake_build fmt "$(source_of fmtlib)" -DBUILD_SHARED_LIBS=OFF -DFMT_TEST=OFF -DFMT_DOC=OFF
  done_with fmt
fi
# Log files named in UTF-16: spdlog's narrow names would go through the ANSI code page. A prefix
# built before without them is built again (its own marker).
if ! built spdlog-wide; then
  rm -rf "$deps/build/spdlog"
  cmake_build spdlog "$(source_of spdlog)" -DSPDLOG_BUILD_SHARED=OFF -DSPDLOG_FMT_EXTERNAL=ON \
    -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_INSTALL=ON -Dfmt_DIR="$prefix/lib/cmake/fmt" \
    -DSPDLOG_WCHAR_FILENAMES=ON
  done_with spdlog-wide
fi
if ! built libyaml; then
  cmake_build libyaml "$(source_of libyaml)" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DINSTALL_CMAKE_DIR=lib/cmake/yaml
  done_with libyaml
fi
if ! built yaml-cpp; then
  cmake_build yaml-cpp "$(source_of yaml-cpp)" -DYAML_BUILD_SHARED_LIBS=OFF -DYAML_CPP_BUILD_TESTS=OFF \
    -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF
  done_with yaml-cpp
fi
if ! built libjpeg-turbo; then
  cmake_build libjpeg-turbo "$(source_of libjpeg-turbo)" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF
  done_with libjpeg-turbo
fi
if ! built zlib; then
  # Only the static library: Debian's source leaves out the DLL's resource script.
  zlib_src=$(source_of zlib)
  [[ -d "$zlib_src" ]] || exit 1
  cmake -S "$zlib_src" -B "$deps/build/zlib" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DORVIXSDK_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release >"$deps/zlib.log"
  cmake --build "$deps/build/zlib" --target zlibstatic -j "$jobs" >>"$deps/zlib.log"
  mkdir -p "$prefix/lib"
  cp "$deps/build/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
  cp "$zlib_src/zlib.h" "$deps/build/zlib/zconf.h" "$prefix/include/"
  done_with zlib
fi
if ! built libpng; then
  cmake_build libpng "$(source_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  done_with libpng
fi
if ! built libyuv; then
  # The static library and the headers only: its install rule expects programs without ".exe".
  yuv_src=$(source_of libyuv)
  [[ -d "$yuv_src" ]] || exit 1
  cmake -S "$yuv_src" -B "$deps/build/libyuv" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DORVIXSDK_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON \
    -DUNIT_TEST=OFF >"$deps/libyuv.log"
  cmake --build "$deps/build/libyuv" --target yuv -j "$jobs" >>"$deps/libyuv.log"
  cp "$deps/build/libyuv/libyuv.a" "$prefix/lib/"
  cp -r "$yuv_src/include/." "$prefix/include/"
  done_with libyuv
fi
if ! built googletest; then
  # Debian's libgtest-dev ships GoogleTest's source for exactly this.
  cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
  done_with googletest
fi

# Header-only: RapidJSON, nlohmann json and CLI11, from the Linux packages.
for dir in rapidjson nlohmann CLI; do
  ln -sfn "/usr/include/$dir" "$prefix/include/$dir"
done
