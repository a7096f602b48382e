#!/bin/sh
# Times restamp_dir side by side with find -exec touch, the C loop of the calls a sound run needs
# (open at the turn, fstat, futimens, fstat, close), the same loop through a pin that opens
# nothing (as the tool, so that no FIFO or device is ever opened) and a bare utimensat loop, on
# ext4 and on tmpfs, then runs the Google Benchmarks. Usage: bench/compare.sh BUILD_DIR (built beforehand).
#   ZV_BENCH_SIZES="20000 200000 1000000"  directory sizes (default 20000)
#   ZV_BENCH_REPETITIONS=11                 runs of each command, interleaved (default 7)
#   ZV_BENCH_CPUS=2                         every timed command on those processors (taskset -c)
#   ZV_BENCH_EXT4=DIR ZV_BENCH_TMPFS=DIR    where the directories go (default $TMPDIR or /tmp, and
#                                           /dev/shm); a place not of its kind is skipped
#   ZV_BENCH_GBENCH=0                       leaves out the Google Benchmarks
set -eu

build=${1:?usage: bench/compare.sh BUILD_DIR}
tool=$build/bench/restamp_dir
sound=$build/bench/sound_loop
pin=$build/bench/pin_loop
bare=$build/bench/utimensat_loop
timed=$build/bench/timed_run
gbench=$build/bench/zv_engine_bench
for program in "$tool" "$sound" "$pin" "$bare" "$timed" "$gbench"; do
    if [ ! -x "$program" ]; then
        echo "compare.sh: $program is missing; build $build first" >&2
        exit 2
    fi
done

sizes=${ZV_BENCH_SIZES:-20000}
repetitions=${ZV_BENCH_REPETITIONS:-7}
cpus=${ZV_BENCH_CPUS:-}
places="ext4=${ZV_BENCH_EXT4:-${TMPDIR:-/tmp}} tmpfs=${ZV_BENCH_TMPFS:-/dev/shm}"
results=$(mktemp -d "${TMPDIR:-/tmp}/zv-compare-XXXXXX")
work=
cleanup() {
    [ -z "$work" ] || rm -rf "$work"
    rm -rf "$results"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Every timed run starts from the same older stamp, so each one really writes every file.
reset_stamps() {
    "$tool" --date 1999/09/09 --time 09:09:08 "$1" >/dev/null
}

# run NAME DIR COMMAND...: one timed run; microseconds and peak KiB appended to $results/NAME
run() {
    name=$1 dir=$2
    shift 2
    reset_stamps "$dir"
    if [ -n "$cpus" ]; then
        taskset -c "$cpus" "$timed" "$@" >>"$results/$name"
    else
        "$timed" "$@" >>"$results/$name"
    fi
}

# median NAME COLUMN
median() { sort -n -k"$2" "$results/$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'; }

echo "Median of $repetitions interleaved runs each${cpus:+, on processors $cpus}; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %8s %9s %9s %9s %9s %9s %6s %6s %6s %7s %8s\n' fs files "find ms" "sound ms" \
    "pin ms" "utimes ms" "tool ms" "/find" "/sound" "/pin" "/utimes" "tool KiB"
for place in $places; do
    kind=${place%%=*}
    base=${place#*=}
    type=$(stat -f -c %T "$base" 2>/dev/null || echo missing)
    case "$kind:$type" in
        ext4:ext2/ext3 | tmpfs:tmpfs) ;;
        *)
            echo "$kind: skipped, $base is $type (set ZV_BENCH_$(echo "$kind" | tr a-z A-Z) to a directory on $kind)"
            continue
            ;;
    esac
    for files in $sizes; do
        work=$(mktemp -d "$base/zv-compare-XXXXXX")
        dir=$work/files
        mkdir "$dir"
        (cd "$dir" && seq -f 'f%07g' 1 "$files" | xargs touch)
        rm -f "$results"/*
        for _ in $(seq "$repetitions"); do
            run find "$dir" find "$dir" -maxdepth 1 -type f -exec touch -m -d '2001-02-03 04:05:06' '{}' +
            run sound "$dir" "$sound" "$dir"
            run pin "$dir" "$pin" "$dir"
            run bare "$dir" "$bare" "$dir"
            run tool "$dir" "$tool" --date 2001/02/03 --time 04:05:06 "$dir"
        done
        rm -rf "$work"
        work=
        awk -v k="$kind" -v n="$files" -v f="$(median find 1)" -v s="$(median sound 1)" \
            -v p="$(median pin 1)" -v b="$(median bare 1)" -v t="$(median tool 1)" \
            -v m="$(median tool 2)" 'BEGIN {
            printf "%-6s %8d %9.1f %9.1f %9.1f %9.1f %9.1f %6.2f %6.2f %6.2f %7.2f %8d\n", k, n,
                f / 1000, s / 1000, p / 1000, b / 1000, t / 1000, t / f, t / s, t / p, t / b, m
        }'
    done
done
echo "Goals: tool/find at most 1.0 at 20,000 files (ext4 and tmpfs) and at most 0.8 on tmpfs from"
echo "200,000; tool/sound at most 1.1 everywhere; tool KiB flat in the number of files. pin/sound"
echo "is what pinning costs (the write and read-back through a path descriptor), the floor below"
echo "which no run that never opens a FIFO or device goes; tool/pin is the tool's own work."

if [ "${ZV_BENCH_GBENCH:-1}" != 0 ]; then
    echo
    "$gbench"
fi
