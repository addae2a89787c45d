#!/usr/bin/env python3
"""A test relay for the Burrow tunnel: it accepts a client's TCP connection, checks its login with a
digest challenge, proves that it knows the password too, and relays the datagrams of the client's channels
to and from their far ends through UDP sockets of its own. Its frames are plain.

It prints one line for each thing a test may wait for, beginning with "READY", "LOGIN", "CHANNEL",
"UNCHANNEL", "FORWARD", "DELIVER", "UDP-UP", "UDP-DOWN" or "CLOSED".
"""

import argparse
import hashlib
import os
import selectors
import socket
import struct
import sys

MARKER = 0xDA1F7AD1
SEALED_BIT = 0x80000000
MAX_FRAME = 102400
SIP_KIND = bytes.fromhex("BE61F01A004D43448E730BA18DF55D3F")  # stored order
RTP_KIND_TAIL = bytes.fromhex("AEC5DD4FAC439067D113B50A")  # bytes 4..15 in stored order


def say(*words):
    print(" ".join(str(w) for w in words), flush=True)


# --- Field encodings: integers big-endian, identifiers reversed, texts and buffers length-prefixed ---

class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("body too short")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def guid(self):
        return self.take(16)[::-1]  # back into stored order

    def string(self):
        return self.take(self.u16()).split(b"\0", 1)[0].decode("utf-8", "replace")

    def buffer(self):
        return self.take(self.u32())


def u8(v):
    return struct.pack(">B", v)


def u16(v):
    return struct.pack(">H", v)


def u32(v):
    return struct.pack(">I", v)


def guid(stored):
    return stored[::-1]


def string(text):
    raw = text.encode()
    return u16(len(raw)) + raw


def buffer(raw):
    return u32(len(raw)) + raw


def digest(algorithm, first, password):
    data = first + b":" + password.encode()
    return hashlib.sha1(data).digest() if algorithm == 6 else hashlib.md5(data).digest()


class Session:
    """One client connection and the channels it holds."""

    def __init__(self, relay, conn, peer):
        self.relay, self.conn, self.peer = relay, conn, peer
        self.inbox = b""
        self.outbox = b""
        self.sequence = 0
        self.seen = set()
        self.state = "hello"
        self.login_nonce = b""
        self.server_nonce = b""
        self.algorithm = 0
        self.channels = {}  # channel id -> UDP socket
        self.udp_peer = None
        self.down_confirmed = False

    # Frames out.
    def frame(self, type_id, fields):
        self.sequence += 1
        body = u32(MARKER) + u32(self.sequence) + fields
        return u32(type_id) + u32(len(body)) + body

    def send(self, type_id, fields=b""):
        self.outbox += self.frame(type_id, fields)
        self.relay.want_write(self)

    def send_udp(self, type_id, fields):
        if self.udp_peer:
            self.relay.udp.sendto(self.frame(type_id, fields), self.udp_peer)

    def disconnect(self, code, reason):
        self.send(101, u32(code) + string(reason))
        self.state = "closing"

    # Frames in.
    def feed(self, data):
        self.inbox += data
        while len(self.inbox) >= 8:
            head, length = struct.unpack(">II", self.inbox[:8])
            if length > MAX_FRAME - 8:
                raise ValueError("announced length above the frame limit")
            if len(self.inbox) < 8 + length:
                return
            body, self.inbox = self.inbox[8:8 + length], self.inbox[8 + length:]
            if head & SEALED_BIT:
                raise ValueError("the client's frames are plain")
            self.take_frame(head, body, "tcp")

    def take_frame(self, type_id, body, path):
        reader = Reader(body)
        if reader.u32() != MARKER:
            raise ValueError("no marker")
        sequence = reader.u32()
        if sequence in self.seen:
            raise ValueError("replayed sequence number")
        self.seen.add(sequence)
        self.handle(type_id, reader, path)

    def handle(self, type_id, r, path):
        cfg = self.relay.args
        if type_id == 1:
            if path == "tcp":
                self.send(1)
        elif type_id == 2 and self.state == "hello":
            r.u8(), r.u8(), r.u16()
            self.send(2, u8(1) + u8(0) + u16(1103))
            self.state = "login"
        elif type_id == 200 and self.state == "login":
            has_account, user, host = r.u32(), r.string(), r.string()
            r.guid()
            self.algorithm, _, self.login_nonce = r.u32(), r.u32(), r.buffer()
            if cfg.user and (not has_account or user != cfg.user):
                say("REFUSED", "user", user)
                self.disconnect(150, "unknown user")
                return
            if self.algorithm not in (0, 1, 6) or (cfg.user and self.algorithm == 0):
                self.disconnect(152, "no usable algorithm")
                return
            self.server_nonce = os.urandom(16).hex().encode()
            self.send(300, u32(self.algorithm) + buffer(self.server_nonce))
            self.state = "answer"
        elif type_id == 100 and self.state == "answer":
            answer, client_nonce = r.buffer(), r.string()
            if self.algorithm and answer != digest(self.algorithm, self.server_nonce, cfg.password):
                say("REFUSED", "password")
                self.disconnect(151, "wrong password")
                return
            proof = digest(self.algorithm, self.login_nonce, cfg.password) if self.algorithm else b""
            self.send(100, buffer(proof) + string(""))
            self.state = "trusted"
        elif type_id == 201 and self.state == "trusted":
            address = struct.unpack(">I", socket.inet_aton(cfg.public_ip))[0]
            fresh = 1 if self.relay.first_login else 0
            self.relay.first_login = False
            self.send(301, u32(address) + u8(fresh) + guid(os.urandom(16)) + u32(0) + u16(cfg.udp_port))
            self.state = "open"
            say("LOGIN", self.peer[0], self.peer[1])
            if cfg.veilcrypt_note:
                # A message of the encryption service for the SIP side, which the client only passes on.
                self.send(307, string("note") + guid(os.urandom(16)) + u32(0) + string(cfg.veilcrypt_note)
                          + string(""))
        elif self.state != "open":
            raise ValueError("message %d out of turn" % type_id)
        elif type_id == 202:
            kind = r.guid()
            channel = self.open_channel(1)[0] if kind == SIP_KIND else 0
            self.send(302, guid(kind) + u16(channel))
            say("CHANNEL", "sip", channel)
        elif type_id == 203:
            kind = r.guid()
            channel = self.open_channel(2)[0] if kind[4:] == RTP_KIND_TAIL else 0
            self.send(302, guid(kind) + u16(channel))
            say("CHANNEL", "rtp", channel)
        elif type_id == 204:
            channel = r.u16()
            say("UNCHANNEL", channel)
            for c in (channel, channel + 1):
                sock = self.channels.pop(c, None)
                if sock:
                    self.relay.drop_channel(sock)
        elif type_id == 205:
            channel, address, port, payload = r.u16(), r.u32(), r.u16(), r.buffer()
            sock = self.channels.get(channel)
            if sock:
                sock.sendto(payload, (socket.inet_ntoa(u32(address)), port))
                say("FORWARD", path, channel, len(payload))
        elif type_id == 207:
            r.u32(), r.u16()
        elif type_id == 208:
            probe = r.guid()
            self.send_udp(305, guid(probe))
        elif type_id == 209:
            self.down_confirmed = True
            say("UDP-DOWN")
        elif type_id == 101:
            raise EOFError("the client said goodbye")

    def open_channel(self, count):
        """Binds `count` consecutive UDP ports (the first even when two); the first is the channel id."""
        for _ in range(200):
            first = self.relay.bind_udp(0)
            port = first.getsockname()[1]
            if count == 1:
                socks = [first]
            else:
                if port % 2:
                    first.close()
                    continue
                try:
                    socks = [first, self.relay.bind_udp(port + 1)]
                except OSError:
                    first.close()
                    continue
            for i, sock in enumerate(socks):
                self.channels[port + i] = sock
                self.relay.watch_channel(sock, self, port + i)
            return port, socks
        return 0, []

    def deliver(self, channel, payload, source):
        address = struct.unpack(">I", socket.inet_aton(source[0]))[0]
        fields = u16(channel) + u32(address) + u16(source[1]) + buffer(payload)
        if self.down_confirmed and self.udp_peer:
            self.send_udp(303, fields)
            say("DELIVER", "udp", channel, len(payload))
        else:
            self.send(303, fields)
            say("DELIVER", "tcp", channel, len(payload))

    def close(self):
        for sock in self.channels.values():
            self.relay.drop_channel(sock)
        self.channels.clear()


class Relay:
    def __init__(self, args):
        self.args = args
        self.selector = selectors.DefaultSelector()
        self.sessions = {}
        self.first_login = True
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((args.listen_ip, args.tcp_port))
        self.listener.listen(8)
        self.listener.setblocking(False)
        self.selector.register(self.listener, selectors.EVENT_READ, ("accept", None))
        self.udp = self.bind_udp(args.udp_port, args.listen_ip)
        self.selector.register(self.udp, selectors.EVENT_READ, ("udp", None))

    def bind_udp(self, port, ip=None):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind((ip or self.args.public_ip, port))
        sock.setblocking(False)
        return sock

    def watch_channel(self, sock, session, channel):
        self.selector.register(sock, selectors.EVENT_READ, ("channel", (session, channel)))

    def drop_channel(self, sock):
        self.selector.unregister(sock)
        sock.close()

    def want_write(self, session):
        self.selector.modify(session.conn, selectors.EVENT_READ | selectors.EVENT_WRITE, ("tcp", session))

    def end(self, session, why):
        say("CLOSED", session.peer[0], session.peer[1], why)
        session.close()
        self.selector.unregister(session.conn)
        session.conn.close()
        self.sessions.pop(session.conn, None)

    def session_for_udp(self, source):
        for session in self.sessions.values():
            if session.peer[0] == source[0] and session.state == "open":
                return session
        return None

    def run(self):
        say("READY", self.args.tcp_port, self.args.udp_port)
        while True:
            for key, events in self.selector.select():
                what, data = key.data
                if what == "accept":
                    conn, peer = self.listener.accept()
                    conn.setblocking(False)
                    session = Session(self, conn, peer)
                    self.sessions[conn] = session
                    self.selector.register(conn, selectors.EVENT_READ, ("tcp", session))
                elif what == "tcp":
                    self.on_tcp(data, events)
                elif what == "udp":
                    self.on_udp()
                elif what == "channel":
                    session, channel = data
                    try:
                        payload, source = key.fileobj.recvfrom(65536)
                    except OSError:
                        continue
                    session.deliver(channel, payload, source)

    def on_tcp(self, session, events):
        try:
            if events & selectors.EVENT_READ:
                data = session.conn.recv(65536)
                if not data:
                    raise EOFError("peer closed")
                session.feed(data)
            if session.outbox:
                sent = session.conn.send(session.outbox)
                session.outbox = session.outbox[sent:]
            if not session.outbox:
                if session.state == "closing":
                    raise EOFError("disconnected")
                self.selector.modify(session.conn, selectors.EVENT_READ, ("tcp", session))
        except BlockingIOError:
            pass
        except (EOFError, ValueError, OSError) as error:
            self.end(session, str(error).replace(" ", "-"))

    def on_udp(self):
        try:
            data, source = self.udp.recvfrom(65536)
        except OSError:
            return
        session = self.session_for_udp(source)
        if not session or len(data) < 16:
            return
        head, length = struct.unpack(">II", data[:8])
        if head & SEALED_BIT or length != len(data) - 8:
            return
        type_id = head
        try:
            reader = Reader(data[8:])
            if reader.u32() != MARKER:
                return
            sequence = reader.u32()
            if sequence in session.seen:
                return
            session.seen.add(sequence)
            if type_id == 206:
                probe = reader.guid()
                session.udp_peer = source
                address = struct.unpack(">I", socket.inet_aton(source[0]))[0]
                session.send(304, u32(address) + u16(source[1]) + guid(probe))
                say("UDP-UP", source[0], source[1])
            elif type_id in (1, 205):
                session.handle(type_id, reader, "udp")
        except ValueError:
            return


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--listen-ip", default="127.0.0.1")
    parser.add_argument("--public-ip", default="127.0.0.1", help="the login value and the channels' address")
    parser.add_argument("--tcp-port", type=int, default=13838)
    parser.add_argument("--udp-port", type=int, default=13839)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--veilcrypt-note", default="", help="a Veilcrypt message's text sent after each login")
    args = parser.parse_args()
    try:
        Relay(args).run()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
