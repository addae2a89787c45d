# shellcheck shell=bash
# Ends a process that an end-to-end script started: asked with SIGTERM first, killed after eight seconds
# if it is still there, and reaped. Sourced by the scripts.

stop() {
    local pid=$1
    kill "$pid" 2>/dev/null
    for _ in $(seq 80); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}
