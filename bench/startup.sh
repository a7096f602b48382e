#!/bin/sh
# Times the program's start-up, exec to its intro dialog on the screen, against a bare Qt dialog
# with the same kinds of controls, interleaved, under Xvfb and openbox, and prints the medians and
# their ratio. Usage: bench/startup.sh BUILD_DIR (built beforehand). ZV_BENCH_STARTS sets the
# number of starts of each (15); ZV_BENCH_CPUS=0,1 runs both on those processors only.
set -eu

build=$(cd "${1:?usage: bench/startup.sh BUILD_DIR}" && pwd)
program=$build/zarvelin
minimal=$build/bench/zv_minimal_dialog
timer=$build/bench/zv_map_timer
for tool in "$program" "$minimal" "$timer"; do
    if [ ! -x "$tool" ]; then
        echo "startup.sh: $tool is missing; build $build first" >&2
        exit 2
    fi
done
for command in Xvfb openbox; do
    if ! command -v "$command" >/dev/null; then
        echo "startup.sh: $command is missing (make deps installs it); start-up not timed" >&2
        exit 0
    fi
done

starts=${ZV_BENCH_STARTS:-15}
cpus=${ZV_BENCH_CPUS:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/zv-startup-XXXXXX")
xvfb=
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
DISPLAY=:$(cat "$work/display")
export DISPLAY
HOME=$work
export HOME
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

# time_start NAME COMMAND...: one start, its milliseconds appended to $work/NAME
time_start() {
    name=$1
    shift
    runtime=$(mktemp -d "$work/run-XXXXXX")
    chmod 700 "$runtime"
    if [ -n "$cpus" ]; then set -- taskset -c "$cpus" "$@"; fi
    (cd "$runtime" && XDG_RUNTIME_DIR=$runtime "$timer" "$@") >>"$work/$name"
    rm -rf "$runtime"
}

median() { sort -n "$work/$1" | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# One start of each, not counted, to fill the caches.
time_start warm "$program"
time_start warm "$minimal"
for _ in $(seq "$starts"); do
    time_start program "$program"
    time_start minimal "$minimal"
done
program_ms=$(median program)
minimal_ms=$(median minimal)
echo "start-up, exec to the first dialog on the screen, median of $starts${cpus:+ on processors $cpus}:"
echo "  zarvelin (intro dialog)    $program_ms ms"
echo "  bare Qt dialog             $minimal_ms ms"
awk -v p="$program_ms" -v m="$minimal_ms" 'BEGIN {printf "  ratio                      %.2f (goal <= 1.05)\n", p / m}'
