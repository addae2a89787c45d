# shellcheck shell=bash disable=SC2154
# The network of a NAT test, sourced by its scripts: a client namespace behind a router that reaches the
# servers' network 198.51.100.0/24 as 198.51.100.254, and a server namespace with the addresses asked for.
# The script names the namespaces in $client, $router and $server, keeps its files in $work, and defines
# fail().

# check_nat_tools: fails unless the test runs as root with coturn, nftables and python3 at hand.
check_nat_tools() {
    [ "$(id -u)" = 0 ] || fail "network namespaces need root"
    command -v turnserver >/dev/null || fail "turnserver (coturn) is not installed"
    command -v nft >/dev/null || fail "nft (nftables) is not installed"
    command -v python3 >/dev/null || fail "python3 is not installed"
}

run_in() {
    local ns=$1
    shift
    ip netns exec "$ns" "$@"
}

# make_nat_world <server address>...: the namespaces and their links; the client end has no address yet.
make_nat_world() {
    local ns address
    for ns in "$client" "$router" "$server"; do
        ip netns add "$ns" || fail "cannot make namespace $ns"
        run_in "$ns" ip link set lo up
    done
    ip link add c0 netns "$client" type veth peer name r0 netns "$router" || fail "no veth pair"
    ip link add r1 netns "$router" type veth peer name s0 netns "$server" || fail "no veth pair"
    run_in "$router" ip addr add 10.0.0.1/24 dev r0
    run_in "$router" ip addr add 198.51.100.254/24 dev r1
    run_in "$router" ip link set r0 up
    run_in "$router" ip link set r1 up
    run_in "$router" sysctl -qw net.ipv4.ip_forward=1
    for address in "$@"; do run_in "$server" ip addr add "$address/24" dev s0; done
    run_in "$server" ip link set s0 up
    run_in "$client" ip link set c0 up
}

# start_stun_server: coturn answering STUN alone on 198.51.100.1 and .2, ports 3478 and 3479; its process
# id in $stun_pid, its log in $work/turn.log. Returns once it listens on both addresses.
start_stun_server() {
    ip netns exec "$server" turnserver -n --no-cli --stun-only --no-tls --no-dtls -L 198.51.100.1 \
        -L 198.51.100.2 --listening-port 3478 --alt-listening-port 3479 --log-file stdout --simple-log \
        >"$work/turn.log" 2>&1 &
    stun_pid=$!
    for _ in $(seq 100); do
        run_in "$server" ss -Hunl | grep -q '198.51.100.2:3479' && break
        kill -0 "$stun_pid" 2>/dev/null || fail "turnserver ended: $(tail -5 "$work/turn.log")"
        sleep 0.1
    done
    run_in "$server" ss -Hunl | grep -q '198.51.100.2:3479' || fail "turnserver does not listen on both addresses"
}
