#!/bin/bash
# Runs inside the kernel test's virtual machine, chrooted in the host's root: plugs the emulated
# paxi, paxs and uvc cameras into vhci_hcd and runs the checks against /dev/videoN with the
# native backend, v4l2-compliance, v4l2-ctl and uvcdynctrl, then FX3 firmware downloads through
# libusb: the SDK's, and libusb's own fxload.
# Writes PASS/FAIL lines (XFAIL for the known driver and tool failures) to results.txt in the
# shared result folder.
set -u
out=$1
source "$out/guest.env"
# Every time limit below, and those of the check programs, grows by this factor under emulation.
export KERNEL_TEST_TIME_SCALE=${TIME_SCALE:-1}
scaled() { echo $(($1 * KERNEL_TEST_TIME_SCALE)); }
# want GROUP: whether the group of checks runs (CHECKS: the groups run.sh was asked for; all).
want() { [[ -z ${CHECKS:-} || " $CHECKS " == *" $1 "* ]]; }
results=$out/results.txt
mkdir -p "$out/checks"
: > "$results"
unset ORVIXSDK_CAMEMU
cd "$TMPDIR"

pass() { echo "PASS $*" >> "$results"; }
fail() { echo "FAIL $*" >> "$results"; }
logof() { echo "$out/checks/${1//[^A-Za-z0-9_.-]/_}.log"; }
# run NAME COMMAND...: one check by its exit status; its output goes to checks/NAME.log.
run() {
  local name=$1 log
  log=$(logof "$1")
  shift
  if timeout "$(scaled 120)" "$@" > "$log" 2>&1; then pass "$name"; else fail "$name (exit $?, see $log)"; fi
}
# checks NAME COMMAND...: a program that prints its own PASS/FAIL lines (exit 0 or 1).
checks() {
  local name=$1 log status=0
  log=$(logof "$1")
  shift
  timeout "$(scaled 180)" "$@" > "$log" 2>&1 || status=$?
  grep -E '^(PASS|FAIL|XFAIL|SKIP) ' "$log" >> "$results"
  ((status <= 1)) || fail "$name ended with status $status (see $log)"
}

mkfifo "$TMPDIR/camemu-control"
"$BUILD_DIR/emulator/usb/camemu-usbip" --control "$TMPDIR/camemu-control" --ready "$TMPDIR/camemu-ready" \
  "$SOURCE_DIR/tests/kernel/cameras.yaml" > "$out/usbip.log" 2>&1 &
usbip=$!
# uvcvideo makes a capture node and a metadata node per camera.
for _ in $(seq "$(scaled 100)"); do
  [[ -f "$TMPDIR/camemu-ready" && $(ls /sys/class/video4linux 2>/dev/null | wc -l) -ge 6 ]] && break
  sleep 0.2
done
nodes=$(ls /sys/class/video4linux 2>/dev/null | wc -l)
if ((nodes >= 6)); then
  pass "attach: paxi, paxs and uvc enumerated by uvcvideo ($nodes video nodes)"
else
  fail "attach: $nodes video nodes after $(scaled 20) s (see usbip.log, dmesg.log)"
fi

want v4l2 && checks v4l2 "$BUILD_DIR/tests/kernel/kernel_v4l2_check" "PAXI AR0822 Camera:xu" \
  "PAXS AR0234 Camera:xu" "Generic USB Camera"

export ORVIXSDK_CONFIG_PATH=$SOURCE_DIR/config
conformance=$BUILD_DIR/tests/linux_backend/linux_backend_tests
if ! want conformance; then
  :
elif [[ -x "$conformance" ]]; then
  run "backend conformance suite on /dev/videoN" "$conformance" --gtest_filter='*Conformance*/v4l2'
else
  echo "SKIP backend conformance suite: $conformance is not built" >> "$results"
fi

# oxcam capture of the PAXI camera to a PNG in the result folder, so it lands on the host.
oxcam=$BUILD_DIR/tools/oxcam/oxcam
index=$("$oxcam" list 2>/dev/null | awk '/PAXI AR0822 Camera/ {print $1; exit}')
if want oxcam; then
  format=$("$oxcam" formats "${index:-0}" 2>/dev/null | awk '$2 == "YUY2" && $3 == "640x480" {print $1; exit}')
  run "oxcam capture of the PAXI camera to capture.png" \
    "$oxcam" capture "${index:-0}" --format "${format:-0}" --skip 4 -o "$out/capture.png"
  if [[ -s "$out/capture.png" ]]; then
    # PNG signature, then the IHDR width and height.
    header=$(od -An -tx1 -N24 "$out/capture.png" | tr -d ' \n')
    if [[ ${header:0:16} == 89504e470d0a1a0a && ${header:32:16} == 00000280000001e0 ]]; then
      pass "capture.png is a 640x480 PNG"
    else
      fail "capture.png is not a 640x480 PNG (header $header)"
    fi
  fi
fi

# orvixsdksrc, the GStreamer source, from the build tree: ten 640x480 YUY2 buffers of the PAXI
# camera, written whole to a file.
if ! want gst; then
  :
elif [[ -f "$BUILD_DIR/gst/libgstorvixsdk.so" ]]; then
  frames=$TMPDIR/gst-frames.yuyv
  run "orvixsdksrc: 10 buffers of 640x480 YUY2 from the PAXI camera on uvcvideo" \
    env GST_PLUGIN_PATH="$BUILD_DIR/gst" GST_REGISTRY="$TMPDIR/gst-registry.bin" gst-launch-1.0 -q \
    orvixsdksrc device-index="${index:-0}" num-buffers=10 ! video/x-raw,format=YUY2,width=640,height=480 ! \
    filesink location="$frames"
  size=$(stat -c %s "$frames" 2>/dev/null || echo 0)
  if ((size == 10 * 640 * 480 * 2)); then
    pass "orvixsdksrc: the buffers are whole frames"
  else
    fail "orvixsdksrc: $size bytes for 10 frames"
  fi
  rm -f "$frames" "$TMPDIR/gst-registry.bin"
else
  echo "SKIP orvixsdksrc: the GStreamer plugin is not built" >> "$results"
fi

# The kernel community's own conformance tool on each camera's capture node (uvcvideo's first
# node of the device; the second is its metadata node), streaming included; verbose, so that a
# failing control is named. Then v4l2-ctl streams frames through mmap as a client of its own.
capture_node() {
  local dir
  for dir in /sys/class/video4linux/video*; do
    if [[ $(cat "$dir/name") == "$1" && $(cat "$dir/index") == 0 ]]; then
      echo "/dev/${dir##*/}"
      return
    fi
  done
}
if want compliance; then
  for camera in "PAXI AR0822 Camera" "PAXS AR0234 Camera" "Generic USB Camera"; do
    node=$(capture_node "$camera")
    if [[ -z "$node" ]]; then
      fail "v4l2-compliance $camera: no capture node"
      continue
    fi
    log=$(logof "v4l2-compliance $camera")
    { v4l2-compliance --version; v4l2-ctl -d "$node" --list-ctrls; } > "$log" 2>&1
    timeout "$(scaled 150)" v4l2-compliance -v -d "$node" -s >> "$log" 2>&1
    awk -v camera="$camera" -f "$SOURCE_DIR/tests/kernel/compliance.awk" "$log" >> "$results"
    frames=$TMPDIR/frames.yuyv
    run "v4l2-ctl $camera: 10 frames of 640x480 YUYV through mmap" \
      v4l2-ctl -d "$node" --set-fmt-video=width=640,height=480,pixelformat=YUYV --stream-mmap=4 \
      --stream-count=10 --stream-to="$frames"
    size=$(stat -c %s "$frames" 2>/dev/null || echo 0)
    if ((size == 10 * 640 * 480 * 2)); then
      pass "v4l2-ctl $camera: the frames are whole"
    else
      fail "v4l2-ctl $camera: $size bytes for 10 frames"
    fi
    rm -f "$frames"
  done
fi

# uvcdynctrl, another client of the own cameras' extension unit (unit 3): its raw read of the
# bridge firmware's version selector asks the control's length, range and default before its
# value, 24.7.3.1 in both presets.
if want uvcdynctrl; then
  for camera in "PAXI AR0822 Camera" "PAXS AR0234 Camera"; do
    node=$(capture_node "$camera")
    log=$(logof "uvcdynctrl $camera")
    if timeout "$(scaled 60)" uvcdynctrl -v -d "$node" -G 3:1 > "$log" 2>&1 && grep -qi '18070301\|01030718' "$log"; then
      pass "uvcdynctrl $camera: raw read of the extension unit's firmware version"
    else
      fail "uvcdynctrl $camera: raw read of the extension unit's firmware version (see $log)"
    fi
  done
fi

# The end-to-end program unplugs the generic camera while it streams.
want e2e && checks e2e "$BUILD_DIR/tests/kernel/kernel_e2e" "$TMPDIR/camemu-control"

# Last: the PAXI camera's FX3 firmware replaced through its boot loader and flash programmer over
# libusb, and the camera back after a power cycle.
want fx3 && checks fx3 "$BUILD_DIR/tests/kernel/kernel_fx3" "$TMPDIR/camemu-control" "$FX3_FLASH_PROGRAMMER"

# libusb's own fxload, at its default verbosity, loads the flash programmer through the PAXI
# camera's boot loader: it reads the boot ROM's version first, then writes and starts the image.
usb_present() {
  local vendor
  for vendor in /sys/bus/usb/devices/*/idVendor; do
    [[ $(cat "$vendor") == "$1" && $(cat "${vendor%idVendor}idProduct") == "$2" ]] && return 0
  done
  return 1
}
await_usb() {
  for _ in $(seq "$(scaled 100)"); do
    usb_present "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}
if want fxload; then
  fxload=$BUILD_DIR/deps/fxload/fxload
  if [[ ! -x "$fxload" ]]; then
    fail "fxload: $fxload is not built (scripts/build-fxload.sh $BUILD_DIR)"
  elif [[ ! -f "$FX3_FLASH_PROGRAMMER" ]]; then
    echo "SKIP fxload: $FX3_FLASH_PROGRAMMER is absent" >> "$results"
  else
    # The FX3 checks before restarted the camera: it is looked up again.
    index=$("$oxcam" list 2>/dev/null | awk '/PAXI AR0822 Camera/ {print $1; exit}')
    "$oxcam" fx3 program-mode "${index:-0}" > "$(logof "fxload program mode")" 2>&1
    if await_usb 04b4 00f3; then
      log=$(logof "fxload -t fx3")
      if timeout "$(scaled 60)" "$fxload" -t fx3 -d 04b4:00f3 -i "$FX3_FLASH_PROGRAMMER" > "$log" 2>&1 &&
        grep -q 'FX3 bootloader version' "$log"; then
        pass "fxload -t fx3: flash programmer loaded through the boot loader"
      else
        fail "fxload -t fx3: flash programmer loaded through the boot loader (see $log)"
      fi
      if await_usb 04b4 4720; then
        pass "fxload: the flash programmer enumerates as 04b4:4720"
      else
        fail "fxload: no flash programmer on the bus after the download"
      fi
    else
      fail "fxload: the boot loader did not enumerate after program mode"
    fi
  fi
fi

echo quit > "$TMPDIR/camemu-control"
wait "$usbip" || fail "camemu-usbip exited with $?"
dmesg > "$out/dmesg.log"
touch "$out/done"
