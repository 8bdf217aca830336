#!/bin/bash
# Runs inside the kernel test's virtual machine, chrooted in the host's root: plugs the emulated
# paxi, paxs and uvc cameras into vhci_hcd and runs the checks against /dev/videoN with the
# native backend. Writes PASS/FAIL lines to results.txt in the shared result folder.
set -u
out=$1
source "$out/guest.env"
results=$out/results.txt
mkdir -p "$out/checks"
: > "$results"
unset ORVIXSDK_CAMEMU
cd /tmp

pass() { echo "PASS $*" >> "$results"; }
fail() { echo "FAIL $*" >> "$results"; }
# run NAME COMMAND...: one check by its exit status; its output goes to checks/NAME.log.
run() {
  local name=$1 log=$out/checks/${1//[^A-Za-z0-9_.-]/_}.log
  shift
  if timeout 120 "$@" > "$log" 2>&1; then pass "$name"; else fail "$name (exit $?, see $log)"; fi
}

mkfifo /tmp/camemu-control
"$BUILD_DIR/emulator/usb/camemu-usbip" --control /tmp/camemu-control --ready /tmp/camemu-ready \
  paxi,paxs,uvc > "$out/usbip.log" 2>&1 &
usbip=$!
# uvcvideo makes a capture node and a metadata node per camera.
for _ in $(seq 100); do
  [[ -f /tmp/camemu-ready && $(ls /sys/class/video4linux 2>/dev/null | wc -l) -ge 6 ]] && break
  sleep 0.2
done
nodes=$(ls /sys/class/video4linux 2>/dev/null | wc -l)
if ((nodes >= 6)); then
  pass "attach: paxi, paxs and uvc enumerated by uvcvideo ($nodes video nodes)"
else
  fail "attach: $nodes video nodes after 20 s (see usbip.log, dmesg.log)"
fi

"$BUILD_DIR/tests/kernel/kernel_v4l2_check" "PAXI AR0822 Camera:xu" "PAXS AR0234 Camera:xu" \
  "Generic USB Camera" >> "$results" 2> "$out/checks/v4l2.log"

echo quit > /tmp/camemu-control
wait "$usbip" || fail "camemu-usbip exited with $?"
dmesg > "$out/dmesg.log"
touch "$out/done"
