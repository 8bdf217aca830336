#!/usr/bin/env bash
# Compares the exports of orvixsdk.dll with those of the Linux library, demangled; the types whose
# width differs (64-bit integers are "long" on Linux, "long long" on Windows) are read as equal.
# Prints the differences and fails when there are any.
set -euo pipefail
linux_lib=${1:-build/sdk/liborvixsdk.so}
windows_dll=${2:-build-windows/bin/orvixsdk.dll}
normalise() { sed -e 's/unsigned long long/unsigned long/g' -e 's/long long/long/g' | sort -u; }
diff <(nm -D --defined-only "$linux_lib" | awk '{print $3}' | c++filt | normalise) \
     <(x86_64-w64-mingw32-objdump -p "$windows_dll" |
         awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && NF == 0 {on = 0} on {print $NF}' |
         c++filt | normalise)
