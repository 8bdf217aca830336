#!/usr/bin/env bash
# Removes from PREFIX what `cmake --install BUILD_DIR --prefix PREFIX` puts there: the install is
# staged in a scratch folder to learn its files, the same files are removed from PREFIX, then
# the folders the install made that are left empty.
#   scripts/uninstall.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" > /dev/null
cd "$stage$prefix"
find . ! -type d -print0 | while IFS= read -r -d '' file; do
  target=$prefix/${file#./}
  if [[ -e $target || -L $target ]]; then
    rm -f -- "$target"
    echo "removed $target"
  fi
done
# Deepest first; a folder that holds anything else stays.
find . -mindepth 1 -type d -print0 | sort -rz | while IFS= read -r -d '' dir; do
  rmdir -- "$prefix/${dir#./}" 2> /dev/null || true
done
