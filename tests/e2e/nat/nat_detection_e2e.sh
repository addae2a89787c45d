#!/bin/bash
# Classifies four kinds of network path with the phone's NAT manager, against a STUN server that listens on
# two addresses: open internet, a port-restricted cone NAT, a symmetric NAT and a path that drops UDP. Then
# a primary server with one address, which cannot run the tests, before that secondary; a server known by
# name only; and a path where STUN fails and a web page tells the public address. The servers, the NAT
# router and the phone each get a network namespace of their own; nftables is the NAT.
#   nat_detection_e2e.sh <path of nat_detection_probe>
set -u
probe=${1:?usage: $0 <nat_detection_probe>}

fail() {
    echo "FAIL: $*"
    exit 1
}
# shellcheck source=nat_world.sh
source "$(dirname "$0")/nat_world.sh"
check_nat_tools
python=$(command -v python3)
[ -x "$probe" ] || fail "no probe at $probe"

tag=$$
client=rwnat-c-$tag
router=rwnat-r-$tag
server=rwnat-s-$tag
work=$(mktemp -d)
stun_pid=
pids=()

cleanup() {
    for pid in $stun_pid "${pids[@]}"; do
        kill "$pid" 2>/dev/null
        # A server may take a moment to end; it is not left running.
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    for ns in "$client" "$router" "$server"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work" "/etc/netns/$router"
}
trap cleanup EXIT

make_nat_world 198.51.100.1 198.51.100.2 198.51.100.3
start_stun_server
# A second server that knows one address only, as many do: its answers tell the mapping and nothing more,
# no second address to run the tests against. (Given one address, coturn names that one.)
ip netns exec "$server" "$python" -c '
import socket, struct
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("198.51.100.3", 3478))
while True:
    data, (host, port) = s.recvfrom(2048)
    if len(data) < 20 or data[:2] != b"\x00\x01":
        continue
    mapped = struct.pack("!HHBBH4s", 1, 8, 0, 1, port, socket.inet_aton(host))
    s.sendto(struct.pack("!HH", 0x0101, len(mapped)) + data[4:20] + mapped, (host, port))
    print("ANSWERED", host, port, flush=True)
' >"$work/single.log" 2>&1 &
pids+=($!)
# The provider's page that tells the caller's address, here one it makes up.
mkdir -p "$work/page"
echo "<html><body>Your ip is 203.0.113.77</body></html>" >"$work/page/index.html"
ip netns exec "$server" "$python" -m http.server 8080 --bind 198.51.100.1 --directory "$work/page" \
    >"$work/page.log" 2>&1 &
pids+=($!)
listening() { run_in "$server" ss -Htunl | grep -q "$1"; }
for _ in $(seq 100); do
    listening '198.51.100.3:3478' && listening '198.51.100.1:8080' && break
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || fail "a server ended: $(tail -5 "$work"/*.log)"; done
    sleep 0.1
done
listening '198.51.100.3:3478' || fail "the single-address server does not listen"
listening '198.51.100.1:8080' || fail "the page is not served"

failures=0
# run_case <name> <namespace> <client address or -> <expected type> <expected address or -> <nft rules>
#          [primary server [secondary server [page]]]
run_case() {
    local name=$1 ns=$2 address=$3 expected_type=$4 expected_address=$5 rules=$6
    local primary=${7:-198.51.100.1} secondary=${8:--} page=${9:--}
    run_in "$router" nft flush ruleset
    [ -n "$rules" ] && { echo "$rules" | run_in "$router" nft -f - || fail "$name: nft rules refused"; }
    if [ "$address" != - ]; then
        # A fresh client address for each case, so no NAT mapping of an earlier case is reused.
        run_in "$client" ip addr flush dev c0
        run_in "$client" ip addr add "$address/24" dev c0
        run_in "$client" ip route replace default via 10.0.0.1
    fi
    local out
    out=$(run_in "$ns" "$probe" "$primary" 30 "$secondary" "$page" 2>"$work/$name.log")
    local want="type=$expected_type"
    [ "$expected_address" != - ] && want="$want address=$expected_address"
    if [[ "$out" == "$want"* ]]; then
        echo "ok: $name: $out"
    else
        echo "FAIL: $name: wanted \"$want\", got \"$out\""
        sed 's/^/    /' "$work/$name.log"
        failures=$((failures + 1))
    fi
}

run_case open-internet "$router" - 0 198.51.100.254 ""
run_case port-restricted-cone "$client" 10.0.0.2 3 198.51.100.254 '
table ip nat {
    chain post { type nat hook postrouting priority srcnat; ip saddr 10.0.0.0/24 oifname "r1" masquerade; }
}'
run_case symmetric-nat "$client" 10.0.0.3 4 198.51.100.254 '
table ip nat {
    chain post { type nat hook postrouting priority srcnat; ip saddr 10.0.0.0/24 oifname "r1" masquerade fully-random; }
}'
run_case blocked-udp "$client" 10.0.0.4 7 - '
table inet filter {
    chain forward { type filter hook forward priority filter; meta l4proto udp drop; }
}'

cone='
table ip nat {
    chain post { type nat hook postrouting priority srcnat; ip saddr 10.0.0.0/24 oifname "r1" masquerade; }
}'
# The primary answers, but without a second address it cannot tell the kind of NAT: the secondary does.
run_case single-address-primary "$client" 10.0.0.5 3 198.51.100.254 "$cone" 198.51.100.3 198.51.100.1
grep -q ANSWERED "$work/single.log" || { echo "FAIL: the primary was never asked"; failures=$((failures + 1)); }
# A server by name, while the only name server drops every question: its SRV look-up runs out of time on
# a worker, the name is found in the hosts file, and the detection goes on with it. (ip netns exec shows
# the namespace's own files as /etc/resolv.conf and /etc/hosts.)
mkdir -p "/etc/netns/$router" || fail "cannot give the router namespace its own name files"
echo "nameserver 198.51.100.9" >"/etc/netns/$router/resolv.conf"
echo "198.51.100.1 stun.nat.test" >"/etc/netns/$router/hosts"
run_case server-by-name "$router" - 0 198.51.100.254 "" stun.nat.test
rm -rf "/etc/netns/$router"
# No STUN gets through; the page does, and its address is the one the phone shows.
run_case web-page-fallback "$client" 10.0.0.6 7 203.0.113.77 "$cone
table inet filter {
    chain forward { type filter hook forward priority filter; meta l4proto udp drop; }
}" 198.51.100.1 - http://198.51.100.1:8080/
grep -q 'GET / ' "$work/page.log" || { echo "FAIL: the page was never asked"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || fail "$failures of 7 paths misclassified"
echo "all paths classified"
