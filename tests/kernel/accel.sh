#!/usr/bin/env bash
# Chooses the kernel test's accelerator by evidence: KVM only where it can run the guest kernel.
# A host that is itself a virtual machine may offer a writable /dev/kvm whose nested KVM cannot
# boot a stock kernel; there a boot under KVM hangs after the firmware. So, unless the CPU shows
# hardware virtualization, a short probe boot of the guest kernel under KVM must print the
# kernel's first line within a few seconds.
#
#   tests/kernel/accel.sh VMLINUZ PROBE_LOG
#
# Prints "kvm" or "tcg", a tab and the reason. ORVIXSDK_KERNEL_ACCEL=kvm|tcg forces one;
# ORVIXSDK_KERNEL_PROBE_SECONDS (10) bounds the probe. KVM_DEVICE (/dev/kvm) and CPUINFO
# (/proc/cpuinfo) name what is read, so that a test can stand in for them.
set -euo pipefail
vmlinuz=$1
log=$2
kvm=${KVM_DEVICE:-/dev/kvm}
cpuinfo=${CPUINFO:-/proc/cpuinfo}
limit=${ORVIXSDK_KERNEL_PROBE_SECONDS:-10}

case "${ORVIXSDK_KERNEL_ACCEL:-}" in
  kvm | tcg) printf '%s\tORVIXSDK_KERNEL_ACCEL=%s\n' "$ORVIXSDK_KERNEL_ACCEL" "$ORVIXSDK_KERNEL_ACCEL"; exit 0 ;;
  "") ;;
  *) echo "ORVIXSDK_KERNEL_ACCEL must be kvm or tcg, not '$ORVIXSDK_KERNEL_ACCEL'" >&2; exit 2 ;;
esac
if [[ ! -w $kvm ]]; then
  printf 'tcg\tno writable %s\n' "$kvm"
  exit 0
fi
flag=$(grep -ow -m 1 -E 'vmx|svm' "$cpuinfo" || true)
if [[ -n $flag ]]; then
  printf 'kvm\tthe CPU has hardware virtualization (%s)\n' "$flag"
  exit 0
fi

# No initramfs: the kernel prints its banner and soon panics, which -no-reboot turns into an exit.
# The log is emptied here, not by the background job's redirection, which may come after the
# first look at it.
: > "$log"
qemu-system-x86_64 -accel kvm -cpu max -m 256 -nographic -no-reboot -kernel "$vmlinuz" \
  -append "console=ttyS0 earlyprintk=ttyS0 panic=-1" >> "$log" 2>&1 &
qemu=$!
start=$SECONDS
booted=0
for ((tick = 0; tick < limit * 10; tick++)); do
  if grep -q 'Linux version' "$log"; then
    booted=1
    break
  fi
  kill -0 "$qemu" 2>/dev/null || break
  sleep 0.1
done
kill "$qemu" 2>/dev/null || true
wait "$qemu" 2>/dev/null || true
grep -q 'Linux version' "$log" && booted=1
if ((booted)); then
  printf 'kvm\ta probe boot under KVM printed the kernel banner within %d s\n' "$((SECONDS - start))"
else
  printf 'tcg\ta probe boot under KVM printed no kernel banner within %d s (%s)\n' "$limit" \
    "$(tail -n 1 "$log" | tr -d '\r' | cut -c 1-80)"
fi
