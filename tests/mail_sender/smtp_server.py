#!/usr/bin/python3
"""SMTP server on 127.0.0.1 for the mail sender's tests.

Started by a test; prints "<pid> <smtp port> <silent port>" once both listen, then serves until
it is terminated. Every message it takes is written into the folder given by --out:
  NNNN.eml     the message bytes as received (after the DATA dot-unstuffing)
  NNNN.peer    the client's address and port (one connection: one port)
  NNNN.env     the envelope: MAIL FROM on the first line, one RCPT TO a line after it
  NNNN.txt     the message as a standard mail parser reads it (UTF-8): decoded sender name and
               address, decoded subject, To, Cc, Reply-To, content type, an empty line, the body
A recipient whose local part starts with "refuse" is refused with 550; a message to a recipient
whose local part starts with "stall" gets no answer to its data. The silent port accepts
connections and never says anything (a server that stalls before its greeting).
"""
import argparse
import asyncio
import email
import email.policy
import os
import signal
import sys

from aiosmtpd.smtp import SMTP


def local_part(address):
    return address.split("@", 1)[0].strip("<>").lower()


class Handler:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if local_part(address).startswith("refuse"):
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(local_part(a).startswith("stall") for a in envelope.rcpt_tos):
            await asyncio.sleep(3600)
        self.count += 1
        base = os.path.join(self.out, "%04d" % self.count)
        content = envelope.original_content or envelope.content
        with open(base + ".env.tmp", "w") as f:
            f.write(envelope.mail_from + "\n")
            for a in envelope.rcpt_tos:
                f.write(a + "\n")
        with open(base + ".eml", "wb") as f:
            f.write(content)
        with open(base + ".peer", "w") as f:
            f.write("%s:%d\n" % tuple(session.peer[:2]))
        msg = email.message_from_bytes(content, policy=email.policy.default)
        sender = msg["From"]
        name = sender.addresses[0].display_name if sender and sender.addresses else ""
        addr = sender.addresses[0].addr_spec if sender and sender.addresses else ""
        lines = [
            "FromName: " + name,
            "FromAddr: " + addr,
            "Subject: " + str(msg["Subject"] or ""),
            "To: " + str(msg["To"] or ""),
            "Cc: " + str(msg["Cc"] or ""),
            "Reply-To: " + str(msg["Reply-To"] or ""),
            "Content-Type: " + msg.get_content_type() + "; charset=" + str(msg.get_content_charset()),
            "",
        ]
        with open(base + ".txt", "w", encoding="utf-8", newline="") as f:
            f.write("\n".join(lines) + "\n" + msg.get_content())
        os.rename(base + ".env.tmp", base + ".env")
        return "250 Message accepted"


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    handler = Handler(args.out)
    loop = asyncio.get_running_loop()
    smtp = await loop.create_server(lambda: SMTP(handler, hostname="localhost"), "127.0.0.1", 0)

    async def silent(reader, writer):
        await asyncio.sleep(3600)

    quiet = await asyncio.start_server(silent, "127.0.0.1", 0)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    print(os.getpid(), smtp.sockets[0].getsockname()[1], quiet.sockets[0].getsockname()[1],
          flush=True)
    # A test that dies leaves no server behind for long: the server ends after ten minutes.
    try:
        await asyncio.wait_for(stop.wait(), 600)
    except asyncio.TimeoutError:
        pass


if __name__ == "__main__":
    asyncio.run(main())
