#!/usr/bin/env python3
"""A registrar outside the phone's NAT, for the end-to-end tests of what the phone says about itself.

It takes every REGISTER with a 200, turns every INVITE away with a 486, and prints one line for each
request and each keep-alive that reaches it, with what the phone wrote about its own address:

    REGISTER via=198.51.100.254:5070 contact=sip:alice@198.51.100.254:5070 from=sip:alice@example.test
    INVITE via=... contact=... from=... sdp=198.51.100.254
    KEEPALIVE 12.345

    outside_registrar.py --address 198.51.100.3 [--port 5060]
"""

import argparse
import re
import socket
import sys
import time

COMPACT = {"v": "via", "f": "from", "t": "to", "i": "call-id", "m": "contact", "l": "content-length"}


def headers_of(text):
    head, _, body = text.partition("\r\n\r\n")
    lines = head.split("\r\n")
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        name = name.strip().lower()
        headers.append((COMPACT.get(name, name), value.strip()))
    return lines[0], headers, body


def first(headers, name):
    for n, v in headers:
        if n == name:
            return v
    return ""


def uri_of(value):
    """The URI of a header value, in angle brackets or bare, without its header parameters."""
    m = re.search(r"<([^>]*)>", value)
    return m.group(1) if m else value.split(";")[0].strip()


def sent_by(via):
    """The host and port of a Via: SIP/2.0/UDP host:port;params."""
    parts = via.split(None, 1)
    return parts[1].split(";")[0].strip() if len(parts) == 2 else ""


def answer(request_line, headers, code, phrase, source):
    lines = ["SIP/2.0 %d %s" % (code, phrase)]
    for n, v in headers:
        if n == "via":
            if "rport" in v.split(";") or v.endswith(";rport"):
                v = v.replace(";rport", ";rport=%d;received=%s" % (source[1], source[0]), 1)
            lines.append("Via: " + v)
    lines.append("From: " + first(headers, "from"))
    to = first(headers, "to")
    if "tag=" not in to:
        to += ";tag=out%d" % int(time.time() * 1000 % 100000)
    lines.append("To: " + to)
    lines.append("Call-ID: " + first(headers, "call-id"))
    lines.append("CSeq: " + first(headers, "cseq"))
    if request_line.startswith("REGISTER"):
        contact = first(headers, "contact")
        if contact:
            lines.append("Contact: " + contact)
        lines.append("Expires: 3600")
    lines.append("Content-Length: 0")
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, default=5060)
    args = parser.parse_args()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((args.address, args.port))
    print("LISTENING", flush=True)
    start = time.monotonic()
    while True:
        data, source = sock.recvfrom(65536)
        if not data.strip():
            print("KEEPALIVE %.3f" % (time.monotonic() - start), flush=True)
            continue
        text = data.decode("utf-8", "replace")
        request_line, headers, body = headers_of(text)
        method = request_line.split(" ", 1)[0]
        if request_line.startswith("SIP/2.0"):
            continue
        line = "%s via=%s contact=%s from=%s" % (method, sent_by(first(headers, "via")),
                                                 uri_of(first(headers, "contact")), uri_of(first(headers, "from")))
        if method == "INVITE":
            m = re.search(r"^c=IN IP4 (\S+)", body, re.M)
            line += " sdp=%s" % (m.group(1) if m else "")
        print(line, flush=True)
        if method == "REGISTER":
            sock.sendto(answer(request_line, headers, 200, "OK", source), source)
        elif method == "INVITE":
            sock.sendto(answer(request_line, headers, 486, "Busy Here", source), source)
        elif method not in ("ACK",):
            sock.sendto(answer(request_line, headers, 200, "OK", source), source)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
