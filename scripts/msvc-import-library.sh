#!/usr/bin/env bash
# An import library in MSVC's format (short import members, as link.exe and lld-link read them) for
# the C exports that HEADER marks FLUTTER_PLUGIN_EXPORT, in DLL: what a Flutter app's MSVC build
# links against a DLL built with mingw-w64.
#   msvc-import-library.sh HEADER DLL OUT.lib
set -euo pipefail
header=$1 dll=$2 out=$3
names=$(sed -n 's/^FLUTTER_PLUGIN_EXPORT[^(]*[^A-Za-z0-9_]\([A-Za-z0-9_]*\) *(.*/\1/p' "$header")
[[ -n $names ]] || { echo "no FLUTTER_PLUGIN_EXPORT functions in $header" >&2; exit 1; }
def="${out%.lib}.def"
{ echo "LIBRARY $dll"; echo "EXPORTS"; sed 's/^/  /' <<<"$names"; } >"$def"
llvm-dlltool -m i386:x86-64 -d "$def" -l "$out"
