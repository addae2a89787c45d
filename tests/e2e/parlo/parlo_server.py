#!/usr/bin/env python3
"""A test server of the voice-message service: it takes a client's hello and login, lists the items it was
given, serves their bytes in the chunks the client asks for, and takes the client's usage reports. Its
frames are plain. It uses the tunnel test relay's field encodings.

It prints one line for each thing a test may wait for: "READY <port>", "LOGIN <host>", "FETCH <item>
<offset> <length>", "USAGE <item> <c1> <c2> <c3>", "BYE" and "CLOSED".
"""

import argparse
import os
import socket
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "burrow"))
from relay import MARKER, MAX_FRAME, Reader, buffer, guid, say, string, u8, u16, u32  # noqa: E402


def item_id(n):
    """The stored bytes of test item n: n, twelve zeros... so that its text is easy to read."""
    return bytes([n]) + bytes(14) + b"\xa0"


class Connection:
    def __init__(self, conn, items):
        self.conn, self.items = conn, items
        self.inbox = b""
        self.sequence = 0
        self.seen = set()

    def send(self, type_id, fields=b""):
        self.sequence += 1
        body = u32(MARKER) + u32(self.sequence) + fields
        self.conn.sendall(u32(type_id) + u32(len(body)) + body)

    def run(self):
        while True:
            data = self.conn.recv(65536)
            if not data:
                return
            self.inbox += data
            while len(self.inbox) >= 8:
                type_id, size = struct.unpack(">II", self.inbox[:8])
                if size > MAX_FRAME or len(self.inbox) < 8 + size:
                    break
                body, self.inbox = self.inbox[8:8 + size], self.inbox[8 + size:]
                r = Reader(body)
                if r.u32() != MARKER:
                    raise ValueError("bad marker")
                sequence = r.u32()
                if sequence in self.seen:
                    raise ValueError("replayed frame")
                self.seen.add(sequence)
                if not self.handle(type_id & 0x7FFFFFFF, r):
                    return

    def handle(self, type_id, r):
        if type_id == 2:
            r.u8(), r.u8(), r.u16()
            self.send(2, u8(1) + u8(0) + u16(1103))
        elif type_id == 200:
            r.u32(), r.string()
            say("LOGIN", r.string())
            self.send(301, u32(1) + u8(1) + guid(bytes(16)) + u32(0) + u16(0))
        elif type_id == 400:
            self.send(500, u32(0) + u32(1) + u32(2) + u32(3) + u32(4))
            for n, (kind, data, text, link) in self.items.items():
                self.send(501, guid(item_id(100 + n)) + guid(item_id(n)) + string("item%d" % n) + u32(kind) +
                          u32(3) + u32(len(data)) + u32(0) + u32(5) + u32(5) + u32(5) + string(text) +
                          string(link) + u32(0) + u32(0))
            self.send(502)
        elif type_id == 401:
            request, item, offset, length = r.guid(), r.guid(), r.u32(), r.u32()
            n = item[0]
            say("FETCH", n, offset, length)
            data = self.items[n][1]
            self.send(503, guid(request) + u32(0) + buffer(data[offset:offset + length]))
        elif type_id == 402:
            r.guid()
            n = r.guid()[0]
            say("USAGE", n, r.u32(), r.u32(), r.u32())
        elif type_id == 101:
            r.u32()
            say(r.string())
            return False
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gsm", required=True, help="raw GSM frames; the first ten are item 1")
    parser.add_argument("--connections", type=int, default=2)
    args = parser.parse_args()
    with open(args.gsm, "rb") as f:
        gsm = f.read(330)
    items = {1: (1, gsm, "", ""),
             2: (3, gsm[:33], 'Say "hi" C:\\x', 'https://example.com/a?b="c"')}
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    say("READY", listener.getsockname()[1])
    for _ in range(args.connections):
        conn, _ = listener.accept()
        try:
            Connection(conn, items).run()
        except (ValueError, OSError) as e:
            say("ERROR", e)
        conn.close()
        say("CLOSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
