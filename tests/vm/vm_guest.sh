#!/bin/sh
# Run by the virtual machine's first process inside the host's root: the test program with the
# host test's environment, its output and exit code left in the shared test folder.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
work=${zv_work:?}
unset zv_work zv_stage
while IFS= read -r line; do export "$line"; done <"$work/env"
export TMPDIR=/dev/shm HOME=/dev/shm
cut -d' ' -f1 /proc/uptime >"$work/started"
set --
while IFS= read -r arg; do set -- "$@" "$arg"; done <"$work/argv"
"$@" >"$work/output" 2>&1 </dev/null
echo $? >"$work/rc"
