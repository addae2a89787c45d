#!/bin/bash
# Classifies four kinds of network path with the phone's NAT manager, against a STUN server that listens on
# two addresses: open internet, a port-restricted cone NAT, a symmetric NAT and a path that drops UDP. The
# server, the NAT router and the phone each get a network namespace of their own; nftables is the NAT.
#   nat_detection_e2e.sh <path of nat_detection_probe>
set -u
probe=${1:?usage: $0 <nat_detection_probe>}

fail() {
    echo "FAIL: $*"
    exit 1
}
[ "$(id -u)" = 0 ] || fail "network namespaces need root"
command -v turnserver >/dev/null || fail "turnserver (coturn) is not installed"
command -v nft >/dev/null || fail "nft (nftables) is not installed"
[ -x "$probe" ] || fail "no probe at $probe"
# shellcheck source=nat_world.sh
source "$(dirname "$0")/nat_world.sh"

tag=$$
client=rwnat-c-$tag
router=rwnat-r-$tag
server=rwnat-s-$tag
work=$(mktemp -d)
stun_pid=

cleanup() {
    if [ -n "$stun_pid" ]; then
        kill "$stun_pid" 2>/dev/null
        # The server may take a moment to end; it is not left running.
        for _ in $(seq 50); do kill -0 "$stun_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$stun_pid" 2>/dev/null
        wait "$stun_pid" 2>/dev/null
    fi
    for ns in "$client" "$router" "$server"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

make_nat_world 198.51.100.1 198.51.100.2
start_stun_server

failures=0
# run_case <name> <namespace> <client address or -> <expected type> <expected address or -> <nft rules>
run_case() {
    local name=$1 ns=$2 address=$3 expected_type=$4 expected_address=$5 rules=$6
    run_in "$router" nft flush ruleset
    [ -n "$rules" ] && { echo "$rules" | run_in "$router" nft -f - || fail "$name: nft rules refused"; }
    if [ "$address" != - ]; then
        # A fresh client address for each case, so no NAT mapping of an earlier case is reused.
        run_in "$client" ip addr flush dev c0
        run_in "$client" ip addr add "$address/24" dev c0
        run_in "$client" ip route replace default via 10.0.0.1
    fi
    local out
    out=$(run_in "$ns" "$probe" 198.51.100.1 30 2>"$work/$name.log")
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

[ "$failures" = 0 ] || fail "$failures of 4 paths misclassified"
echo "all paths classified"
