#!/bin/bash
# The real phone behind a full-cone NAT (a one-to-one NAT made with nftables) finds the NAT's type and
# address with a STUN server outside, and a registrar outside then sees in the REGISTER and the INVITE the
# public address in Via, Contact and SDP, and in the INVITE's From the address of record with the local
# port. Its keep-alives come at the configured pace; once the saved interval is lowered and the phone reads
# its settings again, as a change of the device's addresses makes it, they come at the new pace at once.
# Keep the work folder with KEEP_WORK=1.
#   full_cone_phone_e2e.sh <ringwell program> <outside_registrar.py>
set -u
program=${1:?usage: $0 <ringwell> <outside_registrar.py>}
registrar=${2:?usage: $0 <ringwell> <outside_registrar.py>}

fail() {
    echo "FAIL: $*"
    [ -n "${work:-}" ] && [ -f "$work/registrar.log" ] && sed 's/^/    registrar: /' "$work/registrar.log"
    [ -n "${work:-}" ] && [ -f "$work/phone.log" ] && tail -40 "$work/phone.log" | sed 's/^/    phone: /'
    exit 1
}
# shellcheck source=nat_world.sh
source "$(dirname "$0")/nat_world.sh"
check_nat_tools
[ -x "$program" ] || fail "no phone at $program"

tag=$$
client=rwcone-c-$tag
router=rwcone-r-$tag
server=rwcone-s-$tag
work=$(mktemp -d)
pids=()

# shellcheck source=../support/stop_process.sh
source "$(dirname "$0")/../support/stop_process.sh"
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
    [ -n "${stun_pid:-}" ] && stop "$stun_pid"
    for ns in "$client" "$router" "$server"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "/etc/netns/$client"
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# wait_for <file> <extended regular expression> <tenths of a second>
wait_for() {
    local file=$1 pattern=$2 bound=$3
    for _ in $(seq "$bound"); do
        grep -Eq "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

make_nat_world 198.51.100.1 198.51.100.2 198.51.100.3
run_in "$client" ip addr add 10.0.0.2/24 dev c0
run_in "$client" ip route add default via 10.0.0.1
# Every address and port of the phone is reachable from anywhere at the NAT's one public address.
echo '
table ip nat {
    chain pre { type nat hook prerouting priority dstnat; iifname "r1" ip daddr 198.51.100.254 dnat to 10.0.0.2; }
    chain post { type nat hook postrouting priority srcnat; ip saddr 10.0.0.2 oifname "r1" snat to 198.51.100.254; }
}' | run_in "$router" nft -f - || fail "nft rules refused"
# No name server answers: the phone's look-ups fail at once.
mkdir -p "/etc/netns/$client"
echo "nameserver 198.51.100.3" >"/etc/netns/$client/resolv.conf"

start_stun_server
# Started straight, not through a function, so that the process id is the program's own.
ip netns exec "$server" python3 "$registrar" --address 198.51.100.3 >"$work/registrar.log" 2>&1 &
pids+=($!)
wait_for "$work/registrar.log" LISTENING 100
grep -q LISTENING "$work/registrar.log" || fail "the registrar does not listen"

home=$work/home
mkdir -p "$home/ringwell"
chmod 700 "$home/ringwell"
cat >"$home/ringwell/Tessel.ini" <<'EOF'
[general]
DisplayName=Alice
Username=alice
Domain=example.test
ProxyServer=198.51.100.3:5060
Password=alice-secret
[hosts]
AutoDetectNetworkSettings=0
ListenSIPAddress=10.0.0.2
ListenSIPPort=5070
UseDerivedPorts=0
[STUN]
PrimarySTUNServer=198.51.100.1
[settings]
SendUDPKeepAliveMessagesToProxy=1
FrequencySendUDPKeepAliveMessagesToProxy=2500
EOF
phone=(env XDG_CONFIG_HOME="$home" DISPLAY= WAYLAND_DISPLAY= "$program" -headless)
ip netns exec "$client" "${phone[@]}" >"$work/phone.log" 2>&1 &
pids+=($!)

wait_for "$work/registrar.log" '^REGISTER ' 300 || fail "no REGISTER reached the registrar"
grep -q 'NAT: 198.51.100.254' "$work/phone.log" || fail "the phone did not find the NAT's address"
register=$(grep -m1 '^REGISTER ' "$work/registrar.log")
[ "$register" = "REGISTER via=198.51.100.254:5070 contact=sip:alice@198.51.100.254:5070 from=sip:alice@example.test" ] ||
    fail "the REGISTER names the wrong addresses: $register"
echo "ok: $register"

# A later start hands the running phone the address to call.
run_in "$client" "${phone[@]}" sip:bob@example.test >"$work/later.log" 2>&1
wait_for "$work/registrar.log" '^INVITE ' 100 || fail "no INVITE reached the registrar"
invite=$(grep -m1 '^INVITE ' "$work/registrar.log")
[ "$invite" = "INVITE via=198.51.100.254:5070 contact=sip:alice@198.51.100.254:5070 from=sip:alice@example.test:5070 sdp=198.51.100.254" ] ||
    fail "the INVITE names the wrong addresses: $invite"
echo "ok: $invite"

# gaps <first line> : the gaps in ms between the keep-alives from that line of the registrar's log on
gaps() {
    grep '^KEEPALIVE ' "$work/registrar.log" | tail -n +"$1" |
        awk 'NR > 1 { printf "%d ", ($2 - last) * 1000 } { last = $2 }'
}
count() { grep -c '^KEEPALIVE ' "$work/registrar.log"; }

before=$(count)
for _ in $(seq 100); do [ $(($(count) - before)) -ge 3 ] && break; sleep 0.1; done
[ $(($(count) - before)) -ge 3 ] || fail "keep-alives do not come every 2.5 s"
for gap in $(gaps $((before + 1))); do
    if [ "$gap" -lt 2000 ] || [ "$gap" -gt 3500 ]; then fail "a keep-alive gap of $gap ms where 2500 were asked"; fi
done
echo "ok: keep-alives every 2500 ms: $(gaps $((before + 1)))"

# The saved settings win over Tessel.ini; the phone reads them again when the device's addresses change.
registry=$home/ringwell/current-user.registry
python3 - "$registry" <<'EOF' || fail "cannot save the lowered interval"
import fcntl, os, sys
path = sys.argv[1]
with open(path + ".lock", "a") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    lines = open(path).read().splitlines() if os.path.exists(path) else ["ringwell registry 1"]
    key = "[SOFTWARE/NorvaleNetworksInc/Tessel]"
    value = '"settings:FrequencySendUDPKeepAliveMessagesToProxy" = dword 400'
    at = next((i for i, line in enumerate(lines) if line.lower() == key.lower()), None)
    if at is None:
        lines += [key, value]
    else:
        lines.insert(at + 1, value)
    with open(path + ".new", "w") as out:
        out.write("\n".join(lines) + "\n")
        out.flush()
        os.fsync(out.fileno())
    os.rename(path + ".new", path)
EOF
lowered=$(count)
run_in "$client" ip addr add 10.0.0.50/24 dev c0
for _ in $(seq 100); do [ $(($(count) - lowered)) -ge 4 ] && break; sleep 0.1; done
[ $(($(count) - lowered)) -ge 4 ] || fail "keep-alives did not speed up: $(gaps $((lowered + 1)))"
# The first new one follows the new firewall-type check. Some seconds later the NAT's binding lifetime,
# which it measures from the interval it started with, raises the interval again to three quarters of it.
fast=$(gaps $((lowered + 1)) | cut -d' ' -f1-3)
for gap in $fast; do
    [ "$gap" -le 1000 ] || fail "a keep-alive gap of $gap ms where 400 were asked: $(gaps $((lowered + 1)))"
done
echo "ok: keep-alives at the lowered interval: $fast"
echo "the phone behind a full-cone NAT names its public address and keeps its binding at the asked pace"
