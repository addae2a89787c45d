#!/bin/bash
# The voice-message client logs in to the test server over loopback, lists two items and caches them, shows
# the announcement, reports its use once; started again, it finds both in its cache and fetches nothing,
# and hands them to the audio manager that it finds by name.
#   parlo_server_e2e.sh <path of parlo_probe> <path of parlo_server.py>
set -u
probe=${1:?usage: $0 <parlo_probe> <parlo_server.py>}
server_script=${2:?usage: $0 <parlo_probe> <parlo_server.py>}
work=$(mktemp -d)
server_pid=

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

python=$(command -v python3) || fail "python3 is not installed"
gsm=/usr/share/asterisk/sounds/en/activated.gsm
[ -f "$gsm" ] || fail "the GSM speech sounds are not installed"
[ -x "$probe" ] || fail "no probe at $probe"

"$python" -u "$server_script" --gsm "$gsm" --connections 4 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do grep -q '^READY' "$work/server.log" && break; sleep 0.1; done
port=$(awk '/^READY/ {print $2}' "$work/server.log")
[ -n "$port" ] || fail "the server did not start"

cache="$work/Parlo Cache"
"$probe" "$port" "$cache" fetch >"$work/first.log" 2>&1 || fail "first run"
one="$cache/{00000001-0000-0000-0000-0000000000A0}.vox"
[ "$(stat -c %s "$one" 2>/dev/null)" = 3200 ] || fail "330 GSM bytes did not become 3200 bytes"
[ -f "$cache/{00000002-0000-0000-0000-0000000000A0}.vox" ] || fail "the announcement was not cached"
ls "$cache" | grep -q voxtmp && fail "a .voxtmp file stayed"
grep -q '^MessageText1="Say \\"hi\\" C:\\\\x"' "$work/first.log" || fail "announcement text not intact"
grep -q '^MessageURL1="https://example.com/a?b=\\"c\\""' "$work/first.log" || fail "announcement link not intact"

"$probe" "$port" "$cache" cached >"$work/second.log" 2>&1 || fail "second run"
[ "$(grep -c '^ITEM' "$work/second.log")" -ge 2 ] || fail "cached items not announced after a restart"

"$probe" "$port" "$cache" managers >"$work/third.log" 2>&1 || fail "third run, with the managers"
[ "$(grep -c '^AUDIO AddMessage' "$work/third.log")" = 2 ] || fail "the audio manager did not get both items"
grep -q '^AUDIO SetAnnouncementSchedule | u32 1 | u32 2 | u32 3 | u32 4$' "$work/third.log" ||
    fail "the audio manager did not get the list counters"

for _ in $(seq 50); do [ "$(grep -c '^CLOSED' "$work/server.log")" = 4 ] && break; sleep 0.1; done
grep -q '^LOGIN parlo.test' "$work/server.log" || fail "no login with the configured host"
[ "$(grep -c '^USAGE 2 1 0 0' "$work/server.log")" = 1 ] || fail "usage not reported exactly once"
[ "$(grep -c '^BYE' "$work/server.log")" = 4 ] || fail "a connection ended without goodbye"
# Every fetch belongs to the first connection.
awk '/^CLOSED/ {closed++} /^FETCH/ && closed > 0 {bad=1} END {exit bad}' "$work/server.log" ||
    fail "an item was fetched again"
echo "PASS"
