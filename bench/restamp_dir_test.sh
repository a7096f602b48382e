#!/bin/sh
# The headless tool's contract: count on stdout and 0, silence and 1, usage and 2.
set -u
export TZ=UTC
tool=${1:?usage: restamp_dir_test.sh RESTAMP_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/zv-tool-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME WANTED_CODE WANTED_STDOUT COMMAND...
    name=$1 code=$2 wanted=$3
    shift 3
    out=$("$@" 2>"$work/err")
    got=$?
    if [ "$got" != "$code" ] || [ "$out" != "$wanted" ]; then
        echo "FAIL $name: exit $got, stdout '$out'" >&2
        failures=$((failures + 1))
    fi
}

mkdir "$work/dir" "$work/dir/sub"
touch "$work/dir/a" "$work/dir/.b"
check counts 0 "Total number of files re-stamped = 2" \
    "$tool" --date 2001/02/03 --time 04:05:06 "$work/dir"
[ "$(date -r "$work/dir/a" '+%F %T')" = "2001-02-03 04:05:06" ] ||
    { echo "FAIL stamp of a" >&2; failures=$((failures + 1)); }
check trailingSlash 0 "Total number of files re-stamped = 2" "$tool" "$work/dir/"
check missingDirectory 0 "Total number of files re-stamped = 0" "$tool" "$work/none"
check refusedEntry 1 "" "$tool" --date 2001/13/03 "$work/dir"
check noDirectory 2 "" "$tool" --date 2001/02/03
check optionWithoutText 2 "" "$tool" "$work/dir" --time
check unknownOption 2 "" "$tool" --verbose "$work/dir"
check twoDirectories 2 "" "$tool" "$work/dir" "$work/dir"
grep -q usage "$work/err" || { echo "FAIL usage text" >&2; failures=$((failures + 1)); }
exit "$failures"
