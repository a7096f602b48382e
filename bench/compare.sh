#!/bin/sh
# Times restamp_dir against find -exec touch and a C utimensat loop on 20,000 empty files, then
# runs the Google Benchmarks. Usage: bench/compare.sh BUILD_DIR (built beforehand).
# ZV_BENCH_CPUS=0,1 runs every timed command on those processors only (taskset -c).
set -eu

build=${1:?usage: bench/compare.sh BUILD_DIR}
tool=$build/bench/restamp_dir
loop=$build/bench/utimensat_loop
gbench=$build/bench/zv_engine_bench
for program in "$tool" "$loop" "$gbench"; do
    if [ ! -x "$program" ]; then
        echo "compare.sh: $program is missing; build $build first" >&2
        exit 2
    fi
done

files=${ZV_BENCH_FILES:-20000}
repetitions=${ZV_BENCH_REPETITIONS:-7}
cpus=${ZV_BENCH_CPUS:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/zv-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
dir=$work/files
mkdir "$dir"
(cd "$dir" && seq -f 'f%06g' 1 "$files" | xargs touch)

# Every timed run starts from the same older stamp, so each one really writes every file.
reset_stamps() {
    "$tool" --date 1999/09/09 --time 09:09:08 "$dir" >/dev/null
}

now_ns() { date +%s%N; }

# time_ms NAME COMMAND...: one timed run, its milliseconds appended to $work/NAME
time_ms() {
    name=$1
    shift
    reset_stamps
    start=$(now_ns)
    if [ -n "$cpus" ]; then taskset -c "$cpus" "$@" >/dev/null; else "$@" >/dev/null; fi
    end=$(now_ns)
    echo $(( (end - start) / 1000 )) >>"$work/$name"
}

median() { sort -n "$work/$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Directory of $files empty files, $repetitions repetitions each${cpus:+, on processors $cpus}, median wall time:"
for _ in $(seq "$repetitions"); do
    time_ms find find "$dir" -maxdepth 1 -type f -exec touch -m -d '2001-02-03 04:05:06' '{}' +
    time_ms loop "$loop" "$dir"
    time_ms tool "$tool" --date 2001/02/03 --time 04:05:06 "$dir"
done

find_us=$(median find)
loop_us=$(median loop)
tool_us=$(median tool)
awk -v f="$find_us" -v l="$loop_us" -v t="$tool_us" 'BEGIN {
    printf "  find -exec touch  %9.1f ms\n", f / 1000
    printf "  C utimensat loop  %9.1f ms\n", l / 1000
    printf "  restamp_dir       %9.1f ms\n", t / 1000
    printf "restamp_dir / find -exec touch = %.2f (goal at most 0.7)\n", t / f
    printf "restamp_dir / C loop           = %.2f (goal at most 2)\n", t / l
}'

echo
"$gbench"
