#!/usr/bin/env bash
# The demo: oxcam against the emulated PAXI, PAXS and plain UVC cameras.
set -euo pipefail
build=${1:-build}
out=${2:-$build/demo}
oxcam="$build/tools/oxcam/oxcam"
export ORVIXSDK_CAMEMU=${ORVIXSDK_CAMEMU:-paxi,paxs,uvc}
export ORVIXSDK_CONFIG_PATH=${ORVIXSDK_CONFIG_PATH:-$(pwd)/config}
mkdir -p "$out"

step() { printf '\n\033[1m$ %s\033[0m\n' "$*"; "$@"; }

step "$oxcam" list
count=$("$oxcam" --json list | grep -c '"index"')
for ((i = 0; i < count; i++)); do
  step "$oxcam" info "$i"
  step "$oxcam" formats "$i"
  step "$oxcam" capture "$i" --count 10 -o "$out/camera$i.png"
done
printf '\nPictures: %s\n' "$(cd "$out" && pwd)"
