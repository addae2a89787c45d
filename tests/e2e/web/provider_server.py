#!/usr/bin/env python3
"""The provider's web services as the end-to-end tests need them, on one address and port.

    provider_server.py ADDRESS PORT PICTURE DOMAIN PROXY [CERT KEY]

With a certificate and its key it speaks HTTPS. It prints "listening" once it accepts connections, and one line for each request: "GET /path" or
"POST /path" followed by the form's fields in the order sent, so that a test can await what the phone
asked for. The account it knows is alice with the password alice-secret:

/login         a custom login: the account's settings on success, the server's own refusal text otherwise;
               for the user mallory a refusal that is markup with a link to a local file
/balance       the balance of the account
/provisioning  the provisioning information: success and three countries
/picture.jpg   the security picture (the file PICTURE)
/create        the account form: the account's settings when the security id is 7Q4K
/messages      a message list of one message
/offer         a message list of one message with a link that needs a session id
/session       a session id for the account
/stall         no answer until the server ends
"""
import http.server
import ssl
import sys
import threading
import urllib.parse

USER = "alice"
PASSWORD = "alice-secret"


def account_reply(domain, proxy):
    return (
        "Success=1\n"
        "[general]\n"
        "memory:string:DisplayName=Alice\n"
        "memory:string:Username=%s\n"
        "memory:string:Domain=%s\n"
        "memory:string:ProxyServer=%s\n"
        "memory:password:Password=%s\n"
        "memory:dword:ProxyServerEnabled=1\n" % (USER, domain, proxy, PASSWORD))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, body, content_type="text/plain"):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        fields = dict(urllib.parse.parse_qsl(body or url.query, keep_blank_values=True))
        print("%s %s %s" % (self.command, url.path, body or url.query), flush=True)
        known = fields.get("Username") == USER and fields.get("Password") == PASSWORD
        server = self.server
        if url.path == "/login":
            if known:
                self.reply(account_reply(server.domain, server.proxy))
            elif fields.get("Username") == "mallory":
                self.reply('Success=0\nFailure="<a href=\'file:///etc/passwd\'>Reset the password here</a>"\n')
            else:
                self.reply('Success=0\nFailure="The password for %s is not right."\n' %
                           fields.get("Username", ""))
        elif url.path == "/balance" and known:
            self.reply('Balance="12.50 EUR"\n')
        elif url.path == "/provisioning":
            self.reply("Success=1\n"
                       "[provisioning]\n"
                       "memory:string:CountryName1=Canada\nmemory:dword:CountryCode1=124\n"
                       "memory:string:CountryName2=Norway\nmemory:dword:CountryCode2=578\n"
                       "memory:string:CountryName3=Portugal\nmemory:dword:CountryCode3=620\n"
                       "memory:dword:DefaultCountry=578\n")
        elif url.path == "/picture.jpg":
            with open(server.picture, "rb") as picture:
                self.reply(picture.read(), "image/jpeg")
        elif url.path == "/create":
            if fields.get("SecurityID") == "7Q4K" and fields.get("Password") == PASSWORD:
                self.reply(account_reply(server.domain, server.proxy))
            else:
                self.reply('Success=0\nFailure="The text of the picture was not typed right."\n')
        elif url.path == "/messages":
            self.reply("MessageID1=welcome-2026\n"
                       'MessageText1="Calls to Norway are free this week."\n'
                       "MessageDisplayInSeconds1=3\n")
        elif url.path == "/offer":
            self.reply("MessageID1=offer-2026\n"
                       'MessageText1="Top up today and get a tenth more."\n'
                       "MessageURL1=http://%s:%s/account?sid=$sessionid$\n"
                       "MessageDisplayInSeconds1=60\n" % self.server.server_address)
        elif url.path == "/session" and known:
            self.reply('SessionID="s3ss 10n"\n')
        elif url.path == "/stall":
            threading.Event().wait()
        else:
            self.send_error(404)

    do_GET = handle_any
    do_POST = handle_any


def main():
    address, port, picture, domain, proxy = sys.argv[1:6]
    server = http.server.ThreadingHTTPServer((address, int(port)), Handler)
    server.daemon_threads = True
    server.picture, server.domain, server.proxy = picture, domain, proxy
    if len(sys.argv) == 8:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[6], sys.argv[7])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("listening", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
