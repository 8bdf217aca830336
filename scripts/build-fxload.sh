#!/usr/bin/env bash
# Builds libusb's own firmware loader, fxload (its examples/fxload.c and ezusb.c), from Debian's
# libusb-1.0 source package, as an independent client of the emulated FX3 boot loader in the
# kernel test. The source is fetched into BUILD/deps/src, the program lands in BUILD/deps/fxload/.
set -euo pipefail
build=$(realpath -m "${1:-build}")
deps=$build/deps
program=$deps/fxload/fxload
[[ -x "$program" ]] && exit 0
mkdir -p "$deps/src" "$deps/fxload"
source "$(dirname "$0")/debian-source.sh"
dir=$(debian_source libusb-1.0 "$deps/src")
# The examples include the configure step's config.h for its printf attribute only, and the
# library's header, which the installed -dev package of the same release provides.
echo '#define PRINTF_FORMAT(a, b) __attribute__((__format__(__printf__, a, b)))' > "$deps/fxload/config.h"
cc -O2 -I"$deps/fxload" -o "$program" "$dir/examples/fxload.c" "$dir/examples/ezusb.c" \
  $(pkg-config --cflags --libs libusb-1.0)
echo "build-fxload: $program"
