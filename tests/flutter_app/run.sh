#!/usr/bin/env bash
# Builds the Flutter-shaped app (windows/ here as an app's windows/ folder, the package linked in
# where the tooling puts it) with mingw-w64 against a Windows build, and runs it under Wine.
#   run.sh WINDOWS_BUILD     (with WINEPREFIX set up, as windows-test.sh does)
set -euo pipefail
build=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
app=$build/flutter_app
rm -rf "$app/windows"
mkdir -p "$app"
cp -r "$root/tests/flutter_app/windows" "$app/windows"
mkdir -p "$app/windows/flutter/ephemeral/.plugin_symlinks"
# What `flutter pub get` does: a link to each plugin package.
ln -s "$root/dart/orvixsdk" "$app/windows/flutter/ephemeral/.plugin_symlinks/orvixsdk"
cmake -S "$app/windows" -B "$app/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DORVIXSDK_SOURCE_DIR="$root" -DORVIXSDK_WINDOWS_BUILD="$build" -DORVIXSDK_PREBUILT_DIR="$build/bin" >/dev/null
cmake --build "$app/build"
cp "$build/bin/flutter_windows.dll" "$app/build/"
cd "$app/build"
ORVIXSDK_CAMEMU=paxi,paxs,uvc ORVIXSDK_CONFIG_PATH="$root/config" wine ./orvixsdk_runner.exe
