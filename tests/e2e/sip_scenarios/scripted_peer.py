#!/usr/bin/env python3
"""A scripted SIP peer for the phone's end-to-end tests.

It plays the registrar and proxy of the phone's account and the far party of its calls, and it does what a
well-behaved peer never would: requests outside any dialog, wrong tags, lost and repeated messages, crossing
answers, offers without a common codec. Each scenario is one function; it ends by printing PASS, or FAIL
with the reason, and the exit code says the same. A line "DIAL <address>" asks the test to have the phone
call that address (by a later start of the program), and "HANGUP" asks for the user's hang-up key.

    scripted_peer.py --scenario NAME --address 10.77.0.10 [--port 5060]
"""

import argparse
import random
import re
import select
import socket
import sys
import time

COMPACT = {"v": "via", "f": "from", "t": "to", "i": "call-id", "m": "contact", "l": "content-length",
           "c": "content-type", "e": "content-encoding", "k": "supported", "s": "subject", "o": "event",
           "r": "refer-to", "b": "referred-by", "x": "session-expires", "u": "allow-events"}

# Bounds on waiting for the phone; only a phone that never sends reaches them.
WAIT = 20.0
QUIET = 4.0


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def trace(way, m, address):
    """What went by, indented, so that the test shows it only when a scenario fails."""
    cseq = m.get("cseq")
    print("  %s %s:%d %s | %s | %s" % (way, address[0], address[1], m.first, m.call_id[:12], cseq),
          file=sys.stderr, flush=True)


def tag():
    return "%08x" % random.getrandbits(32)


def branch():
    return "z9hG4bK%016x" % random.getrandbits(64)


class Message:
    def __init__(self, first, headers, body):
        self.first = first
        self.headers = headers  # list of (lower-case name, value)
        self.body = body
        parts = first.split(" ", 2)
        self.is_request = not first.startswith("SIP/2.0")
        if self.is_request:
            self.method, self.uri = parts[0], parts[1]
            self.status = 0
        else:
            self.method, self.uri = None, None
            self.status = int(parts[1])
        self.source = None
        self.port = None  # the local port it came in on

    @staticmethod
    def parse(data):
        text = data.decode("utf-8", "replace")
        head, _, body = text.partition("\r\n\r\n")
        lines = head.split("\r\n")
        headers = []
        for line in lines[1:]:
            if line[:1] in (" ", "\t") and headers:
                name, value = headers[-1]
                headers[-1] = (name, value + " " + line.strip())
                continue
            name, _, value = line.partition(":")
            name = name.strip().lower()
            headers.append((COMPACT.get(name, name), value.strip()))
        return Message(lines[0], headers, body)

    def all(self, name):
        values = []
        for n, v in self.headers:
            if n == name:
                values.extend(split_list(v) if name in ("via", "record-route", "route", "contact") else [v])
        return values

    def get(self, name, default=""):
        values = self.all(name)
        return values[0] if values else default

    @property
    def call_id(self):
        return self.get("call-id")

    @property
    def cseq(self):
        number, _, method = self.get("cseq").partition(" ")
        return int(number or 0), method.strip()

    def __str__(self):
        return self.first


def split_list(value):
    """Splits a header value at commas outside quotes and angle brackets."""
    out, depth, quoted, start = [], 0, False, 0
    for i, ch in enumerate(value):
        if ch == '"':
            quoted = not quoted
        elif not quoted and ch == "<":
            depth += 1
        elif not quoted and ch == ">":
            depth -= 1
        elif not quoted and depth == 0 and ch == ",":
            out.append(value[start:i].strip())
            start = i + 1
    out.append(value[start:].strip())
    return [v for v in out if v]


def tag_of(value):
    m = re.search(r";\s*tag=([^;>\s]+)", value.split(">")[-1] if ">" in value else value)
    return m.group(1) if m else ""


def uri_of(value):
    m = re.search(r"<([^>]*)>", value)
    return m.group(1) if m else value.split(";")[0].strip()


def host_port(uri):
    m = re.match(r"sips?:(?:[^@]*@)?([^:;>]+)(?::(\d+))?", uri)
    if not m:
        return None
    return m.group(1), int(m.group(2) or 5060)


def sdp(address, port, payloads=((0, "PCMU/8000"), (8, "PCMA/8000")), version=1, hold=False):
    lines = ["v=0", "o=peer 4242 %d IN IP4 %s" % (version, address), "s=-",
             "c=IN IP4 %s" % ("0.0.0.0" if hold else address), "t=0 0",
             "m=audio %d RTP/AVP %s" % (port, " ".join(str(p) for p, _ in payloads))]
    lines += ["a=rtpmap:%d %s" % (p, name) for p, name in payloads]
    return "\r\n".join(lines) + "\r\n"


def branch_of(m):
    return m.get("via").split("branch=")[1].split(";")[0]


def is_hold_offer(body):
    return "c=IN IP4 0.0.0.0" in body or "a=sendonly" in body or "a=inactive" in body


class Peer:
    def __init__(self, address, port):
        self.address = address
        self.port = port
        self.sockets = {}
        self.open(port)
        self.phone = None  # where the phone's REGISTER came from
        self.aor = None
        self.pending = []
        self.calls = set()  # the Call-IDs of the dialogs so far

    def open(self, port):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 21)
        s.bind((self.address, port))
        self.sockets[port] = s
        return s

    def send(self, text, to, via_port=None):
        data = text.encode()
        trace(">>", Message.parse(data), to)
        self.sockets[via_port or self.port].sendto(data, to)

    # --- receiving ---

    def _read(self, timeout):
        ready, _, _ = select.select(list(self.sockets.values()), [], [], max(timeout, 0))
        for s in ready:
            data, source = s.recvfrom(65536)
            try:
                m = Message.parse(data)
            except (ValueError, IndexError):
                continue
            m.source = source
            m.port = s.getsockname()[1]
            trace("<<", m, source)
            if self._serve(m):
                continue
            self.pending.append(m)

    def _serve(self, m):
        """Answers what every scenario answers alike: registrations and the phone's keep-alives."""
        if m.is_request and m.method == "REGISTER":
            self.phone = m.source
            self.aor = uri_of(m.get("to"))
            contact = m.get("contact")
            expires = m.get("expires", "3600")
            extra = []
            if contact and contact != "*":
                extra.append("Contact: %s;expires=%s" % (contact.split(";expires")[0], expires))
            self.reply(m, 200, "OK", extra=extra)
            if expires != "0":
                log("REGISTERED %s:%d" % self.phone)
            return True
        if m.is_request and m.method == "OPTIONS" and m.uri.startswith("sip:" + self.address):
            self.reply(m, 200, "OK")
            return True
        return False

    def take(self, match, timeout=WAIT, what="a message"):
        deadline = time.monotonic() + timeout
        while True:
            for i, m in enumerate(self.pending):
                if match(m):
                    del self.pending[i]
                    return m
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("no %s within %.0f s; pending: %s" % (what, timeout, [str(p) for p in self.pending]))
            self._read(left)

    def maybe(self, match, timeout):
        try:
            return self.take(match, timeout)
        except Failure:
            return None

    def request(self, method, call_id=None, timeout=WAIT):
        return self.take(lambda m: m.is_request and m.method == method and
                         (call_id is None or m.call_id == call_id), timeout, "%s request" % method)

    def response(self, method, call_id, final=True, timeout=WAIT, branch_id=None):
        def match(m):
            if m.is_request or m.call_id != call_id or m.cseq[1] != method:
                return False
            if branch_id and branch_id not in m.get("via"):
                return False
            return m.status >= 200 or not final
        return self.take(match, timeout, "response to %s" % method)

    def quiet(self, match, timeout=QUIET, why="unexpected message"):
        m = self.maybe(match, timeout)
        if m is not None:
            raise Failure("%s: %s" % (why, m))

    def wait_registered(self):
        deadline = time.monotonic() + WAIT
        while self.phone is None:
            if time.monotonic() > deadline:
                raise Failure("the phone never registered")
            self._read(deadline - time.monotonic())

    # --- sending ---

    def reply(self, req, code, reason, to_tag=None, extra=(), body="", content_type="application/sdp"):
        to = req.get("to")
        if to_tag and not tag_of(to):
            to += ";tag=" + to_tag
        lines = ["SIP/2.0 %d %s" % (code, reason)]
        lines += ["Via: " + v for v in req.all("via")]
        lines += ["From: " + req.get("from"), "To: " + to, "Call-ID: " + req.call_id,
                  "CSeq: " + req.get("cseq")]
        lines += list(extra)
        if body:
            lines.append("Content-Type: " + content_type)
        lines.append("Content-Length: %d" % len(body.encode()))
        self.send("\r\n".join(lines) + "\r\n\r\n" + body, req.source, req.port)

    def send_request(self, method, uri, call_id, from_, to, cseq, extra=(), body="", branch_id=None,
                     to_address=None, content_type="application/sdp", via_port=None, cseq_method=None):
        branch_id = branch_id or branch()
        lines = ["%s %s SIP/2.0" % (method, uri),
                 "Via: SIP/2.0/UDP %s:%d;branch=%s;rport" % (self.address, via_port or self.port, branch_id),
                 "Max-Forwards: 70", "From: " + from_, "To: " + to, "Call-ID: " + call_id,
                 "CSeq: %d %s" % (cseq, cseq_method or method)]
        lines += list(extra)
        if body:
            lines.append("Content-Type: " + content_type)
        lines.append("Content-Length: %d" % len(body.encode()))
        text = "\r\n".join(lines) + "\r\n\r\n" + body
        self.send(text, to_address or self.phone, via_port)
        return branch_id, text


class Call:
    """One dialog with the phone, from the peer's side."""

    def __init__(self, peer, user="bob"):
        self.peer = peer
        self.call_id = "%x@%s" % (random.getrandbits(64), peer.address)
        self.local = '"%s" <sip:%s@%s>;tag=%s' % (user.capitalize(), user, peer.address, tag())
        self.remote = "<%s>" % peer.aor
        self.target = "sip:%s:%d" % peer.phone
        self.cseq = random.randint(1, 1000)
        self.contact = "<sip:%s@%s:%d>" % (user, peer.address, peer.port)
        self.route = []
        self.invite = None
        peer.calls.add(self.call_id)

    # The phone is the callee.

    def offer(self, body=None, extra=(), with_sdp=True):
        self.cseq += 1
        if body is None and with_sdp:
            body = sdp(self.peer.address, 40000)
        branch_id, text = self.peer.send_request(
            "INVITE", self.target, self.call_id, self.local, self.remote, self.cseq,
            extra=["Contact: " + self.contact] + list(extra), body=body or "")
        self.invite = (branch_id, text, self.cseq)
        return branch_id

    def repeat_invite(self):
        self.peer.send(self.invite[1], self.peer.phone)

    def final(self, timeout=WAIT):
        while True:
            r = self.peer.response("INVITE", self.call_id, final=False, timeout=timeout)
            if r.status >= 200:
                self.take_answer(r)
                return r

    def take_answer(self, r):
        if r.status < 300:
            t = tag_of(r.get("to"))
            if t:
                self.remote = r.get("to")
            contact = r.get("contact")
            if contact:
                self.target = uri_of(contact)

    def ack(self, response, body=""):
        number = self.invite[2]
        if response.status >= 300:
            # The ACK of a failure is the INVITE's own transaction.
            self.peer.send_request("ACK", self.target_of_invite(), self.call_id, self.local, response.get("to"),
                                   number, branch_id=self.invite[0])
        else:
            self.peer.send_request("ACK", self.target, self.call_id, self.local, self.remote, number, body=body)

    def target_of_invite(self):
        return self.invite[1].split(" ", 2)[1]

    def send(self, method, extra=(), body="", remote=None, local=None, content_type="application/sdp",
             branch_id=None):
        self.cseq += 1
        return self.peer.send_request(method, self.target, self.call_id, local or self.local,
                                      remote or self.remote, self.cseq, extra=extra, body=body,
                                      content_type=content_type, branch_id=branch_id)

    def reinvite(self, body=None):
        self.cseq += 1
        body = body or sdp(self.peer.address, 40000, version=2)
        branch_id, text = self.peer.send_request("INVITE", self.target, self.call_id, self.local, self.remote,
                                                 self.cseq, extra=["Contact: " + self.contact], body=body)
        self.invite = (branch_id, text, self.cseq)
        return branch_id

    def bye(self, expect=200):
        self.send("BYE")
        r = self.peer.response("BYE", self.call_id)
        if expect is not None and r.status != expect:
            raise Failure("BYE got %d, not %d" % (r.status, expect))
        return r

    # The phone is the caller.

    @staticmethod
    def incoming(peer, request):
        call = Call(peer)
        call.call_id = request.call_id
        peer.calls.add(call.call_id)
        call.invite = request
        call.remote = request.get("from")  # the phone's side
        call.local = request.get("to")
        call.to_tag = tag()
        call.local += ";tag=" + call.to_tag
        call.target = uri_of(request.get("contact"))
        call.cseq = random.randint(1, 1000)
        return call

    def answer(self, code, reason, body="", extra=(), request=None):
        request = request or self.invite
        self.peer.reply(request, code, reason, to_tag=self.to_tag, body=body,
                        extra=["Contact: " + self.contact] + list(extra))


def dial(peer, user):
    address = "sip:%s@%s" % (user, peer.address)
    log("DIAL " + address)
    return peer.take(lambda m: m.is_request and m.method == "INVITE" and m.call_id not in peer.calls,
                     WAIT + 10, "INVITE of a new call")


def expect_status(r, allowed, what):
    if r.status not in allowed:
        raise Failure("%s: got %d %s" % (what, r.status, r.first))


def new_invites(peer, call_ids, timeout, why):
    peer.quiet(lambda m: m.is_request and m.method == "INVITE" and m.call_id not in call_ids, timeout, why)


def established_incoming(peer, extra=()):
    """An incoming call that the phone answers by itself, acknowledged."""
    call = Call(peer)
    call.offer(extra=extra)
    r = call.final()
    expect_status(r, (200,), "auto-answer")
    call.ack(r)
    return call


def established_outgoing(peer, user="bob"):
    call = Call.incoming(peer, dial(peer, user))
    call.answer(180, "Ringing")
    call.answer(200, "OK", body=sdp(peer.address, 40000))
    ack = peer.request("ACK", call.call_id)
    return call, ack


# --- the scenarios ---

def ringing_call(peer):
    call = Call(peer)
    call.offer()
    ringing = peer.take(lambda m: not m.is_request and m.call_id == call.call_id and m.status == 180,
                        what="180 Ringing")
    call.remote = ringing.get("to")
    return call


def cancel(peer, call):
    """CANCEL of the call's INVITE: its request line, Via, Call-ID and CSeq number, nothing else."""
    lines = ["CANCEL %s SIP/2.0" % call.target_of_invite()]
    invite = call.invite[1].split("\r\n\r\n")[0].split("\r\n")[1:]
    lines += [h for h in invite if h.split(":")[0] in ("Via", "Max-Forwards", "From", "To", "Call-ID")]
    lines += ["CSeq: %d CANCEL" % call.invite[2], "Content-Length: 0"]
    peer.send("\r\n".join(lines) + "\r\n\r\n", peer.phone)


def refer_and_also_outside_a_dialog(peer):
    # Anyone can reach the phone: an INVITE that rings, then a REFER and a BYE with Also before any answer.
    call = ringing_call(peer)
    call.send("REFER", extra=["Refer-To: <sip:carol@%s>" % peer.address, "Contact: " + call.contact])
    refer = peer.response("REFER", call.call_id)
    if 200 <= refer.status < 300:
        raise Failure("a REFER before the call was answered got %d" % refer.status)
    # The same from a stranger, with a Call-ID the phone has never seen.
    stranger = Call(peer, "mallory")
    stranger.remote += ";tag=" + tag()
    stranger.send("REFER", extra=["Refer-To: <sip:carol@%s>" % peer.address])
    expect_status(peer.response("REFER", stranger.call_id), (481,), "REFER of an unknown dialog")
    stranger.send("BYE", extra=["Also: <sip:carol@%s>" % peer.address])
    expect_status(peer.response("BYE", stranger.call_id), (481,), "BYE with Also of an unknown dialog")
    # A BYE with Also on the ringing call may end it, but must not dial.
    call.send("BYE", extra=["Also: <sip:carol@%s>" % peer.address])
    peer.response("BYE", call.call_id)
    new_invites(peer, {call.call_id, stranger.call_id}, QUIET, "the phone dialled what a stranger asked for")
    final = call.final(timeout=10)
    if final.status < 300:
        raise Failure("the ringing call was answered with %d" % final.status)
    call.ack(final)


def a_cancel_is_always_answered(peer):
    # The caller gives up: the CANCEL gets its 200, and only then does the INVITE end in 487 (RFC 3261 9.2).
    call = ringing_call(peer)
    cancel(peer, call)
    first = peer.take(lambda m: not m.is_request and m.call_id == call.call_id and m.status >= 200,
                      what="a final answer after the CANCEL")
    if first.cseq[1] != "CANCEL":
        raise Failure("the INVITE got %d before the CANCEL was answered" % first.status)
    expect_status(first, (200,), "CANCEL")
    final = call.final()
    expect_status(final, (487,), "the cancelled INVITE")
    call.ack(final)
    # A CANCEL that comes again, and one of a transaction the phone never saw, are answered too.
    cancel(peer, call)
    expect_status(peer.response("CANCEL", call.call_id), (200, 481), "a repeated CANCEL")
    stranger = Call(peer, "mallory")
    peer.send_request("CANCEL", stranger.target, stranger.call_id, stranger.local, stranger.remote, 7)
    expect_status(peer.response("CANCEL", stranger.call_id), (481,), "a CANCEL of nothing")


def wrong_tags_get_481(peer):
    call = established_incoming(peer)
    wrong_remote = re.sub(r"tag=[^;>\s]+", "tag=" + tag(), call.remote)
    wrong_local = re.sub(r"tag=[^;>\s]+", "tag=" + tag(), call.local)
    cases = [("BYE", [], "", ""), ("REFER", ["Refer-To: <sip:carol@%s>" % peer.address], "", ""),
             ("NOTIFY", ["Event: refer", "Subscription-State: terminated"], "SIP/2.0 200 OK\r\n",
              "message/sipfrag")]
    for method, extra, body, kind in cases:
        for remote, local, which in ((wrong_remote, call.local, "To"), (call.remote, wrong_local, "From")):
            call.send(method, extra=extra, body=body, remote=remote, local=local, content_type=kind or "x/y")
            expect_status(peer.response(method, call.call_id), (481,), "%s with a wrong %s tag" % (method, which))
    # A NOTIFY of the right dialog that reports a transfer we never asked for completes nothing.
    call.send("NOTIFY", extra=["Event: refer", "Subscription-State: terminated"], body="SIP/2.0 200 OK\r\n",
              content_type="message/sipfrag")
    peer.response("NOTIFY", call.call_id)
    new_invites(peer, {call.call_id}, 1.0, "a wrong tag started a call")
    peer.quiet(lambda m: m.is_request and m.method == "BYE" and m.call_id == call.call_id, 2.0,
               "a NOTIFY that no REFER of ours asked for ended the call")
    call.bye(200)


def subscribe_is_refused(peer):
    stranger = Call(peer, "mallory")
    stranger.send("SUBSCRIBE", extra=["Event: presence", "Expires: 3600", "Contact: " + stranger.contact])
    r = peer.response("SUBSCRIBE", stranger.call_id)
    if r.status < 300:
        raise Failure("SUBSCRIBE was accepted with %d" % r.status)
    # Also inside an established call.
    call = established_incoming(peer)
    call.send("SUBSCRIBE", extra=["Event: dialog", "Expires: 60"])
    r = peer.response("SUBSCRIBE", call.call_id)
    if r.status < 300:
        raise Failure("SUBSCRIBE within a call was accepted with %d" % r.status)
    call.bye(200)


def stray_requests_are_bounded(peer):
    # A flood of requests of new Call-IDs that set up nothing is answered whole: each answer is kept only
    # for its request's repeats, not as a dialog, so none of them takes a call's room, and a call goes
    # through at once after them.
    # At most a window of them go unanswered at a time: what is tried is the phone, not its socket's
    # buffer, which a busy machine lets overflow.
    count, window, answers, codes = 700, 100, {}, {}
    wanted = set()

    def collect(timeout):
        peer._read(timeout)
        for m in list(peer.pending):
            if not m.is_request and m.call_id in wanted:
                peer.pending.remove(m)
                answers[m.call_id] = m.status

    deadline = time.monotonic() + WAIT
    for _ in range(count):
        while len(wanted) - len(answers) >= window and time.monotonic() < deadline:
            collect(0.05)
        stranger = Call(peer, "flood")
        wanted.add(stranger.call_id)
        stranger.peer.send_request("OPTIONS", "sip:alice@%s:%d" % peer.phone, stranger.call_id, stranger.local,
                                   stranger.remote, 1)
    while len(answers) < count and time.monotonic() < deadline:
        collect(0.5)
    for status in answers.values():
        codes[status] = codes.get(status, 0) + 1
    log("FLOOD answered %d of %d: %s" % (len(answers), count, codes))
    if len(answers) < count * 0.95:
        raise Failure("only %d of %d requests were answered" % (len(answers), count))
    if set(codes) - {200}:
        raise Failure("unexpected answers %s" % codes)
    began = time.monotonic()
    call = Call(peer)
    call.offer()
    r = call.final(timeout=90)
    log("ANSWERED after %.1f s" % (time.monotonic() - began))
    expect_status(r, (200,), "auto-answer after the flood")
    call.ack(r)
    call.bye(200)


def reinvite_of_an_incoming_call(peer):
    call = established_incoming(peer)
    time.sleep(1)
    call.reinvite()
    r = call.final()
    expect_status(r, (200,), "re-INVITE of an incoming call")
    if "m=audio" not in r.body:
        raise Failure("the 200 to the re-INVITE carries no session description")
    call.ack(r)
    # The same 35 s later, after the first INVITE's transaction is long gone.
    time.sleep(35)
    call.reinvite(sdp(peer.address, 40000, version=3))
    r = call.final()
    expect_status(r, (200,), "a late re-INVITE of an incoming call")
    call.ack(r)
    call.bye(200)


def reinvite_of_an_outgoing_call(peer):
    call, _ = established_outgoing(peer)
    time.sleep(1)
    call.cseq += 1
    call.invite = None
    branch_id, text = peer.send_request("INVITE", call.target, call.call_id, call.local, call.remote, call.cseq,
                                        extra=["Contact: " + call.contact],
                                        body=sdp(peer.address, 40000, version=2))
    call.invite = (branch_id, text, call.cseq)
    r = peer.response("INVITE", call.call_id)
    expect_status(r, (200,), "re-INVITE of an outgoing call")
    call.ack(r)
    call.bye(200)


def refused_hold_keeps_the_call(peer):
    call, _ = established_outgoing(peer)
    # A second call takes the user's attention: the phone holds the first one, and we refuse.
    second = Call.incoming(peer, dial(peer, "carol"))
    second.answer(180, "Ringing")
    hold = peer.request("INVITE", call.call_id)
    if not is_hold_offer(hold.body):
        raise Failure("the re-INVITE is no hold offer:\n" + hold.body)
    call.answer(488, "Not Acceptable Here", request=hold)
    peer.request("ACK", call.call_id)
    peer.quiet(lambda m: m.is_request and m.call_id == call.call_id and m.method in ("BYE", "INVITE"), QUIET,
               "after a refused hold the phone")
    call.bye(200)


def no_common_codec(peer):
    # An offer that names only a codec the phone lacks is refused with 488, and no line is taken.
    call = Call(peer)
    call.offer(body=sdp(peer.address, 40000, payloads=((98, "X-NOTHING/8000"),)))
    r = call.final()
    expect_status(r, (488,), "an offer without a common codec")
    call.ack(r)
    # An answer without one: the phone acknowledges and ends the call.
    out = Call.incoming(peer, dial(peer, "bob"))
    out.answer(200, "OK", body=sdp(peer.address, 40000, payloads=((98, "X-NOTHING/8000"),)))
    peer.request("ACK", out.call_id)
    bye = peer.request("BYE", out.call_id, timeout=10)
    out.peer.reply(bye, 200, "OK")
    # A re-INVITE without a common codec is refused and leaves the call as it was.
    call = established_incoming(peer)
    call.reinvite(sdp(peer.address, 40000, version=2, payloads=((98, "X-NOTHING/8000"),)))
    r = call.final()
    expect_status(r, (488,), "a re-INVITE without a common codec")
    call.ack(r)
    call.bye(200)


def invite_without_sdp(peer):
    rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    rtp.bind((peer.address, 40002))
    call = Call(peer)
    call.offer(with_sdp=False)
    r = call.final()
    expect_status(r, (200,), "an INVITE without a session description")
    if "m=audio" not in r.body:
        raise Failure("the 200 carries no offer:\n" + r.body)
    payloads = re.search(r"m=audio \d+ RTP/AVP ([\d ]+)", r.body).group(1).split()
    common = [p for p in payloads if p in ("0", "8")]
    if not common:
        raise Failure("the offer names neither G.711 law: " + " ".join(payloads))
    rtpmap = "a=rtpmap:%s %s" % (common[0], "PCMU/8000" if common[0] == "0" else "PCMA/8000")
    call.ack(r, body=sdp(peer.address, 40002, payloads=((int(common[0]), rtpmap.split(" ")[1]),)))
    # The media goes where the ACK's answer says, and nothing else is asked.
    port = int(re.search(r"m=audio (\d+)", r.body).group(1))
    got = stream(rtp, (peer.phone[0], port), tone_packets(400, 2.0))
    log("RTP from the phone to the ACK's address: %d" % got)
    if got == 0:
        raise Failure("no media reached the address that the ACK's answer named")
    peer.quiet(lambda m: m.is_request and m.call_id == call.call_id, 0.5,
               "the answer in the ACK made the phone send")
    call.bye(200)


def redirects_have_a_limit(peer):
    first = dial(peer, "bob")
    invites, acks = [first], 0
    request = first
    while True:
        call = Call.incoming(peer, request)
        call.answer(302, "Moved Temporarily",
                    extra=["Contact: <sip:bob%d@%s>" % (len(invites), peer.address)])
        ack = peer.request("ACK", request.call_id, timeout=5)
        if branch_of(ack) != branch_of(request):
            raise Failure("the ACK of a 3xx is not the INVITE's transaction")
        acks += 1
        nxt = peer.maybe(lambda m: m.is_request and m.method == "INVITE", QUIET)
        if nxt is None:
            break
        invites.append(nxt)
        request = nxt
        if len(invites) > 20:
            raise Failure("the phone follows redirects without end")
    log("REDIRECTS followed %d" % (len(invites) - 1))
    if len(invites) < 2:
        raise Failure("the phone never followed a redirect")


def two_record_routes_as_caller(peer):
    for port in (5062, 5064, 5066):
        peer.open(port)
    call = Call.incoming(peer, dial(peer, "bob"))
    rr = ["Record-Route: <sip:%s:5062;lr>" % peer.address, "Record-Route: <sip:%s:5064;lr>" % peer.address]
    call.contact = "<sip:bob@%s:5066>" % peer.address
    call.answer(200, "OK", body=sdp(peer.address, 40000), extra=rr)
    ack = peer.request("ACK", call.call_id)
    routes = [uri_of(r) for r in ack.all("route")]
    want = ["sip:%s:5064;lr" % peer.address, "sip:%s:5062;lr" % peer.address]
    if ack.port != 5064:
        raise Failure("the ACK went to port %d, not to the last Record-Route" % ack.port)
    if routes != want:
        raise Failure("the ACK's Route is %s, not the Record-Route reversed %s" % (routes, want))
    if host_port(ack.uri) != (peer.address, 5066):
        raise Failure("the ACK's request URI %s is not the far end's Contact" % ack.uri)
    call.send("BYE")
    expect_status(peer.response("BYE", call.call_id), (200,), "BYE")


def two_record_routes_as_callee(peer):
    for port in (5062, 5064, 5066):
        peer.open(port)
    rr = ["Record-Route: <sip:%s:5062;lr>" % peer.address, "Record-Route: <sip:%s:5064;lr>" % peer.address]
    call = Call(peer)
    call.contact = "<sip:bob@%s:5066>" % peer.address
    call.offer(extra=rr)
    r = call.final()
    expect_status(r, (200,), "auto-answer")
    call.ack(r)
    # A REFER makes the phone send in this dialog: its NOTIFY reports follow the route set as it stands.
    call.send("REFER", extra=["Refer-To: <sip:carol@%s>" % peer.address, "Contact: " + call.contact])
    expect_status(peer.response("REFER", call.call_id), (202,), "REFER within the call")
    carol = Call.incoming(peer, peer.take(lambda m: m.is_request and m.method == "INVITE" and
                                          m.call_id not in peer.calls, WAIT, "INVITE of the transfer"))
    carol.answer(180, "Ringing")
    notify = peer.request("NOTIFY", call.call_id)
    peer.reply(notify, 200, "OK")
    routes = [uri_of(x) for x in notify.all("route")]
    want = ["sip:%s:5062;lr" % peer.address, "sip:%s:5064;lr" % peer.address]
    if notify.port != 5062:
        raise Failure("the NOTIFY went to port %d, not to the first Record-Route" % notify.port)
    if routes != want:
        raise Failure("the NOTIFY's Route is %s, not the Record-Route as received %s" % (routes, want))
    if host_port(notify.uri) != (peer.address, 5066):
        raise Failure("the NOTIFY's request URI %s is not the caller's Contact" % notify.uri)
    carol.answer(486, "Busy Here")
    peer.request("ACK", carol.call_id)


def lost_and_repeated_as_callee(peer):
    call = Call(peer)
    call.offer()
    time.sleep(0.3)
    call.repeat_invite()  # our INVITE was thought lost
    # The phone answers by itself; we "lose" its 200 twice: it repeats it, with the same tag.
    finals = []
    deadline = time.monotonic() + WAIT
    while len(finals) < 3 and time.monotonic() < deadline:
        r = peer.maybe(lambda m: not m.is_request and m.call_id == call.call_id and m.status >= 200, 3.0)
        if r is not None:
            finals.append(r)
    if len(finals) < 3:
        raise Failure("the unacknowledged 200 was repeated only %d times" % (len(finals) - 1))
    if len({tag_of(r.get("to")) for r in finals}) != 1 or any(r.status != 200 for r in finals):
        raise Failure("the repeated answers differ: %s" % [(r.status, tag_of(r.get("to"))) for r in finals])
    call.take_answer(finals[0])
    call.ack(finals[0])
    peer.quiet(lambda m: not m.is_request and m.call_id == call.call_id and m.cseq[1] == "INVITE" and
               m.status >= 200, 3.0, "the 200 went on after its ACK")
    # A BYE sent twice (the first answer was lost) is answered both times and ends one call.
    branch_id, text = call.send("BYE")
    first = peer.response("BYE", call.call_id)
    peer.send(text, peer.phone)
    second = peer.response("BYE", call.call_id)
    if (first.status, second.status) != (200, 200):
        raise Failure("the repeated BYE got %d then %d" % (first.status, second.status))


def lost_and_repeated_as_caller(peer):
    first = dial(peer, "bob")
    # The first INVITE is "lost": the phone sends it again on the same branch.
    again = peer.request("INVITE", first.call_id, timeout=5)
    if again.get("via") != first.get("via") or again.cseq != first.cseq:
        raise Failure("the resent INVITE is a new transaction")
    call = Call.incoming(peer, again)
    call.answer(200, "OK", body=sdp(peer.address, 40000))
    peer.request("ACK", call.call_id)
    # Our 200 is "repeated" (the ACK was lost): the phone acknowledges again, and nothing else.
    call.answer(200, "OK", body=sdp(peer.address, 40000))
    peer.request("ACK", call.call_id, timeout=5)
    new_invites(peer, {call.call_id}, 2.0, "a repeated 200 made a new call")
    peer.quiet(lambda m: m.is_request and m.method == "INVITE", 0.5, "a repeated 200 made the phone re-INVITE")
    call.send("BYE")
    expect_status(peer.response("BYE", call.call_id), (200,), "BYE")


def ulaw(sample):
    """One 16-bit sample in G.711 u-law."""
    sign = 0x80 if sample < 0 else 0
    magnitude = min(abs(sample), 32635) + 0x84
    exponent = max(0, magnitude.bit_length() - 8)
    mantissa = (magnitude >> (exponent + 3)) & 0x0F
    return ~(sign | (exponent << 4) | mantissa) & 0xFF


def tone_packets(frequency, seconds):
    """RTP packets of 20 ms carrying a tone in u-law."""
    import math
    packets = []
    for n in range(int(seconds * 50)):
        header = bytes([0x80, 0x00]) + (n + 1).to_bytes(2, "big") + (n * 160).to_bytes(4, "big") + \
            bytes([0x12, 0x34, 0x56, 0x78])
        payload = bytes(ulaw(int(12000 * math.sin(2 * math.pi * frequency * (n * 160 + i) / 8000)))
                        for i in range(160))
        packets.append(header + payload)
    return packets


def stream(rtp, target, packets):
    """Sends the packets at their pace; the count of packets that came back meanwhile."""
    got = 0
    for packet in packets:
        rtp.sendto(packet, target)
        end = time.monotonic() + 0.02
        while True:
            ready, _, _ = select.select([rtp], [], [], max(0, end - time.monotonic()))
            if not ready:
                break
            rtp.recvfrom(2048)
            got += 1
    return got


def early_media(peer):
    # The far end plays an announcement before it answers: a 183 with a session description, then media.
    # The test records the phone's speaker and looks for the tone.
    rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    rtp.bind((peer.address, 40000))
    call = Call.incoming(peer, dial(peer, "bob"))
    offer = call.invite.body
    m = re.search(r"m=audio (\d+)", offer)
    c = re.search(r"c=IN IP4 ([\d.]+)", offer)
    if not m or not c:
        raise Failure("the INVITE carries no audio offer")
    call.answer(100, "Trying")
    call.answer(183, "Session Progress", body=sdp(peer.address, 40000))
    target = (c.group(1), int(m.group(1)))
    early = stream(rtp, target, tone_packets(400, 3.0))
    peer.quiet(lambda m: m.is_request and m.call_id == call.call_id, 0.2, "early media made the phone send")
    call.answer(200, "OK", body=sdp(peer.address, 40000))
    peer.request("ACK", call.call_id)
    connected = stream(rtp, target, tone_packets(600, 1.0))
    log("RTP from the phone: %d in early media, %d connected" % (early, connected))
    call.send("BYE")
    expect_status(peer.response("BYE", call.call_id), (200,), "BYE")


def a_200_crossing_our_cancel(peer):
    call = Call.incoming(peer, dial(peer, "bob"))
    call.answer(180, "Ringing")
    time.sleep(1)  # the user sees it ring, then gives up
    log("HANGUP")
    cancel = peer.request("CANCEL", call.call_id)
    if cancel.get("via") != call.invite.get("via") or cancel.cseq[0] != call.invite.cseq[0]:
        raise Failure("the CANCEL is not of the INVITE's transaction")
    # The CANCEL's own 200 ends nothing; our 200 to the INVITE was already on its way and crosses it.
    peer.reply(cancel, 200, "OK")
    time.sleep(0.3)
    call.answer(200, "OK", body=sdp(peer.address, 40000))
    ack = peer.request("ACK", call.call_id, timeout=5)
    if ack.get("via") == call.invite.get("via"):
        raise Failure("the ACK of a 2xx re-used the INVITE's branch")
    bye = peer.request("BYE", call.call_id, timeout=10)
    peer.reply(bye, 200, "OK")
    new_invites(peer, {call.call_id}, 1.0, "after the crossing the phone")


def refusing_a_ringing_call(peer):
    call = Call(peer)
    call.offer()
    peer.take(lambda m: not m.is_request and m.call_id == call.call_id and m.status == 180, what="180 Ringing")
    time.sleep(1)  # the user sees it ring, then refuses it
    log("HANGUP")
    began = time.monotonic()
    final = call.final(timeout=10)
    took = time.monotonic() - began
    log("REFUSED with %d after %.1f s" % (final.status, took))
    if final.status < 400 or final.status == 408:
        raise Failure("a refused call ended with %d" % final.status)
    if took > 2.5:
        raise Failure("the refusal took %.1f s" % took)
    call.ack(final)


SCENARIOS = {f.__name__: f for f in (
    refer_and_also_outside_a_dialog, a_cancel_is_always_answered, wrong_tags_get_481, subscribe_is_refused,
    stray_requests_are_bounded, reinvite_of_an_incoming_call, reinvite_of_an_outgoing_call,
    refused_hold_keeps_the_call, no_common_codec, invite_without_sdp, redirects_have_a_limit,
    two_record_routes_as_caller, two_record_routes_as_callee, lost_and_repeated_as_callee,
    lost_and_repeated_as_caller, early_media, a_200_crossing_our_cancel, refusing_a_ringing_call)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=5060)
    args = parser.parse_args()
    peer = Peer(args.address, args.port)
    log("LISTENING %s:%d" % (args.address, args.port))
    try:
        peer.wait_registered()
        SCENARIOS[args.scenario](peer)
    except Failure as failure:
        log("FAIL: %s" % failure)
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
