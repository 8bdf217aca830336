#!/usr/bin/env bash
# Checks the emulator module from the outside: what the library links, and an installed copy in
# a scratch prefix with the module present and then removed.
set -euo pipefail
build=$1
configured_libdir=$2  # where the installed library looks when the module is not beside it
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Applications get neither the emulator nor its libraries with the SDK (libjpeg-turbo, which the
# emulator encodes with, the library links for itself: OxConvertFrame decodes MJPG frames).
deps=$(ldd "$build/sdk/liborvixsdk.so")
echo "$deps"
if grep -E "yaml|camemu" <<< "$deps"; then fail "liborvixsdk.so links the above"; fi

cmake --install "$build" --prefix "$work/prefix" > /dev/null
lib="$work/prefix/lib"
module="$lib/liborvixsdk_camemu.so"
test -f "$module" || fail "module not installed"
# The installed module finds the device models beside itself.
module_deps=$(env -u LD_LIBRARY_PATH ldd "$module")
grep -q "libcamemu.so => $lib/libcamemu.so" <<< "$module_deps" || fail "libcamemu not found beside the module"

# The installed oxcam finds its library, the library its module: no LD_LIBRARY_PATH.
oxcam() { (cd "$work" && env -u LD_LIBRARY_PATH ORVIXSDK_CAMEMU=uvc "$work/prefix/bin/oxcam" list 2>&1); }
listing=$(oxcam)
echo "$listing"
grep -q "Generic USB Camera  *UVC" <<< "$listing" || fail "the emulated camera is not listed"
grep -q "camera emulator module" <<< "$listing" && fail "module complaint although the module is installed"

# Without the variable no part of the emulator is loaded.
loaded=$(cd "$work" && env -u ORVIXSDK_CAMEMU -u LD_LIBRARY_PATH LD_DEBUG=files "$work/prefix/bin/oxcam" list 2>&1)
if grep "file=.*camemu" <<< "$loaded"; then fail "the emulator was loaded without ORVIXSDK_CAMEMU"; fi

if [[ -e "$configured_libdir/liborvixsdk_camemu.so" ]]; then
  echo "a module is installed in $configured_libdir: its absence cannot be shown"
  exit 77
fi
rm "$module"
listing=$(oxcam) || fail "oxcam failed without the module"
echo "$listing"
grep -q "No cameras found." <<< "$listing" || fail "cameras listed without the module"
complaints=$(grep -c "ORVIXSDK_CAMEMU is set but the camera emulator module liborvixsdk_camemu.so was not found" <<< "$listing" || true)
[[ $complaints -eq 1 ]] || fail "expected one log line about the missing module, found $complaints"
echo "emulator module check passed"
