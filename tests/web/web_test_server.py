#!/usr/bin/env python3
"""A small web server for the HTTP manager's tests, on loopback only.

It prints "port N" once it listens, "stalling" when a request to /stall has arrived, and then serves:
/ok, /error (a 500 with an error page), /echo (what the request carried), /set-cookie, /redirect (to
/echo), /redirect-http (to a plain http URL given as ?to=) and /stall (no answer until the server ends).
With --tls CERT KEY it speaks HTTPS.
"""
import http.server
import ssl
import sys
import threading
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        data = body.encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        if url.path == "/ok":
            self.reply(200, "hello")
        elif url.path == "/error":
            self.reply(500, "Server error page")
        elif url.path == "/echo":
            self.reply(200, "method=%s\npath=%s\nquery=%s\nbody=%s\ntype=%s\ncookie=%s\n" % (
                self.command, url.path, url.query, body, self.headers.get("Content-Type", ""),
                self.headers.get("Cookie", "")))
        elif url.path == "/set-cookie":
            self.reply(200, "set", [("Set-Cookie", "run=abc123; Path=/")])
        elif url.path == "/redirect":
            self.reply(302, "", [("Location", "/echo")])
        elif url.path == "/redirect-http":
            self.reply(302, "", [("Location", urllib.parse.parse_qs(url.query)["to"][0])])
        elif url.path == "/stall":
            print("stalling", flush=True)
            threading.Event().wait()
        else:
            self.reply(404, "no such page")

    do_GET = handle_any
    do_POST = handle_any


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
