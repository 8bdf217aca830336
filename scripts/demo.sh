#!/usr/bin/env bash
# The demo: oxcam against the emulated PAXI, PAXS and plain UVC cameras, then each camera before
# and after a few control changes, side by side in one picture.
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
  step "$oxcam" capture "$i" --skip 9 -o "$out/camera$i.png"
done

side_by_side() {  # left.png right.png result.png
  pngtopam "$1" > "$3.left.pam"
  pngtopam "$2" > "$3.right.pam"
  pamcat -leftright "$3.left.pam" "$3.right.pam" | pnmtopng > "$3"
  rm -f "$3.left.pam" "$3.right.pam"
}

# The controls act on the emulated sensor's picture. One oxcam shell per camera: an emulated
# camera lives as long as the process and keeps what the commands set, as a real camera does
# from one process to the next.
before_after() {  # index, name, control commands one a line
  printf '\n\033[1m%s: before and after\033[0m\n' "$2"
  "$oxcam" shell <<EOF
capture $1 --skip 4 -o $out/$2-before.png
$3
capture $1 --skip 4 -o $out/$2-after.png
EOF
  side_by_side "$out/$2-before.png" "$out/$2-after.png" "$out/$2-before-after.png"
  echo "Wrote $out/$2-before-after.png"
}

for ((i = 0; i < count; i++)); do
  family=$("$oxcam" --json info "$i" | sed -n 's/.*"family": *"\([A-Z]*\)".*/\1/p' | head -1)
  case $family in
    PAXI | PAXS)
      before_after "$i" "camera$i" "isp $i set brightness -1
isp $i set contrast -10
isp $i set saturation 5
isp $i set white-balance-mode 0
isp $i set white-balance-temperature 3200
isp $i set flip 3
isp $i set zoom 15" ;;
    *)
      before_after "$i" "camera$i" "uvc $i set brightness -16
uvc $i set saturation 0
uvc $i set gamma 120
uvc $i set zoom 200" ;;
  esac
done

# A sensor firmware upgrade of the emulated PAXI camera: a bootdata image for sensor firmware
# 25.01.02.03 (version-3 header, 4 KiB of content), written with a progress bar, then read back.
paxi_image() {
  local product=PAXI-AR0822
  printf '\x03\x80\x00\x56\x0f'       # header version 3, content offset 0x80, sensor type
  head -c 16 /dev/zero               # fuse ID: the upgrade stamps the sensor's own
  printf '%s' "$product"; head -c $((64 - ${#product})) /dev/zero
  head -c 18 /dev/zero               # lens ID, fixed checksum (stamped by the upgrade)
  printf '\x19\x01\x02\x00\x03\x00'  # firmware 25.01, vendor 2, custom 3
  printf '\x19\x0c\x0f\x08\x00\x00'  # built 25-12-15 08:00:00
  printf '\x00\x00\x00\x10\x00\x00'  # MIPI rate, content length 4096
  head -c 4 /dev/zero                # content checksum, total checksum
  head -c 3 /dev/zero                # up to the content offset
  head -c 4096 /dev/zero | tr '\0' 'O'
}
paxi_image > "$out/paxi_bootdata.bin"
paxi=${DEMO_PAXI_INDEX:-0}  # first in the default camera list
step "$oxcam" sensor-fw "$paxi" check
step "$oxcam" sensor-fw "$paxi" upgrade "$out/paxi_bootdata.bin"

printf '\nPictures: %s\n' "$(cd "$out" && pwd)"

# The desktop viewer, when it was built (it needs libimgui-dev and libsdl2-dev).
oxview="$build/tools/oxview/oxview"
if [[ -x "$oxview" ]]; then
  printf '\n\033[1mThe viewer\033[0m: pick a camera, watch its picture, move the controls, flash firmware:\n'
  printf '  ORVIXSDK_CAMEMU=%s ORVIXSDK_CONFIG_PATH=%s %s\n' "$ORVIXSDK_CAMEMU" "$ORVIXSDK_CONFIG_PATH" "$oxview"
  printf '  (without a display: xvfb-run %s --script FILE; see the README)\n' "$oxview"
else
  printf '\nThe desktop viewer: make programs builds oxview as well (see the README).\n'
fi
