#!/usr/bin/python3
"""Wire codec of the game protocol, for the test peers.

Written from the protocol's description, not from the client's code, so a
test that passes both sides catches faults on either.

Frames: a 32-bit little-endian body length, then the body (at most 8,192
bytes). Byte 0 of a body is a message id; the two directions have separate
id spaces.

Tagged values (named requests, server calls), little-endian:
  'i' int32 | 'u' uint32 | 'f' float32            5 bytes
  's' uint16 length L, L bytes, one NUL             L + 4 bytes
  't' key/value pairs of tagged values, then 'n'
  'n' nil (also the end of a table)                 1 byte
In Python a value is a tuple: ('i', int), ('u', int), ('f', float),
('s', bytes), ('n',), ('t', [(key, value), ...]).

Client to server: id 0 named request (name NUL-padded to 32 bytes, then the
tagged arguments), id 1 ping (32-bit millisecond stamp).
Server to client: id 0 bundle (byte 1 compressed flag, then a run of
16-bit-length-prefixed messages, LZO1X when compressed), id 1 ping reply,
id 2 server call (name length, name, NUL, tagged arguments).

Later modules add their messages with register_client_message and
register_server_message; describe_client_message then names them.

Command line (one case per line on standard input, one answer per line):
  decode-values    hex of tagged values  -> "ok NOTATION" | "bad REASON"
                   ("ok" only when re-encoding gives the same bytes)
  decode-request   hex of a request body -> "ok NAME NOTATION" | "bad REASON"
  encode-values    JSON list of values   -> hex (JSON form: see value_from_json)
"""
import json
import math
import struct
import sys

MAX_MESSAGE = 8192
REQUEST_NAME_BYTES = 32
# As the client: a table level takes at least three bytes, so no message of
# MAX_MESSAGE bytes nests this deep.
MAX_TABLE_DEPTH = 4096
# Decoding and printing walk the levels by recursion.
sys.setrecursionlimit(max(sys.getrecursionlimit(), 4 * MAX_TABLE_DEPTH + 1000))

# Client -> server ids.
C2S_REQUEST = 0
C2S_PING = 1
# Server -> client ids.
S2C_BUNDLE = 0
S2C_PING_REPLY = 1
S2C_CALL = 2


class WireError(Exception):
    """Bytes that do not follow the protocol."""


# ---------------------------------------------------------------- frames

def frame(body: bytes) -> bytes:
    return struct.pack("<I", len(body)) + body


class FrameReader:
    """Splits a byte stream into frame bodies."""

    def __init__(self, max_body: int = MAX_MESSAGE):
        self.max_body = max_body
        self.buffer = bytearray()

    def feed(self, data: bytes) -> list:
        self.buffer += data
        bodies = []
        while len(self.buffer) >= 4:
            (n,) = struct.unpack_from("<I", self.buffer, 0)
            if n > self.max_body:
                raise WireError(f"frame length {n} above {self.max_body}")
            if len(self.buffer) < 4 + n:
                break
            bodies.append(bytes(self.buffer[4:4 + n]))
            del self.buffer[:4 + n]
        return bodies


# ---------------------------------------------------------------- tagged values

def encode_value(v) -> bytes:
    tag = v[0]
    if tag == "i":
        return b"i" + struct.pack("<i", v[1])
    if tag == "u":
        return b"u" + struct.pack("<I", v[1])
    if tag == "f":
        return b"f" + struct.pack("<f", v[1])
    if tag == "s":
        text = v[1]
        if len(text) > 0xFFFF:
            raise WireError("string longer than 65,535 bytes")
        return b"s" + struct.pack("<H", len(text)) + text + b"\0"
    if tag == "n":
        return b"n"
    if tag == "t":
        out = b"t"
        for key, value in v[1]:
            out += encode_value(key) + encode_value(value)
        return out + b"n"
    raise WireError(f"unknown value kind {tag!r}")


def encode_values(values) -> bytes:
    return b"".join(encode_value(v) for v in values)


def decode_value(buf: bytes, pos: int = 0, depth: int = 0):
    """One value at pos; returns (value, next position)."""
    if pos >= len(buf):
        raise WireError("value missing")
    tag = chr(buf[pos])
    if tag in "iuf":
        if pos + 5 > len(buf):
            raise WireError(f"'{tag}' cut short")
        fmt = {"i": "<i", "u": "<I", "f": "<f"}[tag]
        return (tag, struct.unpack_from(fmt, buf, pos + 1)[0]), pos + 5
    if tag == "n":
        return ("n",), pos + 1
    if tag == "s":
        if pos + 3 > len(buf):
            raise WireError("'s' length cut short")
        (n,) = struct.unpack_from("<H", buf, pos + 1)
        if pos + 3 + n + 1 > len(buf):
            raise WireError("'s' text cut short")
        if buf[pos + 3 + n] != 0:
            raise WireError("'s' text not followed by NUL")
        return ("s", bytes(buf[pos + 3:pos + 3 + n])), pos + 4 + n
    if tag == "t":
        if depth >= MAX_TABLE_DEPTH:
            raise WireError("tables nested too deep")
        pairs = []
        pos += 1
        while True:
            key, pos = decode_value(buf, pos, depth + 1)
            if key == ("n",):
                return ("t", pairs), pos
            value, pos = decode_value(buf, pos, depth + 1)
            pairs.append((key, value))
    raise WireError(f"unknown tag 0x{buf[pos]:02x}")


def decode_values(buf: bytes) -> list:
    values, pos = [], 0
    while pos < len(buf):
        v, pos = decode_value(buf, pos)
        values.append(v)
    return values


def format_value(v) -> str:
    """Compact notation: u3 i-2 f2.5 fnan s"hi" n t{s"a":u5,u1:n}."""
    tag = v[0]
    if tag in "iu":
        return f"{tag}{v[1]}"
    if tag == "f":
        x = v[1]
        if math.isnan(x):
            return "fnan"
        if math.isinf(x):
            return "finf" if x > 0 else "f-inf"
        return f"f{x!r}"
    if tag == "s":
        return "s" + json.dumps(v[1].decode("latin-1"))
    if tag == "n":
        return "n"
    return "t{" + ",".join(format_value(k) + ":" + format_value(x) for k, x in v[1]) + "}"


def format_values(values) -> str:
    return " ".join(format_value(v) for v in values)


def value_from_json(obj):
    """JSON form for scripts: {"i": n}, {"u": n}, {"f": x}, {"s": "text"},
    null (nil), {"t": [[key, value], ...]}; a bare string is {"s": ...}."""
    if obj is None:
        return ("n",)
    if isinstance(obj, str):
        return ("s", obj.encode("latin-1"))
    if isinstance(obj, dict) and len(obj) == 1:
        (tag, x), = obj.items()
        if tag in ("i", "u"):
            return (tag, int(x))
        if tag == "f":
            return ("f", float(x))
        if tag == "s":
            return ("s", x.encode("latin-1"))
        if tag == "t":
            return ("t", [(value_from_json(k), value_from_json(v)) for k, v in x])
    raise WireError(f"not a value: {obj!r}")


# ---------------------------------------------------------------- named requests

def encode_request(name: str, args) -> bytes:
    raw = name.encode("latin-1")
    if len(raw) >= REQUEST_NAME_BYTES:
        raise WireError("request name of 32 characters or more")
    return bytes([C2S_REQUEST]) + raw.ljust(REQUEST_NAME_BYTES, b"\0") + encode_values(args)


def decode_request(body: bytes):
    """(name, values) of a named request body."""
    if len(body) < 1 + REQUEST_NAME_BYTES or body[0] != C2S_REQUEST:
        raise WireError("not a named request")
    field = body[1:1 + REQUEST_NAME_BYTES]
    if field[-1] != 0:
        raise WireError("request name not NUL-terminated")
    name = field.split(b"\0", 1)[0]
    if any(field[len(name):]):
        raise WireError("request name not NUL-padded")
    return name.decode("latin-1"), decode_values(body[1 + REQUEST_NAME_BYTES:])


# ---------------------------------------------------------------- ping

def ping(ms: int) -> bytes:
    return bytes([C2S_PING]) + struct.pack("<I", ms & 0xFFFFFFFF)


def ping_reply(ms: int) -> bytes:
    return bytes([S2C_PING_REPLY]) + struct.pack("<I", ms & 0xFFFFFFFF)


def decode_ping(body: bytes) -> int:
    if len(body) != 5 or body[0] != 1:
        raise WireError("not a ping")
    return struct.unpack_from("<I", body, 1)[0]


# ---------------------------------------------------------------- bundles

def bundle_content(messages) -> bytes:
    out = b""
    for m in messages:
        if len(m) > 0xFFFF:
            raise WireError("bundled message longer than 65,535 bytes")
        out += struct.pack("<H", len(m)) + m
    return out


def bundle(messages, compressed: bool = False) -> bytes:
    content = bundle_content(messages)
    if compressed:
        import lzo  # Debian's python3-lzo; only needed for compressed bundles
        content = lzo.compress(content, 1, False)
    return bytes([S2C_BUNDLE, 1 if compressed else 0]) + content


def decode_bundle(body: bytes, limit: int = MAX_MESSAGE) -> list:
    if len(body) < 2 or body[0] != S2C_BUNDLE:
        raise WireError("not a bundle")
    content = body[2:]
    if body[1]:
        import lzo
        try:
            content = lzo.decompress(content, False, limit)
        except lzo.error as e:
            raise WireError(f"bundle does not unpack: {e}")
    messages, pos = [], 0
    while pos < len(content):
        if pos + 2 > len(content):
            raise WireError("bundled length cut short")
        (m,) = struct.unpack_from("<H", content, pos)
        if pos + 2 + m > len(content):
            raise WireError("bundled message cut short")
        messages.append(content[pos + 2:pos + 2 + m])
        pos += 2 + m
    return messages


# ---------------------------------------------------------------- server calls

def server_call(name: str, args) -> bytes:
    raw = name.encode("latin-1")
    if len(raw) > 255:
        raise WireError("call name longer than 255 bytes")
    return bytes([S2C_CALL, len(raw)]) + raw + b"\0" + encode_values(args)


def decode_server_call(body: bytes):
    if len(body) < 3 or body[0] != S2C_CALL:
        raise WireError("not a server call")
    n = body[1]
    if 2 + n + 1 > len(body) or body[2 + n] != 0:
        raise WireError("call name cut short")
    return body[2:2 + n].decode("latin-1"), decode_values(body[3 + n:])


# ---------------------------------------------------------------- message registry

# id -> (name, describe(body) -> str); later modules add theirs.
_client_messages = {}
_server_messages = {}


def register_client_message(msg_id: int, name: str, describe=None):
    _client_messages[msg_id] = (name, describe)


def register_server_message(msg_id: int, name: str, describe=None):
    _server_messages[msg_id] = (name, describe)


def _describe_request(body):
    name, values = decode_request(body)
    return (name + " " + format_values(values)).rstrip()


register_client_message(C2S_REQUEST, "request", _describe_request)
register_client_message(C2S_PING, "ping", lambda body: str(decode_ping(body)))


def describe_client_message(body: bytes) -> str:
    """One line for a message from the client: "request Name u3", "ping 123",
    a registered module message, or "id N HEX"."""
    if not body:
        return "empty"
    entry = _client_messages.get(body[0])
    if entry is None:
        return f"id {body[0]} {body[1:].hex()}"
    name, describe = entry
    try:
        return f"{name} {describe(body)}".rstrip() if describe else f"{name} {body[1:].hex()}".rstrip()
    except WireError as e:
        return f"{name} bad {e}"


# ---------------------------------------------------------------- command line

def _cmd_decode_values(line: str) -> str:
    data = bytes.fromhex(line)
    try:
        values = decode_values(data)
    except WireError as e:
        return f"bad {e}"
    if encode_values(values) != data:
        return "bad re-encoding differs"
    return ("ok " + format_values(values)).rstrip()


def _cmd_decode_request(line: str) -> str:
    data = bytes.fromhex(line)
    try:
        name, values = decode_request(data)
    except WireError as e:
        return f"bad {e}"
    if encode_request(name, values) != data:
        return "bad re-encoding differs"
    return (f"ok {name} " + format_values(values)).rstrip()


def _cmd_encode_values(line: str) -> str:
    return encode_values([value_from_json(v) for v in json.loads(line)]).hex()


def main() -> int:
    commands = {
        "decode-values": _cmd_decode_values,
        "decode-request": _cmd_decode_request,
        "encode-values": _cmd_encode_values,
    }
    if len(sys.argv) != 2 or sys.argv[1] not in commands:
        print("usage: game_wire.py " + "|".join(commands) + " < cases", file=sys.stderr)
        return 2
    run = commands[sys.argv[1]]
    for line in sys.stdin.read().splitlines():
        print(run(line.strip()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
