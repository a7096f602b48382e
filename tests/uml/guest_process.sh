# Sourced by the guest runners, for the guest process whose pid is in $guest and the runner's
# folder $work.

# The runner's exit trap: a guest still running is ended by its pid, and the folder removed.
guest_cleanup() {
    if [ -n "${guest:-}" ] && kill -0 "$guest" 2>/dev/null; then
        kill -TERM "$guest" 2>/dev/null
        sleep 1
        kill -KILL "$guest" 2>/dev/null
    fi
    rm -rf "$work"
}

# guest_wait LIMIT: waits for the guest for at most LIMIT seconds, then ends it by its pid and
# leaves $work/timed-out. The watchdog holds no output open and ends its own sleep when it is
# ended.
guest_wait() {
    (
        trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
        sleep "$1" &
        sleeper=$!
        wait "$sleeper" && : >"$work/timed-out" && kill -TERM "$guest"
    ) </dev/null >/dev/null 2>&1 &
    watchdog=$!
    wait "$guest" 2>/dev/null
    kill -TERM "$watchdog" 2>/dev/null
    wait "$watchdog" 2>/dev/null
    [ ! -f "$work/timed-out" ] || echo "the guest did not finish within $1 s" >&2
    guest=
}
