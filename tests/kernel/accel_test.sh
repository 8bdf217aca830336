#!/usr/bin/env bash
# The kernel test's choice of accelerator (accel.sh), against stand-ins for QEMU, the KVM device
# and the CPU flags: KVM only where a probe boot under it reaches the kernel's banner in time.
set -uo pipefail
accel=$(cd "$(dirname "$0")" && pwd)/accel.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
: > "$work/kvm"
chmod 600 "$work/kvm"
printf 'flags : fpu sse2 hypervisor\n' > "$work/cpu-plain"
printf 'flags : fpu vmx sse2\n' > "$work/cpu-vmx"

# qemu NAME: what the stand-in QEMU does at the probe boot.
qemu() {
  case $1 in
    boots) body='echo "SeaBIOS"; echo "Booting from ROM..."; echo "[    0.000000] Linux version 6.1.0"; exec sleep 30' ;;
    hangs) body='echo "SeaBIOS"; echo "Booting from ROM..."; exec sleep 30' ;;
    fails) body='echo "qemu-system-x86_64: -accel kvm: failed to initialize kvm: Operation not permitted" >&2; exit 1' ;;
  esac
  printf '#!/bin/sh\n%s\n' "$body" > "$work/bin/qemu-system-x86_64"
  chmod +x "$work/bin/qemu-system-x86_64"
}

failures=0
# check WANT_ACCEL WANT_REASON_PART MAX_SECONDS ENV...
check() {
  local want=$1 reason=$2 most=$3 start=$SECONDS got
  shift 3
  got=$(env PATH="$work/bin:$PATH" KVM_DEVICE="$work/kvm" CPUINFO="$work/cpu-plain" \
    ORVIXSDK_KERNEL_PROBE_SECONDS=2 "$@" "$accel" vmlinuz "$work/probe.log" 2>&1)
  local took=$((SECONDS - start))
  if [[ ${got%%$'\t'*} == "$want" && $got == *"$reason"* && $took -le $most ]]; then
    echo "PASS $* -> $want ($took s)"
  else
    echo "FAIL $*: got '$got' in $took s, want '$want' with '$reason' within $most s"
    failures=$((failures + 1))
  fi
}

qemu boots
check kvm "printed the kernel banner" 3
check tcg "no writable" 2 KVM_DEVICE="$work/absent"
check kvm "hardware virtualization (vmx)" 2 CPUINFO="$work/cpu-vmx"
check tcg "ORVIXSDK_KERNEL_ACCEL=tcg" 2 ORVIXSDK_KERNEL_ACCEL=tcg
qemu hangs
check tcg "no kernel banner within 2 s" 5
check kvm "ORVIXSDK_KERNEL_ACCEL=kvm" 2 ORVIXSDK_KERNEL_ACCEL=kvm
qemu fails
check tcg "failed to initialize kvm" 3
refusal=$(ORVIXSDK_KERNEL_ACCEL=whpx "$accel" vmlinuz "$work/probe.log" 2>&1)
if (($? == 2)) && [[ $refusal == "ORVIXSDK_KERNEL_ACCEL must be kvm or tcg, not 'whpx'" ]]; then
  echo "PASS ORVIXSDK_KERNEL_ACCEL=whpx is refused"
else
  echo "FAIL ORVIXSDK_KERNEL_ACCEL=whpx is not refused with status 2"
  failures=$((failures + 1))
fi
# The probe leaves no QEMU behind.
if pgrep -f "$work/bin/qemu" >/dev/null; then
  echo "FAIL a probe QEMU is still running"
  failures=$((failures + 1))
fi
((failures == 0))
