#!/bin/bash
# The tunnel client logs in to the test relay, carries SIP datagrams to a far end and back through its SIP
# channel, and logs in again when the relay restarts. First with all UDP blocked on the client's side, so
# everything stays on TCP, then with UDP allowed, so the datagrams move to the UDP path. Last, the tunnel's
# host changes while the client runs, and the client moves to the relay there without a restart.
#   burrow_relay_e2e.sh <path of burrow_relay_probe> <path of relay.py>
set -u
probe=${1:?usage: $0 <burrow_relay_probe> <relay.py>}
relay_script=${2:?usage: $0 <burrow_relay_probe> <relay.py>}

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}
work=$(mktemp -d)
[ "$(id -u)" = 0 ] || fail "network namespaces need root"
command -v nft >/dev/null || fail "nft (nftables) is not installed"
python=$(command -v python3) || fail "python3 is not installed"
[ -x "$probe" ] || fail "no probe at $probe"

tag=$$
client=rwbur-c-$tag
relay=rwbur-r-$tag
pids=()

# shellcheck source=../support/stop_process.sh
source "$(dirname "$0")/../support/stop_process.sh"
# run_probe WHAT LOG ARG...: the probe in the client's namespace, its output in LOG; fails unless it ends
# well.
run_probe() {
    local what=$1 log=$2 rc
    shift 2
    run_in "$client" "$probe" "$@" >"$log" 2>&1
    rc=$?
    [ "$rc" = 0 ] || fail "$what ended with $rc"
}
cleanup() {
    for pid in "${pids[@]}"; do stop "$pid"; done
    for ns in "$client" "$relay"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

run_in() {
    local ns=$1
    shift
    ip netns exec "$ns" "$@"
}

# Waits until the file holds a line matching the pattern.
wait_for() {
    local file=$1 pattern=$2 tenths=${3:-300}
    for _ in $(seq "$tenths"); do
        grep -q -- "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "no '$pattern' in $file"
}

for ns in "$client" "$relay"; do
    ip netns add "$ns" || fail "cannot make namespace $ns"
    run_in "$ns" ip link set lo up
done
ip link add c0 netns "$client" type veth peer name r0 netns "$relay" || fail "no veth pair"
run_in "$client" ip addr add 10.0.0.2/24 dev c0
run_in "$relay" ip addr add 10.0.0.1/24 dev r0
run_in "$relay" ip addr add 10.0.0.3/24 dev r0
run_in "$client" ip link set c0 up
run_in "$relay" ip link set r0 up

# The far end: a UDP echo beside the relay.
# Started with ip netns exec itself, not through run_in, so that $! is the process and not a subshell.
ip netns exec "$relay" "$python" -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("10.0.0.1", 5060))
print("ECHOING", flush=True)
while True:
    data, peer = s.recvfrom(65536)
    s.sendto(data, peer)
' >"$work/echo.log" 2>&1 &
pids+=($!)
wait_for "$work/echo.log" ECHOING

# start_relay <log name> [address]
start_relay() {
    local at=${2:-10.0.0.1}
    ip netns exec "$relay" "$python" "$relay_script" --listen-ip "$at" --public-ip "$at" --tcp-port 13838 \
        --udp-port 13839 --user alice --password secret >"$work/$1.log" 2>&1 &
    relay_pid=$!
    pids+=($relay_pid)
    wait_for "$work/$1.log" READY
}

# --- All UDP blocked on the client: the tunnel carries everything over TCP. ---
run_in "$client" nft -f - <<'NFT' || fail "cannot set up nftables"
table inet block {
    chain out { type filter hook output priority 0; policy accept; meta l4proto udp drop; }
    chain in { type filter hook input priority 0; policy accept; meta l4proto udp drop; }
}
NFT
start_relay relay1
ip netns exec "$client" "$probe" 10.0.0.1:13838 10.0.0.1:5060 10.0.0.2 alice secret 2 >"$work/probe1.log" 2>&1 &
probe_pid=$!
pids+=($probe_pid)
wait_for "$work/probe1.log" "ECHO 0 tcp"
grep -q "LOGIN" "$work/relay1.log" || fail "the relay saw no login"
grep -q "FORWARD tcp" "$work/relay1.log" || fail "the datagram did not travel over TCP"
grep -q "UDP-UP" "$work/relay1.log" && fail "UDP got through although it is blocked"

# The relay restarts: the client logs in again on its own.
stop "$relay_pid"
start_relay relay2
wait "$probe_pid"
rc=$?
[ "$rc" = 0 ] || fail "the probe ended with $rc"
[ "$(grep -c '^LOGGED-IN' "$work/probe1.log")" = 2 ] || fail "no second login after the restart"
grep -q "the-client-said-goodbye" "$work/relay2.log" || fail "no farewell when the client stopped"
grep -q "ECHO 1 tcp" "$work/probe1.log" || fail "no echo after the restart"
stop "$relay_pid"

# --- UDP allowed: the path is confirmed and the datagrams move to it. ---
run_in "$client" nft delete table inet block || fail "cannot lift the UDP block"
start_relay relay3
# The relay answers over UDP once the client's confirmation of the relay's UDP has reached it, and the
# first ping may overtake that confirmation: the second round is answered over UDP.
run_probe "the UDP probe" "$work/probe2.log" 10.0.0.1:13838 10.0.0.1:5060 10.0.0.2 alice secret 2 udp
grep -q "ECHO 1 udp" "$work/probe2.log" || fail "no echo over the UDP path"
grep -q "UDP-UP" "$work/relay3.log" || fail "the relay never saw the client's UDP"
grep -q "FORWARD udp" "$work/relay3.log" || fail "the datagram did not travel over UDP"
grep -q "UDP-DOWN" "$work/relay3.log" || fail "the client never confirmed the relay's UDP"
# The relay notes a delivery just after sending it, so the probe may have its echo and be gone first.
wait_for "$work/relay3.log" "DELIVER udp" 50

# --- A wrong password is refused by the relay. ---
run_in "$client" timeout 8 "$probe" 10.0.0.1:13838 10.0.0.1:5060 10.0.0.2 alice wrong 1 >"$work/probe3.log" 2>&1
grep -q "REFUSED password" "$work/relay3.log" || fail "the relay took a wrong password"
grep -q "^LOGGED-IN" "$work/probe3.log" && fail "logged in with a wrong password"

# --- The host changes while the client runs: it leaves the first relay for the one at the new host. ---
stop "$relay_pid"
start_relay relay4
start_relay relay5 10.0.0.3
run_probe "the moving probe" "$work/probe4.log" 10.0.0.1:13838 10.0.0.1:5060 10.0.0.2 alice secret 2 10.0.0.3
grep -q "ECHO 0" "$work/probe4.log" || fail "no echo through the first relay"
grep -q "FORWARD" "$work/relay4.log" || fail "the first round did not go through the first relay"
grep -q "the-client-said-goodbye" "$work/relay4.log" || fail "no farewell to the first relay on the move"
grep -q "LOGIN 10.0.0.2" "$work/relay5.log" || fail "no login at the new host's relay"
grep -q "FORWARD" "$work/relay5.log" || fail "the second round did not go through the new host's relay"
grep -q "ECHO 1" "$work/probe4.log" || fail "no echo through the new host's relay"

echo "PASS"
exit 0
