#!/usr/bin/python3
"""The tests' SMTP server on 127.0.0.1: aiosmtpd with STARTTLS and login required, writing every
message it accepts into a Maildir, with a header line X-Test-Rcpt-To naming the envelope's
recipients. A mode makes it misbehave as a test needs:
  ok             accepts everything
  tempfail       answers 451 to every message
  refuse=ADDR    answers 550 to the recipient ADDR
  cut            closes the connection in the middle of a message
Prints "ready PORT" once it listens."""
import argparse
import asyncio
import mailbox
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, maildir, mode):
        self.box = mailbox.Maildir(maildir, create=True)
        self.mode = mode

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.mode.startswith("refuse=") and address == self.mode[7:]:
            return "550 5.1.1 no such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.mode == "tempfail":
            return "451 4.3.0 try again later"
        if self.mode == "cut":
            # The connection dropped before the server's answer to the message.
            server.transport.abort()
            await asyncio.sleep(3600)
        data = envelope.original_content
        head = ("X-Test-Rcpt-To: " + ",".join(envelope.rcpt_tos) + "\r\n").encode()
        self.box.add(head + data)
        return "250 OK queued"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--maildir", required=True)
    p.add_argument("--user", default="gm")
    p.add_argument("--password", default="secret")
    p.add_argument("--mode", default="ok")
    a = p.parse_args()

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == a.user.encode()
              and auth_data.password == a.password.encode())
        return AuthResult(success=ok, handled=False)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
    controller = Controller(Handler(a.maildir, a.mode), hostname="127.0.0.1", port=a.port,
                            tls_context=context, require_starttls=True, auth_required=True,
                            auth_require_tls=True, authenticator=authenticate,
                            decode_data=False)
    controller.start()
    print("ready", a.port, flush=True)
    try:
        sys.stdin.read()  # until the test closes our input or ends us
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
