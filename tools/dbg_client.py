#!/usr/bin/python3
"""A script debugger client for tests: speaks the debugger's wire protocol.

Frames: an unsigned 16-bit little-endian payload length, then the payload.
The first payload byte is the packet type:
  1 login   -> 1, user (64 bytes, zero padded), password (64 bytes)
  1 reply   <- 1, status (0 logged in, 2 refused)
  2 list    -> 2
  2 reply   <- 2, count, count x (u32 id, name 128 bytes, user 64 bytes)
  3 attach  -> 3, u32 environment id
  3 reply   <- 3, status (0 attached, 2 no such environment, 3 taken)
  0 call    <> 0, name, 0, tagged values
Tagged values: 'i' i32 | 'u' u32 | 'f' f32 | 's' u16 length, bytes, 0 |
'n' nil | 't' key/value pairs closed by 'n'. All little-endian.

The steps come as a JSON list on standard input; each step is a list whose
first item names it. What the client sees is printed, one event per line:

  ["login", user, password]       -> "login <status>"
  ["list"]                        -> "list <count> <payload size>",
                                     then "env <id> <name> <user>" per record
  ["attach", id]                  -> "attach <status>"
  ["call", name, [tag, value]...] sends a remote call (tags i u f s n)
  ["wait", name]                  prints remote calls ("rpc <name> <args>")
                                  until one called <name> arrived
  ["frame", hex]                  sends one frame with that payload
  ["frame_bytewise", hex]         the same, one byte per segment
  ["frames_together", hex, ...]   several frames in one segment
  ["big_frame", size]             a frame of <size> payload bytes (type 0)
  ["login_packet", size]          a login packet of <size> bytes (byte 1,
                                  then user "u" and password "p" and padding)
  ["expect_closed"]               -> "closed" when the peer closes the
                                     connection before the step time-out,
                                     else "open"; frames that arrive are
                                     printed
  ["quiet", ms]                   prints what arrives within <ms>, then
                                  "quiet"
  ["sleep", ms]
  ["close"]                       closes the connection

Texts are printed with "\\", "\\n", "\\t" and "\\xNN" escapes. A step that
runs out of time prints "timeout" and the client exits with code 3; the whole
run is limited by --timeout (exit code 4).
"""

import argparse
import json
import select
import signal
import socket
import struct
import sys
import time


class Closed(Exception):
    pass


class StepTimeout(Exception):
    pass


def escape(data):
    out = []
    for b in data:
        c = chr(b)
        if c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append("\\x%02x" % b)
    return "".join(out)


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def encode_value(tag, value=None):
    if tag == "i":
        return b"i" + struct.pack("<i", int(value))
    if tag == "u":
        return b"u" + struct.pack("<I", int(value))
    if tag == "f":
        return b"f" + struct.pack("<f", float(value))
    if tag == "s":
        data = value.encode("utf-8") if isinstance(value, str) else bytes(value)
        return b"s" + struct.pack("<H", len(data)) + data + b"\0"
    if tag == "n":
        return b"n"
    raise ValueError("unknown tag %r" % tag)


def decode_values(data):
    """Returns the printable form of a run of tagged values."""
    items = []
    pos = 0

    def one(pos, depth):
        if pos >= len(data):
            raise ValueError("truncated")
        tag = chr(data[pos])
        if tag in "iuf":
            if pos + 5 > len(data):
                raise ValueError("truncated number")
            fmt = {"i": "<i", "u": "<I", "f": "<f"}[tag]
            (v,) = struct.unpack(fmt, data[pos + 1:pos + 5])
            return "%s:%s" % (tag, v), pos + 5
        if tag == "s":
            if pos + 3 > len(data):
                raise ValueError("truncated string")
            (n,) = struct.unpack("<H", data[pos + 1:pos + 3])
            if pos + 3 + n + 1 > len(data):
                raise ValueError("truncated string")
            return "s:" + escape(data[pos + 3:pos + 3 + n]), pos + 4 + n
        if tag == "n":
            return "n", pos + 1
        if tag == "t":
            if depth > 32:
                raise ValueError("too deep")
            pairs = []
            pos += 1
            while True:
                if pos >= len(data):
                    raise ValueError("open table")
                if data[pos] == ord("n"):
                    return "t{" + ",".join(pairs) + "}", pos + 1
                k, pos = one(pos, depth + 1)
                v, pos = one(pos, depth + 1)
                pairs.append(k + "=" + v)
        raise ValueError("unknown tag %r" % tag)

    while pos < len(data):
        text, pos = one(pos, 0)
        items.append(text)
    return items


class Client:
    def __init__(self, host, port, step_timeout):
        self.sock = socket.create_connection((host, port), timeout=step_timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buf = b""
        self.step_timeout = step_timeout
        self.closed = False

    # -- sending
    def send_frame(self, payload):
        self.sock.sendall(struct.pack("<H", len(payload)) + payload)

    def send_bytewise(self, payload):
        data = struct.pack("<H", len(payload)) + payload
        for i in range(len(data)):
            self.sock.sendall(data[i:i + 1])
            time.sleep(0.003)

    # -- receiving
    def _fill(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise StepTimeout()
        ready, _, _ = select.select([self.sock], [], [], left)
        if not ready:
            raise StepTimeout()
        try:
            data = self.sock.recv(65536)
        except (ConnectionResetError, BrokenPipeError):
            data = b""
        if not data:
            self.closed = True
            raise Closed()
        self.buf += data

    def read_frame(self, deadline):
        while len(self.buf) < 2:
            self._fill(deadline)
        (n,) = struct.unpack("<H", self.buf[:2])
        while len(self.buf) < 2 + n:
            self._fill(deadline)
        payload = self.buf[2:2 + n]
        self.buf = self.buf[2 + n:]
        return payload

    def deadline(self):
        return time.monotonic() + self.step_timeout


def print_packet(payload):
    """Prints one packet from the program; returns (type, name or None)."""
    if not payload:
        say("empty")
        return None, None
    kind = payload[0]
    if kind == 0:
        end = payload.find(b"\0", 1)
        if end < 0:
            say("bad-call " + escape(payload))
            return 0, None
        name = payload[1:end].decode("latin-1")
        try:
            args = decode_values(payload[end + 1:])
        except ValueError as e:
            say("rpc %s bad-args %s" % (name, e))
            return 0, name
        say(" ".join(["rpc", name] + args))
        return 0, name
    if kind in (1, 3) and len(payload) == 2:
        say("%s %d" % ("login" if kind == 1 else "attach", payload[1]))
        return kind, None
    if kind == 2 and len(payload) >= 2:
        count = payload[1]
        say("list %d %d" % (count, len(payload)))
        for i in range(count):
            rec = payload[2 + 196 * i:2 + 196 * (i + 1)]
            if len(rec) < 196:
                say("short-record")
                break
            (env_id,) = struct.unpack("<I", rec[:4])
            name = rec[4:132].split(b"\0", 1)[0]
            user = rec[132:196].split(b"\0", 1)[0]
            say("env %d %s %s" % (env_id, escape(name), escape(user)))
        return 2, None
    say("packet " + escape(payload))
    return kind, None


def wait_reply(client, kind):
    deadline = client.deadline()
    while True:
        got, _ = print_packet(client.read_frame(deadline))
        if got == kind:
            return


def login_packet(user, password):
    def field(text):
        data = text.encode("utf-8")[:64]
        return data + b"\0" * (64 - len(data))
    return b"\x01" + field(user) + field(password)


def run(client, steps):
    for step in steps:
        op = step[0]
        if op == "login":
            client.send_frame(login_packet(step[1], step[2]))
            wait_reply(client, 1)
        elif op == "login_packet":
            size = int(step[1])
            packet = (b"\x01u" + b"\0" * 63 + b"p").ljust(size, b"\0")[:size]
            client.send_frame(packet)
        elif op == "list":
            client.send_frame(b"\x02")
            wait_reply(client, 2)
        elif op == "attach":
            client.send_frame(b"\x03" + struct.pack("<I", int(step[1]) & 0xFFFFFFFF))
            wait_reply(client, 3)
        elif op == "call":
            payload = b"\0" + step[1].encode("latin-1") + b"\0"
            for arg in step[2:]:
                payload += encode_value(*arg)
            client.send_frame(payload)
        elif op == "wait":
            deadline = client.deadline()
            while True:
                _, name = print_packet(client.read_frame(deadline))
                if name == step[1]:
                    break
        elif op == "frame":
            client.send_frame(bytes.fromhex(step[1]))
        elif op == "frame_bytewise":
            client.send_bytewise(bytes.fromhex(step[1]))
        elif op == "frames_together":
            data = b"".join(struct.pack("<H", len(p)) + p
                            for p in (bytes.fromhex(h) for h in step[1:]))
            client.sock.sendall(data)
        elif op == "big_frame":
            size = int(step[1])
            payload = b"\0" + b"x" * (size - 1)
            try:
                client.send_frame(payload)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif op == "expect_closed":
            deadline = client.deadline()
            try:
                while True:
                    print_packet(client.read_frame(deadline))
            except Closed:
                say("closed")
            except StepTimeout:
                say("open")
        elif op == "quiet":
            deadline = time.monotonic() + int(step[1]) / 1000.0
            try:
                while True:
                    print_packet(client.read_frame(deadline))
            except StepTimeout:
                pass
            say("quiet")
        elif op == "sleep":
            time.sleep(int(step[1]) / 1000.0)
        elif op == "close":
            client.sock.close()
            say("bye")
            return
        else:
            raise ValueError("unknown step %r" % op)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--timeout", type=float, default=20.0,
                        help="limit of the whole run in seconds")
    parser.add_argument("--step-timeout", type=float, default=5.0,
                        help="limit of one waiting step in seconds")
    args = parser.parse_args()

    def on_alarm(signum, frame):
        say("alarm")
        sys.stdout.flush()
        sys.exit(4)

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(max(1, int(args.timeout)))

    steps = json.loads(sys.stdin.read() or "[]")
    client = Client(args.host, args.port, args.step_timeout)
    try:
        run(client, steps)
    except StepTimeout:
        say("timeout")
        return 3
    except Closed:
        say("closed")
        return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
