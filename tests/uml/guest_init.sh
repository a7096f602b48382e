#!/bin/sh
# The first process of the user-mode guest that uml_run.sh starts: the kernel's file systems, the
# loopback, the modules asked for, then the test program; its exit code is left in the work
# folder and the guest halts.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
work=${zv_work:?}
unset zv_work
mount -t proc proc /proc
mount -t sysfs sysfs /sys
echo "$work/modprobe" >/proc/sys/kernel/modprobe
ip link set lo up
for module in $(cat "$work/modules"); do
    "$work/modprobe" "$module" || echo "zv-guest: cannot load $module"
done
while IFS= read -r line; do export "$line"; done <"$work/env"
export TMPDIR="$work/tmp" HOME="$work/tmp"
: >"$work/started"
echo "zv-guest: started"
set --
while IFS= read -r arg; do set -- "$@" "$arg"; done <"$work/argv"
"$@"
echo $? >"$work/rc"
sync
halt -f
