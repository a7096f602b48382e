#!/bin/sh
# Runs a test program inside a user-mode Linux kernel whose root is this machine's, so that it
# meets kernel drivers this kernel lacks. Usage:
#   uml_run.sh [--sanitized] [--need MODULE]... [--tool NAME]... [--] PROGRAM [ARGUMENT]...
# Each --need names a module the guest must offer (loaded before the program starts); each --tool
# a program the test calls; --sanitized says PROGRAM is built with AddressSanitizer. Exit code:
# the program's, or 77 (a skip) when user-mode Linux, a module or a tool cannot be had here.
set -u
skip() { echo "SKIP: $*"; exit 77; }

modules= tools= sanitized=
while [ $# -gt 0 ]; do
    case $1 in
        --sanitized) sanitized=yes; shift ;;
        --need) modules="$modules $2"; shift 2 ;;
        --tool) tools="$tools $2"; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: uml_run.sh [--sanitized] [--need MODULE]... [--tool NAME]... PROGRAM..." >&2; exit 2; }

PATH=$PATH:/usr/sbin:/sbin
kernel=$(command -v linux.uml) || skip "user-mode Linux is not installed (make deps installs it)"
for tool in modprobe $tools; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (make deps installs it)"
done
version=$("$kernel" --version 2>/dev/null)
tree=/usr/lib/uml/modules/$version
[ -n "$version" ] && [ -f "$tree/modules.dep" ] || skip "no module tree for user-mode Linux '$version'"
for module in $modules; do
    grep -Eq "/$module\.ko(\.[a-z]+)?:" "$tree/modules.dep" "$tree/modules.builtin" 2>/dev/null ||
        grep -Eq "/$module\.ko(\.[a-z]+)?\$" "$tree/modules.builtin" 2>/dev/null ||
        skip "$module is not among the modules of user-mode Linux $version"
done

# The guest's processes end at 512 GiB; AddressSanitizer's shadow memory lies above that.
[ -z "$sanitized" ] || skip "AddressSanitizer cannot place its shadow memory in user-mode Linux's address space"

# The guest shares this machine's root: everything it makes stays in this folder.
work=$(mktemp -d "${TMPDIR:-/tmp}/zv-uml-XXXXXX") || exit 1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/guest_process.sh"
guest=
# A guest that died with a volume mounted leaves nothing mounted here: its mounts were its own.
trap guest_cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir "$work/root" "$work/root/lib" "$work/tmp"
# The tests' temporary folders live here: reachable by the other users tests run as, like /tmp.
chmod 755 "$work"
chmod 1777 "$work/tmp"
ln -s /usr/lib/uml/modules "$work/root/lib/modules"
# The kernel's own module requests (the SMB client's ciphers) go through this tree too.
printf '#!/bin/sh\nexec modprobe -d %s "$@"\n' "$work/root" >"$work/modprobe"
chmod 755 "$work/modprobe"
{
    printf '%s\n' "$@" >"$work/argv"
    printf '%s\n' $modules >"$work/modules"
}
env | grep -E '^(TZ|LANG|LC_[A-Z]+|GTEST_[A-Z_]+|ASAN_OPTIONS|UBSAN_OPTIONS)=' >"$work/env" || true

# The guest's console is kept for this script's output; its memory file goes where it likes
# best (an unlinked file in /dev/shm), its test state in the folder.
"$kernel" mem=512M rootfstype=hostfs rootflags=/ rw quiet \
    init="$here/guest_init.sh" zv_work="$work" con=null con0=null,fd:1 </dev/null >"$work/console" 2>&1 &
guest=$!
# Bounded: a hung guest is ended by its pid.
guest_wait "${ZV_UML_TIMEOUT:-300}"
sed -n '/^zv-guest: started/,$p' "$work/console" | sed '1d'
if [ ! -f "$work/started" ]; then
    tail -n 20 "$work/console"
    skip "user-mode Linux cannot run here"
fi
if [ ! -f "$work/rc" ]; then
    echo "the guest ended before the program did" >&2
    exit 1
fi
exit "$(cat "$work/rc")"
