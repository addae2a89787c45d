#!/bin/bash
# The real headless phone starts its voice-message client: with the test server as its configured host it
# logs in, caches both served items as ".vox" files in the cache folder of the user's cache, leaves the
# server with a goodbye once it has them, and ends cleanly on a termination signal.
#   parlo_phone_e2e.sh <ringwell program> <parlo_server.py>
set -u
program=${1:?usage: $0 <ringwell> <parlo_server.py>}
server_script=${2:?usage: $0 <ringwell> <parlo_server.py>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}
command -v python3 >/dev/null || fail "python3 is not installed"
[ -f /usr/share/asterisk/sounds/en/activated.gsm ] || fail "the GSM speech sounds are not installed"
[ -x "$program" ] || fail "no phone at $program"
if [ "$(id -u)" = 0 ]; then share=(unshare -n); else share=(unshare -rn); fi

# Everything below runs in a network namespace made for this test, so nothing leaves the machine.
"${share[@]}" bash -s "$program" "$server_script" "$work" "$(dirname "$0")/../support/stop_process.sh" <<'INNER'
set -u
program=$1
server_script=$2
work=$3
source "$4"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do stop "$pid"; done
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done
    exit 1
}
# wait_for <tenths of a second> <command...>
wait_for() {
    local bound=$1
    shift
    for _ in $(seq "$bound"); do "$@" && return 0; sleep 0.1; done
    return 1
}
# A child that has ended but is not yet reaped still answers kill -0.
ended() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null)
    [ -z "$state" ] || [ "${state#Z}" != "$state" ]
}
ip link set lo up

python3 -u "$server_script" --gsm /usr/share/asterisk/sounds/en/activated.gsm --connections 1 \
    >"$work/server.log" 2>&1 &
pids+=($!)
wait_for 100 grep -q '^READY' "$work/server.log" || fail "the server did not start"
port=$(awk '/^READY/ {print $2}' "$work/server.log")

mkdir -p "$work/config/ringwell"
chmod 700 "$work/config/ringwell"
cat >"$work/config/ringwell/Tessel.ini" <<EOF
[hosts]
AutoDetectNetworkSettings=0
ListenSIPAddress=127.0.0.1
[parlo]
UseParlo=1
ParloHost=127.0.0.1:$port
EOF
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" DISPLAY= WAYLAND_DISPLAY= \
    "$program" -headless >"$work/phone.log" 2>&1 &
phone=$!
pids+=($phone)

cache="$work/cache/ringwell/Parlo Cache"
one="$cache/{00000001-0000-0000-0000-0000000000A0}.vox"
two="$cache/{00000002-0000-0000-0000-0000000000A0}.vox"
# Both items fetched, the reports and the goodbye sent, the connection closed.
wait_for 200 grep -q '^CLOSED' "$work/server.log" || fail "the phone did not fetch and leave"
grep -q "^LOGIN 127.0.0.1:$port" "$work/server.log" || fail "no login with the configured host"
[ "$(grep -c '^BYE' "$work/server.log")" = 1 ] || fail "the phone did not say goodbye once"
[ "$(stat -c %s "$one" 2>/dev/null)" = 3200 ] || fail "330 GSM bytes did not become 3200 bytes"
[ "$(stat -c %s "$two" 2>/dev/null)" = 320 ] || fail "the announcement was not cached"
ls "$cache" | grep -q voxtmp && fail "a .voxtmp file stayed"
[ "$(stat -c %a "$work/cache/ringwell")" = 700 ] || fail "the cache is open to other users"

kill -TERM "$phone"
wait_for 150 ended "$phone" || fail "the phone did not end"
wait "$phone"
code=$?
pids=("${pids[0]}")
[ "$code" = 0 ] || fail "the phone ended with $code"
echo "PASS"
INNER
