#!/bin/sh
# Runs a test program inside a QEMU virtual machine on Debian's own kernel (fetch_kernel.sh
# brings it into the build tree), for drivers that neither this machine's kernel nor user-mode
# Linux offers. The guest's root is this machine's, shared read-only over 9p; it writes in its
# own memory (TMPDIR is /dev/shm). Usage:
#   vm_run.sh --kernel DIR [--need MODULE]... [--tool NAME]... [--] PROGRAM [ARGUMENT]...
# Each --need names a module the guest loads before the program starts, with what it depends on;
# each --tool a program the test calls. Exit code: the program's, or 77 (a skip) when QEMU, the
# kernel, a module or a tool cannot be had here.
set -u
skip() { echo "SKIP: $*"; exit 77; }

kernel= modules= tools=
while [ $# -gt 0 ]; do
    case $1 in
        --kernel) kernel=$2; shift 2 ;;
        --need) modules="$modules $2"; shift 2 ;;
        --tool) tools="$tools $2"; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ -n "$kernel" ] && [ $# -gt 0 ] || { echo "usage: vm_run.sh --kernel DIR [--need MODULE]... [--tool NAME]... PROGRAM..." >&2; exit 2; }

PATH=$PATH:/usr/sbin:/sbin
for tool in qemu-system-x86_64 cpio modprobe readelf $tools; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (make deps installs it)"
done
busybox=$(command -v busybox) || skip "busybox is not installed (make deps installs busybox-static)"
# The first process runs before any library can be found.
! readelf -l "$busybox" | grep -q INTERP || skip "$busybox is not the static build (busybox-static)"
[ -f "$kernel/vmlinuz" ] ||
    skip "no guest kernel in $kernel: the build fetches it unless ZV_GUEST_KERNEL is OFF"
release=$(ls "$kernel/lib/modules")

# The 9p transport first, then what the suite needs, each after what it depends on.
order=
for module in 9pnet_virtio 9p virtio_pci $modules; do
    lines=$(modprobe -d "$kernel" -S "$release" --show-depends "$module" 2>/dev/null) ||
        skip "$module is not among the modules of $release"
    for file in $(printf '%s\n' "$lines" | sed -n 's/^insmod \([^ ]*\).*/\1/p'); do
        case " $order " in *" $file "*) ;; *) order="$order $file" ;; esac
    done
done

# The guest shares this folder read-write for its test state; everything else it makes stays in
# its own memory.
work=$(mktemp -d "${TMPDIR:-/tmp}/zv-vm-XXXXXX") || exit 1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../uml/guest_process.sh"
guest=
trap guest_cleanup EXIT
trap 'exit 1' INT TERM HUP

initramfs=$work/initramfs
mkdir -p "$initramfs/bin" "$initramfs/modules" "$initramfs/proc" "$initramfs/dev" "$initramfs/root"
cp "$busybox" "$initramfs/bin/busybox"
cp "$here/vm_init.sh" "$initramfs/init"
# Unpacked here: the initramfs's insmod takes a module as it is.
for file in $order; do
    name=$(basename "$file")
    case $file in
        *.xz) unpack="xz -dc" ;;
        *.zst) unpack="zstd -dc" ;;
        *.gz) unpack="gzip -dc" ;;
        *) unpack="cat" ;;
    esac
    name=${name%.xz} name=${name%.zst} name=${name%.gz}
    $unpack "$file" >"$initramfs/modules/$name" || skip "cannot unpack $file ($unpack)"
    echo "$name" >>"$initramfs/modules/order"
done
(cd "$initramfs" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio" || exit 1
rm -rf "$initramfs"

printf '%s\n' "$@" >"$work/argv"
env | grep -E '^(TZ|LANG|LC_[A-Z]+|GTEST_[A-Z_]+|ASAN_OPTIONS|UBSAN_OPTIONS)=' >"$work/env" || true

# KVM where this user may open /dev/kvm and the processor shows it can run a guest (inside a
# virtual machine without nested virtualisation /dev/kvm may open and its guests never run),
# plain emulation otherwise; ZV_VM_ACCEL chooses.
accel=${ZV_VM_ACCEL:-}
if [ -z "$accel" ]; then
    accel=tcg
    if [ -r /dev/kvm ] && [ -w /dev/kvm ] && grep -Eqw 'vmx|svm' /proc/cpuinfo; then
        accel=kvm
    fi
fi
started=$(date +%s.%N)
qemu-system-x86_64 -nodefaults -no-user-config -accel "$accel" -cpu max -smp 1 -m 1024 \
    -kernel "$kernel/vmlinuz" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 quiet panic=-1 zv_work=$work zv_stage=$here/vm_guest.sh" \
    -virtfs local,path=/,mount_tag=zvroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$work,mount_tag=zvwork,security_model=none,multidevs=remap" \
    -display none -monitor none -serial "file:$work/console" -no-reboot \
    </dev/null >"$work/qemu.log" 2>&1 &
guest=$!
# Bounded: a hung guest is ended by its pid.
guest_wait "${ZV_VM_TIMEOUT:-300}"
[ ! -f "$work/output" ] || cat "$work/output"
if [ ! -f "$work/started" ]; then
    cat "$work/qemu.log"
    tail -n 30 "$work/console"
    # Only a machine that never came to its first process is one that cannot run here.
    grep -q '^zv-guest: booted' "$work/console" || skip "the virtual machine cannot run here"
    echo "the guest booted but never started the program" >&2
    exit 1
fi
awk -v from="$started" -v to="$(date +%s.%N)" -v boot="$(cat "$work/started")" \
    -v accel="$accel" 'BEGIN { printf "vm_run.sh (%s): the program started %.2f s after the kernel, the guest ran %.2f s\n", accel, boot, to - from }'

if [ ! -f "$work/rc" ]; then
    tail -n 30 "$work/console"
    echo "the guest ended before the program did" >&2
    exit 1
fi
exit "$(cat "$work/rc")"
