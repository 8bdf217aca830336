#!/usr/bin/env bash
# The kernel test: the emulated cameras plugged into a stock Debian kernel's USB/IP host
# controller inside a QEMU virtual machine, driven through the real uvcvideo driver by the
# SDK's own programs. Prints one PASS/FAIL line per check and fails on any failure; skips, saying
# so, where QEMU or the kernel cannot be had.
#
#   tests/kernel/run.sh [BUILD_DIR]
#
# ORVIXSDK_KERNEL_CACHE: where the kernel and its modules are kept (~/.cache/orvixsdk-kernel).
# ORVIXSDK_KERNEL_PACKAGE: another Debian kernel package to boot (linux-image-6.12.<n>+deb12-amd64).
# ORVIXSDK_FX3_FLASH_PROGRAMMER: Cypress's flash programmer image the FX3 download check loads
# (the test data's fx3/cyfxflashprog.img); without it the guest skips the flash steps.
# ORVIXSDK_KERNEL_ACCEL=kvm|tcg: the accelerator, instead of the choice tests/kernel/accel.sh makes.
# ORVIXSDK_KERNEL_CHECKS: the groups of checks to run, of v4l2 conformance oxcam gst compliance
# uvcdynctrl e2e fx3 fxload (all).
# ORVIXSDK_KERNEL_TIME_SCALE: how much longer the guest's time limits are under TCG (3).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
cache=${ORVIXSDK_KERNEL_CACHE:-$HOME/.cache/orvixsdk-kernel}
out=$build/kernel-test
# The modules the virtual machine loads, dependencies first.
modules=(vhci-hcd uvcvideo virtio_pci 9pnet_virtio 9p)

say() { echo "kernel-test: $*"; }
skip() {
  say "SKIPPED: $* -- the SDK was not checked against the kernel's UVC driver"
  exit 0
}

for tool in qemu-system-x86_64 cpio gzip depmod modprobe dpkg-deb; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (make deps installs it)"
done
busybox=$(command -v busybox || true)
[[ -n "$busybox" ]] && ! ldd "$busybox" >/dev/null 2>&1 ||
  skip "a static busybox is needed (package busybox-static)"

# The kernel: the version Debian's linux-image-amd64 points at, unpacked once into the cache
# (vmlinuz and the modules above, uncompressed). Without package lists, the newest cached one.
fetch_kernel() {
  local package work version
  package=${ORVIXSDK_KERNEL_PACKAGE:-$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ {print $2; exit}' || true)}
  if [[ -z "$package" ]]; then
    kit=$(ls -d "$cache"/linux-image-*/ 2>/dev/null | sort -V | tail -n 1)
    [[ -n "$kit" && -f "$kit/ready" ]] || return 1
    kit=${kit%/}
    return 0
  fi
  kit=$cache/$package
  [[ -f "$kit/ready" ]] && return 0
  say "fetching $package into $cache"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  (cd "$work" && apt-get download "$package" >/dev/null 2>&1) || return 1
  dpkg-deb -x "$work"/*.deb "$work/root"
  version=$(ls "$work/root/lib/modules" | head -n 1)
  depmod -b "$work/root" "$version"
  rm -rf "$kit" && mkdir -p "$kit/modules"
  cp "$work/root/boot/vmlinuz-$version" "$kit/vmlinuz"
  local n=0 path name
  for path in $(for m in "${modules[@]}"; do
      modprobe -d "$work/root" -S "$version" --show-depends "$m" | awk '$1 == "insmod" {print $2}'
    done | awk '!seen[$0]++'); do
    n=$((n + 1))
    name=$(printf '%02d-%s' "$n" "$(basename "${path%.xz}")")
    case "$path" in
      *.xz) xz -dc "$path" > "$kit/modules/$name" ;;
      *.zst) zstd -qdc "$path" > "$kit/modules/${name%.zst}" ;;
      *) cp "$path" "$kit/modules/$name" ;;
    esac
  done
  echo "$version" > "$kit/ready"
}
fetch_kernel || skip "the Debian kernel package could not be fetched (no package mirror?)"
say "kernel $(cat "$kit/ready")"

say "building the programs the virtual machine runs"
cmake --build "$build" --target camemu-usbip kernel_v4l2_check kernel_e2e kernel_fx3 oxcam fxload >/dev/null
# The backend's conformance suite, where its tests build.
cmake --build "$build" --target linux_backend_tests >/dev/null 2>&1 ||
  say "linux_backend_tests did not build; the guest reports its suite as skipped"

rm -rf "$out" && mkdir -p "$out/initramfs"/{bin,lib/modules,proc,sys,dev,mnt/host}
cp "$busybox" "$out/initramfs/bin/busybox"
cp "$kit"/modules/*.ko "$out/initramfs/lib/modules/"
cp "$here/init.sh" "$out/initramfs/init"
(cd "$out/initramfs" && find . | cpio -o -H newc 2>/dev/null | gzip -1) > "$out/initramfs.gz"
rm -rf "$out/initramfs"
# The guest sees the host's root read-only, so files are passed by their host paths.
flash_programmer=${ORVIXSDK_FX3_FLASH_PROGRAMMER:-$repo/../shared/testdata/fx3/cyfxflashprog.img}
[[ -f "$flash_programmer" ]] ||
  say "$flash_programmer is absent: the guest skips the FX3 flash programmer steps"
printf 'BUILD_DIR=%q\nSOURCE_DIR=%q\nFX3_FLASH_PROGRAMMER=%q\nCHECKS=%q\n' "$build" "$repo" \
  "$flash_programmer" "${ORVIXSDK_KERNEL_CHECKS:-}" > "$out/guest.env"

# The accelerator, and the guest's time limits for it: under TCG the guest runs several times
# slower, most of all on two loaded cores.
IFS=$'\t' read -r accel why < <("$here/accel.sh" "$kit/vmlinuz" "$out/kvm-probe.log")
[[ -n "$accel" ]] || exit 1
time_scale=1
[[ $accel == tcg ]] && time_scale=${ORVIXSDK_KERNEL_TIME_SCALE:-3}
printf 'TIME_SCALE=%q\n' "$time_scale" >> "$out/guest.env"
say "booting the virtual machine under $accel ($why; guest time limits x$time_scale)"
start=$SECONDS
status=0
timeout $((300 * time_scale)) qemu-system-x86_64 -accel "$accel" -cpu max -smp 2 -m 1024 -nographic -no-reboot \
  -kernel "$kit/vmlinuz" -initrd "$out/initramfs.gz" \
  -append "console=ttyS0 quiet panic=-1 orvix.guest=$here/guest.sh orvix.out=$out" \
  -virtfs local,path=/,mount_tag=host0,security_model=none,readonly=on,multidevs=remap \
  -virtfs local,path="$out",mount_tag=out0,security_model=none,multidevs=remap \
  > "$out/console.log" 2>&1 || status=$?
say "virtual machine ran $((SECONDS - start)) s (qemu status $status)"

passed=0
failed=0
known=0
skipped=0
if [[ -s "$out/results.txt" ]]; then
  while IFS= read -r line; do
    echo "kernel-test: $line"
    case "$line" in
      PASS*) passed=$((passed + 1)) ;;
      FAIL*) failed=$((failed + 1)) ;;
      XFAIL*) known=$((known + 1)) ;;
      SKIP*) skipped=$((skipped + 1)) ;;
    esac
  done < "$out/results.txt"
fi
if ((passed + failed == 0)) || [[ ! -f "$out/done" ]]; then
  say "FAIL the guest did not finish its checks; console and guest log follow"
  tail -n 30 "$out/console.log" "$out/guest.log" 2>/dev/null || true
  failed=$((failed + 1))
fi
((failed == 0)) || say "logs: $out (console.log, guest.log, usbip.log, dmesg.log, checks/)"
echo "kernel-test: $passed passed, $failed failed, $known known driver or tool failures" \
  "(emulator/README.md), $skipped skipped"
((failed == 0))
