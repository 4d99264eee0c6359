#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Local SMTP server for the mail tests (Debian's python3-aiosmtpd).

Listens on a free loopback port, offers STARTTLS and by default requires it,
and requires AUTH with one user and password. Every accepted message is
written to OUT/NNN.json (envelope, headers, body, attachments in hex). Prints
"READY <port>" once it accepts connections; SIGTERM stops it.
"""
import argparse
import email
import email.policy
import json
import os
import signal
import socket
import ssl
import sys
import time
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Handler:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content or envelope.content,
                                       policy=email.policy.default)
        body = msg.get_body(preferencelist=("plain",))
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "login": session.auth_data.login.decode() if session.auth_data else None,
            "tls": session.ssl is not None,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "body": body.get_content() if body is not None else None,
            "attachments": [
                {"filename": part.get_filename(), "hex": part.get_payload(decode=True).hex()}
                for part in msg.iter_attachments()
            ],
        }
        self.count += 1
        path = os.path.join(self.out, "%03d.json" % self.count)
        with open(path + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 OK"


def make_authenticator(user, password):
    def authenticator(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user
                and auth_data.password.decode() == password):
            return AuthResult(success=True, auth_data=auth_data)
        # handled=False lets the server send its own 535 instead of hanging the client.
        return AuthResult(success=False, handled=False)
    return authenticator


def main():
    # aiosmtpd itself still sets the deprecated login_data on every AUTH.
    warnings.filterwarnings("ignore", message="Session.login_data is deprecated")
    warnings.filterwarnings("ignore", message="Requiring AUTH while not requiring TLS")
    p = argparse.ArgumentParser()
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--no-starttls", action="store_true", help="offer no TLS at all")
    args = p.parse_args()

    kwargs = dict(auth_required=True, authenticator=make_authenticator(args.user, args.password))
    if args.no_starttls:
        kwargs["auth_require_tls"] = False
    else:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)
        kwargs.update(tls_context=tls, require_starttls=True)

    controller = None
    for _ in range(20):
        port = free_port()
        try:
            controller = Controller(Handler(args.out), hostname="127.0.0.1", port=port, **kwargs)
            controller.start()
            break
        except Exception:  # the port was taken meanwhile
            controller = None
            time.sleep(0.05)
    if controller is None:
        print("FAILED no free port", flush=True)
        return 1

    def stop(signum, frame):
        raise SystemExit(0)
    signal.signal(signal.SIGTERM, stop)
    print("READY %d" % port, flush=True)
    try:
        while True:
            signal.pause()
    finally:
        controller.stop()


if __name__ == "__main__":
    sys.exit(main())
