#!/usr/bin/env bash
# Installs the build into a scratch prefix, runs the installed oxcam from there, then builds and
# runs a consumer program with find_package(orvixsdk) and with pkg-config.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null

# The installed program finds its library and the installed configuration by itself: no
# LD_LIBRARY_PATH, no configuration folder given, started from an unrelated folder.
listing=$(cd "$work" && env -u LD_LIBRARY_PATH -u ORVIXSDK_CONFIG_PATH ORVIXSDK_CAMEMU=paxi,uvc \
  "$work/prefix/bin/oxcam" list)
echo "$listing"
grep -q "PAXI AR0822 Camera[^ ]*  *PAXI " <<< "$listing"
grep -q "Generic USB Camera  *UVC" <<< "$listing"

# So does the viewer, when it was built.
if [[ -x "$work/prefix/bin/oxview" ]]; then
  (cd "$work" && env -u LD_LIBRARY_PATH "$work/prefix/bin/oxview" --help > /dev/null)
fi

# So does the GStreamer plugin, when it was built: GStreamer finds it through GST_PLUGIN_PATH and it
# finds the library one folder up.
plugin=$(find "$work/prefix" -name libgstorvixsdk.so)
# (gst-launch-1.0 cannot load a plugin built with a sanitizer's runtime.)
if [[ -n $plugin ]] && command -v gst-launch-1.0 > /dev/null && ! ldd "$plugin" | grep -q 'lib[at]san'; then
  (cd "$work" && env -u LD_LIBRARY_PATH -u ORVIXSDK_CONFIG_PATH GST_PLUGIN_PATH="$(dirname "$plugin")" \
    GST_REGISTRY="$work/gst-registry.bin" ORVIXSDK_CAMEMU=paxi \
    gst-launch-1.0 -q orvixsdksrc num-buffers=3 ! fakesink)
fi

cmake -S "$source/tests/install/consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" > /dev/null
cmake --build "$work/cmake" > /dev/null
"$work/cmake/app" "$work/logs-cmake" | tail -1
grep -q "Hello OrvixSDK!" "$work/logs-cmake/ozlog.log"
grep -q "OxOpen: Invalid Camera Pointer" "$work/logs-cmake/ozlog.log"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir orvixsdk)
g++ -std=c++20 "$source/tests/install/consumer/app.cpp" $(pkg-config --cflags --libs orvixsdk) \
  -Wl,-rpath,"$libdir" -o "$work/app-pc"
"$work/app-pc" "$work/logs-pc" | tail -1
test -f "$work/logs-pc/ozlog.log"

# Only the public API leaves the library.
if nm -D --defined-only "$libdir/liborvixsdk.so" | c++filt | awk '{print $3}' | grep -v -E '^(Ox|HelloOrvixSDK|ORVIXSDK|Oc[A-Z]|OrvixCam::)'; then
  echo "unexpected exports above" >&2
  exit 1
fi
# Without its configuration the installed oxcam says so, once, and lists every camera as UVC.
if [[ ! -e /usr/local/share/orvixsdk/OxConfig.conf ]]; then
  mv "$work/prefix/share/orvixsdk/OxConfig.conf" "$work/OxConfig.conf.kept"
  bare=$(cd "$work" && env -u ORVIXSDK_CONFIG_PATH ORVIXSDK_CAMEMU=paxi,uvc "$work/prefix/bin/oxcam" list 2>&1)
  echo "$bare"
  test "$(grep -c "Without OxConfig.conf every camera is listed as a plain UVC camera" <<< "$bare")" = 1
  grep -q "PAXI AR0822 Camera  *UVC " <<< "$bare"
  mv "$work/OxConfig.conf.kept" "$work/prefix/share/orvixsdk/OxConfig.conf"
fi

# The uninstall removes every file the install made, and the folders it made.
"$source/scripts/uninstall.sh" "$build" "$work/prefix" > /dev/null
if [[ -e "$work/prefix" ]] && [[ -n "$(find "$work/prefix" -mindepth 1)" ]]; then
  find "$work/prefix" -mindepth 1 >&2
  echo "left behind by the uninstall" >&2
  exit 1
fi
echo "install check passed"
