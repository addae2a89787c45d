#!/bin/bash
# Registers with Kamailio, which challenges with digest authentication, and unregisters again; then two
# accounts register and one calls the other through Kamailio, which record-routes, and hangs up. Each side
# is the phone's SIP manager on a real socket; all share a network namespace of their own.
#   sip_register_e2e.sh <path of sip_register_probe>
set -u
probe=${1:?usage: $0 <sip_register_probe>}

fail() {
    echo "FAIL: $*"
    exit 1
}
[ "$(id -u)" = 0 ] || fail "network namespaces need root"
command -v kamailio >/dev/null || fail "kamailio is not installed"
[ -x "$probe" ] || fail "no probe at $probe"
modules=$(dirname "$(dpkg -L kamailio 2>/dev/null | grep '/modules/tm.so$' | head -1)")
[ -f "$modules/registrar.so" ] || fail "Kamailio's modules are not where its package put them"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/kamailio.cfg" <<CFG
#!KAMAILIO
debug=2
log_stderror=yes
fork=yes
children=1
listen=udp:127.0.0.1:5060
mpath="$modules/"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "auth.so"
loadmodule "xlog.so"
loadmodule "textops.so"
loadmodule "siputils.so"
request_route {
    if (!mf_process_maxfwd_header("10")) {
        sl_send_reply("483", "Too Many Hops");
        exit;
    }
    if (has_totag()) {
        if (loose_route()) {
            t_relay();
            exit;
        }
        if (is_method("ACK") && t_check_trans()) t_relay();
        exit;
    }
    if (is_method("CANCEL")) {
        if (t_check_trans()) t_relay();
        exit;
    }
    if (is_method("INVITE")) {
        record_route();
        if (!lookup("location")) {
            sl_send_reply("404", "Not Found");
            exit;
        }
        t_relay();
        exit;
    }
    if (is_method("REGISTER")) {
        if (!pv_www_authenticate("\$td", "secret", "0")) {
            www_challenge("\$td", "0");
            exit;
        }
        if (!save("location")) sl_reply_error();
        exit;
    }
    sl_send_reply("404", "Not Here");
}
CFG

# Everything below runs in a network namespace made for this test, so nothing leaves the machine.
unshare -n bash -s "$probe" "$work" <<'INNER'
set -u
probe=$1
work=$2
ip link set lo up
kamailio -f "$work/kamailio.cfg" -P "$work/kamailio.pid" -E -w "$work" >"$work/kamailio.log" 2>&1
for _ in $(seq 50); do [ -s "$work/kamailio.pid" ] && break; sleep 0.1; done
[ -s "$work/kamailio.pid" ] || { cat "$work/kamailio.log"; echo "FAIL: kamailio did not start"; exit 1; }
XDG_CONFIG_HOME="$work" "$probe" 127.0.0.1:5060 alice secret 127.0.0.1
result=$?
if [ $result = 0 ]; then
    # bob answers, alice calls him and hangs up.
    mkfifo "$work/bob.out"
    XDG_CONFIG_HOME="$work" "$probe" 127.0.0.1:5060 bob secret 127.0.0.1 5064 answer >"$work/bob.out" &
    bob=$!
    exec 3<"$work/bob.out"
    ready=
    while read -r -t 20 line <&3; do
        echo "bob: $line"
        [ "$line" = ready ] && { ready=1; break; }
    done
    [ -n "$ready" ] || result=1
    if [ $result = 0 ]; then
        XDG_CONFIG_HOME="$work" "$probe" 127.0.0.1:5060 alice secret 127.0.0.1 5062 call bob@127.0.0.1 || result=1
    fi
    while read -r -t 30 line <&3; do echo "bob: $line"; done
    wait $bob || result=1
fi
pid=$(cat "$work/kamailio.pid")
kill "$pid" 2>/dev/null
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -9 "$pid" 2>/dev/null
[ $result = 0 ] || { tail -20 "$work/kamailio.log"; echo "FAIL: registration"; exit 1; }
echo "PASS: registered with digest authentication, called through the record-routing proxy, unregistered"
INNER
