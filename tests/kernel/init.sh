#!/bin/busybox sh
# /init of the kernel test's initramfs: loads the USB/IP, UVC and 9p modules, mounts the host's
# root read-only and the result folder writable over 9p, and runs the guest script chrooted in
# the host's root, so the host's own binaries and libraries run unchanged. Powers off at the end.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in /lib/modules/*.ko; do insmod "$m" || echo "kernel-test: insmod $m failed"; done

arg() { tr ' ' '\n' < /proc/cmdline | sed -n "s/^orvix\.$1=//p"; }
guest=$(arg guest)
out=$(arg out)
root=/mnt/host
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000 host0 $root
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 out0 "$root$out"
mount -t proc proc $root/proc
mount -t sysfs sysfs $root/sys
mount -t devtmpfs devtmpfs $root/dev
# Scratch space below /run: a tmpfs over /tmp would hide a build folder that lives there.
mount -t tmpfs tmpfs $root/run
mkdir -p $root/run/scratch
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/run/scratch TMPDIR=/run/scratch \
  chroot $root /bin/bash "$guest" "$out" \
  > "$root$out/guest.log" 2>&1
echo "kernel-test: guest script exited with $?"
sync
poweroff -f
