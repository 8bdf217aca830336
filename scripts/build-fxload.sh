#!/usr/bin/env bash
# Builds libusb's own firmware loader, fxload (its examples/fxload.c and ezusb.c), from Debian's
# libusb-1.0 source package, as an independent client of the emulated FX3 boot loader in the
# kernel test. The source is fetched into BUILD/deps/src, the program lands in BUILD/deps/fxload/.
set -euo pipefail
build=$(realpath -m "${1:-build}")
deps=$build/deps
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
program=$deps/fxload/fxload
[[ -x "$program" ]] && exit 0
mkdir -p "$deps/src" "$deps/fxload"
dir=$(find "$deps/src" -maxdepth 1 -type d -name 'libusb-1.0-*' | head -n1)
if [[ -z "$dir" ]]; then
  (cd "$deps/src" && apt-get source -q "libusb-1.0/$release" >"$deps/libusb-1.0.source.log" 2>&1) || {
    echo "build-fxload: apt-get source libusb-1.0 failed (see $deps/libusb-1.0.source.log; make deps adds deb-src)" >&2
    exit 1
  }
  dir=$(find "$deps/src" -maxdepth 1 -type d -name 'libusb-1.0-*' | head -n1)
fi
# The examples include the configure step's config.h for its printf attribute only, and the
# library's header, which the installed -dev package of the same release provides.
echo '#define PRINTF_FORMAT(a, b) __attribute__((__format__(__printf__, a, b)))' > "$deps/fxload/config.h"
cc -O2 -I"$deps/fxload" -o "$program" "$dir/examples/fxload.c" "$dir/examples/ezusb.c" \
  $(pkg-config --cflags --libs libusb-1.0)
echo "build-fxload: $program"
