#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the portable suites and the Windows backend's own
# (ctest, each program through the toolchain's emulator), then oxcam against the emulated cameras.
set -euo pipefail
build=$(realpath "${1:-build-windows}")
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}

# A Wine prefix of this build, made once; no Mono or Gecko installers, no debug channels.
export WINEPREFIX=$build/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  wineboot --init >/dev/null 2>&1
fi
# Windows 10, the oldest system the product supports; Debian's Wine makes new prefixes Windows 7.
wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1

# oxcam list: the three emulated cameras, found through the emulator module beside the DLL.
listing=$(ORVIXSDK_CAMEMU=paxi,paxs,uvc ORVIXSDK_CONFIG_PATH="$root/config" wine "$build/bin/oxcam.exe" list 2>&1) || status=1
echo "$listing"
for expected in "PAXI AR0822 Camera-A1B2C +PAXI" "PAXS AR0234 Camera-D4E5F +PAXS" "Generic USB Camera +UVC"; do
  if ! grep -Eq "$expected" <<<"$listing"; then
    echo "windows-test: oxcam list shows no line like '$expected'" >&2
    status=1
  fi
done
# A Flutter-shaped app: the package's windows/ folder taken in as the tooling's generated CMake
# does, the registrant registering the prebuilt plugin, a stream, a preview and an upgrade.
"$root/tests/flutter_app/run.sh" "$build" || status=1
# The DLL exports what the Linux library exports, when a Linux build sits beside this one.
linux_lib=${LINUX_LIBRARY:-$root/build/sdk/liborvixsdk.so}
if [[ -f $linux_lib ]]; then
  "$root/scripts/windows-exports.sh" "$linux_lib" "$build/bin/orvixsdk.dll" || status=1
else
  echo "windows-test: no $linux_lib, exports not compared (make build first)" >&2
fi
wineserver -k 2>/dev/null || true
exit $status
