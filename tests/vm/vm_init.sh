#!/bin/busybox sh
# The virtual machine's first process, from the initramfs vm_run.sh packs: the modules, the
# host's root read-only and the test folder read-write over 9p, the guest's own /dev/shm and
# /run, then vm_guest.sh inside that root. Powers the machine off when it returns.
/bin/busybox --install -s /bin
export PATH=/bin
echo "zv-guest: booted"
mount -t proc proc /proc
mount -t devtmpfs dev /dev
while read -r module; do
    insmod "/modules/$module" || echo "zv-guest: cannot load $module"
done </modules/order
nine="trans=virtio,version=9p2000.L,msize=262144"
# The host's root does not change under the test: its pages may be kept.
if mount -t 9p -o "$nine,ro,cache=loose" zvroot /root; then
    mount -t proc proc /root/proc
    mount -t sysfs sysfs /root/sys
    mount -t devtmpfs dev /root/dev
    # The host's /tmp stays in sight (the build tree may be there): the guest writes in a
    # memory of its own on /dev/shm.
    mkdir -p /root/dev/shm
    mount -t tmpfs -o mode=1777 shm /root/dev/shm
    mount -t tmpfs -o mode=755 run /root/run
    mkdir -p "/root$zv_work"
    mount -t 9p -o "$nine" zvwork "/root$zv_work" &&
        chroot /root /bin/sh "$zv_stage"
fi
sync
poweroff -f
