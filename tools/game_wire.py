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

Client message 2 is the login request (sub 0) and the role requests (subs
1 to 5); server message 3 the login reply (role list, result, queue
position), 4 to 24 the player messages (11 the map entry) and 139 the map
message (markers on the large map). Builders for them take plain
values; server_message_from_json takes the scripted server's JSON form.
Later modules add their messages with register_client_message and
register_server_message; describe_client_message then names them, and
recordable_hex leaves out what a message must never have written down
(the password, the machine fingerprint and hardware address).

Command line (one case per line on standard input, one answer per line):
  decode-values    hex of tagged values  -> "ok NOTATION" | "bad REASON"
                   ("ok" only when re-encoding gives the same bytes)
  decode-request   hex of a request body -> "ok NAME NOTATION" | "bad REASON"
  encode-values    JSON list of values   -> hex (JSON form: see value_from_json)
  encode-server    JSON message          -> hex | "bad REASON" (server_message_from_json)
  describe-client  hex of a client body  -> "RECORDABLE-HEX | DESCRIPTION"
  describe-server  hex of a server body  -> DESCRIPTION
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

def u32(value) -> int:
    """A 32-bit field given signed or unsigned, as its unsigned value."""
    if not -(1 << 31) <= value < (1 << 32):
        raise WireError(f"{value} does not fit 32 bits")
    return value & 0xFFFFFFFF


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


# ---------------------------------------------------------------- module messages

def built_message_from_json(desc, kind: str, builders: dict) -> bytes:
    """A module's server message in the JSON form {KIND: {"msg": ID, ...}}:
    the builder of ID called with the other fields by name; "cut": N keeps
    the first N bytes, "extra": N appends N zero bytes (what a faulty server
    would send)."""
    if not isinstance(desc, dict) or len(desc) != 1 or kind not in desc:
        raise WireError(f"not a {kind} message: {desc!r}")
    fields = dict(desc[kind])
    msg = fields.pop("msg", None)
    if msg not in builders:
        raise WireError(f"message {msg!r} is not a {kind} message")
    cut = fields.pop("cut", None)
    extra = fields.pop("extra", 0)
    try:
        body = builders[msg](**fields)
    except (TypeError, struct.error) as e:
        raise WireError(f"message {msg}: {e}")
    body += bytes(extra)
    return body[:cut] if cut is not None else body


def lines_main(argv, doc: str, selftest, verb: str, answer, errors=(ValueError, TypeError)) -> int:
    """The command line of a peer that answers line by line: "--selftest"
    runs `selftest`; `verb` turns each line of standard input (a JSON value)
    into the text `answer` makes of it, or "bad REASON" when it raises one
    of `errors`."""
    if argv == ["--selftest"]:
        return selftest()
    if argv != [verb]:
        sys.stderr.write(doc)
        return 2
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            print(answer(json.loads(line)))
        except errors as e:
            print(f"bad {e}")
    return 0


def assert_rejected(decode, messages) -> None:
    """A codec's self-test: `decode` raises WireError for each message."""
    for body in messages:
        try:
            decode(body)
        except WireError:
            continue
        raise AssertionError(f"accepted {body.hex()}")


def encode_main(argv, doc: str, selftest, message_from_json) -> int:
    """The command line of a module codec that only encodes: "encode" turns
    each message in the module's JSON form into its hex."""
    return lines_main(argv, doc, selftest, "encode", lambda m: message_from_json(m).hex(),
                      (WireError, ValueError, TypeError, struct.error))


def codec_main(argv, doc: str, selftest, message_from_json, request, decode, modes=None) -> int:
    """The command line of a module codec that also speaks the client's
    side: "--selftest" runs `selftest`; "encode" turns each line of standard
    input into hex, a line {"request": NAME, FIELD: VALUE, ...} through
    `request`(NAME, fields) and any other line through `message_from_json`;
    "decode" turns each line of hex into the JSON of `decode`(bytes). A codec
    without requests passes `request` None; `modes` maps further command
    names to functions from a line's JSON object (as keywords) to bytes. A
    line that does not encode or decode answers "bad REASON"."""
    modes = modes or {}
    if argv == ["--selftest"]:
        return selftest()
    if len(argv) != 1 or argv[0] not in ("encode", "decode", *modes):
        sys.stderr.write(doc)
        return 2
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            if argv[0] in modes:
                print(modes[argv[0]](**json.loads(line)).hex())
            elif argv == ["encode"]:
                desc = json.loads(line)
                if request is not None and isinstance(desc, dict) and "request" in desc:
                    fields = dict(desc)
                    print(request(fields.pop("request"), **fields).hex())
                else:
                    print(message_from_json(desc).hex())
            else:
                print(json.dumps(decode(bytes.fromhex(line))))
        except (WireError, ValueError, KeyError, TypeError, struct.error) as e:
            print(f"bad {e}")
    return 0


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


def _layout_arg(tag: str, value):
    """A request argument of tag "u", "i" (both taken modulo 2^32, "i" read
    back as signed) or "s" (a text)."""
    if tag == "s":
        return ("s", value.encode("latin-1") if isinstance(value, str) else bytes(value))
    v = u32(value)
    return (tag, v if tag == "u" or v < (1 << 31) else v - (1 << 32))


def encode_layout_request(name: str, layouts: dict, fields: dict, what: str) -> bytes:
    """A named request whose arguments are laid out as layouts[name], a list
    of (field, tag), from its fields by name (see _layout_arg). A request not
    in the layouts or a field too many is an error, a missing field a
    KeyError; `what` names the module in errors ("a task")."""
    layout = layouts.get(name)
    if layout is None:
        raise WireError(f"request {name!r} is not {what} request")
    fields = dict(fields)
    args = []
    for field, tag in layout:
        args.append(_layout_arg(tag, fields.pop(field)))
    if fields:
        raise WireError(f"{name} has no field {sorted(fields)[0]}")
    return encode_request(name, args)


def decode_layout_values(name: str, values, layout) -> dict:
    """{"request": name, field: value ...} of decoded request values laid
    out as `layout`; another count or tag is an error."""
    if len(values) != len(layout):
        raise WireError(f"{name} takes {len(layout)} arguments, not {len(values)}")
    out = {"request": name}
    for (field, tag), value in zip(layout, values):
        if value[0] != tag:
            raise WireError(f"{name} {field} tagged {value[0]!r}, not {tag!r}")
        out[field] = value[1].decode("latin-1") if tag == "s" else value[1]
    return out


def decode_layout_request(body: bytes, layouts: dict, what: str) -> dict:
    """The fields of a named request laid out as in `layouts`; a request not
    in them is an error."""
    name, values = decode_request(body)
    if name not in layouts:
        raise WireError(f"request {name!r} is not {what} request")
    return decode_layout_values(name, values, layouts[name])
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

# id -> (name, describe(body) -> str, hidden(body) -> [(start, end), ...]);
# later modules add theirs. `hidden` names the byte ranges that must never
# be written to a record (secrets, machine facts).
_client_messages = {}
_server_messages = {}


def register_client_message(msg_id: int, name: str, describe=None, hidden=None):
    _client_messages[msg_id] = (name, describe, hidden)


def register_server_message(msg_id: int, name: str, describe=None):
    _server_messages[msg_id] = (name, describe, None)


def _describe_request(body):
    name, values = decode_request(body)
    return (name + " " + format_values(values)).rstrip()


register_client_message(C2S_REQUEST, "request", _describe_request)
register_client_message(C2S_PING, "ping", lambda body: str(decode_ping(body)))


def _describe(table, body: bytes) -> str:
    if not body:
        return "empty"
    entry = table.get(body[0])
    if entry is None:
        return f"id {body[0]} {body[1:].hex()}"
    name, describe, _ = entry
    try:
        return f"{name} {describe(body)}".rstrip() if describe else f"{name} {body[1:].hex()}".rstrip()
    except WireError as e:
        return f"{name} bad {e}"


def describe_client_message(body: bytes) -> str:
    """One line for a message from the client: "request Name u3", "ping 123",
    a registered module message, or "id N HEX"."""
    return _describe(_client_messages, body)


def describe_server_message(body: bytes) -> str:
    """One line for a message to the client, in the same forms."""
    return _describe(_server_messages, body)


def recordable_hex(body: bytes) -> str:
    """The hex of a client message for a record, each hidden range replaced
    by "[hidden START-END]" (END exclusive)."""
    entry = _client_messages.get(body[0]) if body else None
    ranges = sorted(entry[2](body)) if entry and entry[2] else []
    out, pos = [], 0
    for start, end in ranges:
        if start >= len(body):
            break
        end = min(end, len(body))
        out.append(body[pos:start].hex() + f"[hidden {start}-{end}]")
        pos = end
    out.append(body[pos:].hex())
    return "".join(out)


# ---------------------------------------------------------------- login and player messages

# Client -> server: message 2 carries the login request (sub 0, 482 bytes)
# and the role requests of the role screen (subs 1 to 5).
C2S_LOGIN = 2
LOGIN_REQUEST_BYTES = 482
LOGIN_PROTOCOL_VERSION = 519
ROLE_REQUEST_BYTES = {1: 24, 2: 275, 3: 19, 4: 3, 5: 36}
ROLE_REQUEST_NAMES = {1: "create-role", 2: "delete-role", 3: "select-role", 4: "role-page",
                      5: "rename-role"}
# Bytes of the login request that are secret or identify the machine: the
# password block (38-293), the fingerprint (310-342) and the hardware
# address (343-348). They never go into a record; see redact_client_message.
LOGIN_SECRET_RANGES = ((38, 294), (310, 349))
# The delete-role request carries the password in the clear (19-274).
DELETE_SECRET_RANGES = ((19, 275),)

# Server -> client: message 3 is the login reply, 4 to 24 the player messages.
S2C_LOGIN = 3
ROLE_RECORD_BYTES = 65
NO_DESTROY = 0xFFFFFFFF
ENTER_GAME_BYTES = 109
BASE_DATA_BYTES = 66
SWITCH_SERVER_BYTES = 74


def text_field(text, size: int) -> bytes:
    """A NUL-terminated text cut to fit `size` bytes, NUL-padded."""
    raw = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    return raw[:size - 1].ljust(size, b"\0")


def padded_text(text, size: int) -> bytes:
    """A text cut to `size` bytes and NUL-padded, without a forced NUL: a
    text of `size` characters fills the field."""
    raw = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    return raw[:size].ljust(size, b"\0")


def raw_field(data, size: int) -> bytes:
    """Bytes as given (hex text or bytes), cut or zero-padded to `size`."""
    raw = bytes.fromhex(data) if isinstance(data, str) else bytes(data or b"")
    return raw[:size].ljust(size, b"\0")


def field_text(field: bytes) -> str:
    return field.split(b"\0", 1)[0].decode("latin-1")


def role_record(name="", prof=0, level=1, face=0, sex=0, forbid_chat=0, freeze=0, rename=0,
                map_id=0, destroy_seconds=NO_DESTROY, figure=(), color=0, element=255, key=0,
                state=0, unread=0) -> bytes:
    """One 65-byte role record of the role list. The name field is 17 bytes;
    a name given as bytes of 17 or more is written as it is (no NUL), so a
    test can send a name without its terminator."""
    if isinstance(name, (bytes, bytearray)) and len(name) >= 17:
        name_field = bytes(name[:17])
    else:
        name_field = text_field(name, 17)
    flags = (forbid_chat & 1) | (freeze & 1) << 1 | (sex & 1) << 2 | (rename & 0x1F) << 3
    figure_bytes = bytes(int(v) & 0xFF for v in list(figure)[:24]).ljust(24, b"\0")
    out = (name_field + bytes([flags, prof & 0xFF, level & 0xFF, face & 0xFF])
           + struct.pack("<I", unread & 0xFFFFFFFF) + struct.pack("<h", map_id)
           + struct.pack("<I", destroy_seconds & 0xFFFFFFFF) + figure_bytes
           + struct.pack("<I", color & 0xFFFFFFFF) + bytes([element & 0xFF])
           + struct.pack("<I", key & 0xFFFFFFFF) + bytes([state & 0xFF]))
    assert len(out) == ROLE_RECORD_BYTES
    return out


def role_list(roles=(), create=1, total=None, page=0, server_id=0, count=None) -> bytes:
    """Message 3 sub 0. `roles` are dicts of role_record's arguments; `count`
    overrides the record count byte (to claim more records than are sent)."""
    records = [role_record(**r) for r in roles]
    n = len(records) if count is None else count
    total = len(records) if total is None else total
    return (bytes([S2C_LOGIN, 0, create & 0xFF, total & 0xFF, page & 0xFF, n & 0xFF])
            + struct.pack("<I", server_id & 0xFFFFFFFF) + b"".join(records))


def login_result(code: int, param: int = 0, short: bool = False) -> bytes:
    """Message 3 sub 1: the code and its 32-bit parameter (only code 19 uses
    it). With `short` the message stops after the code."""
    out = bytes([S2C_LOGIN, 1, code & 0xFF])
    return out if short else out + struct.pack("<i", param)


def queue_position(position: int) -> bytes:
    return bytes([S2C_LOGIN, 2]) + struct.pack("<i", position)


def enter_game(role_id: int, name="", appearance=b"", text32="", flag=0, server_value=0) -> bytes:
    out = (bytes([4]) + struct.pack("<I", role_id & 0xFFFFFFFF) + raw_field(appearance, 50)
           + text_field(name, 17) + padded_text(text32, 32)
           + bytes([flag & 0xFF]) + struct.pack("<i", server_value))
    assert len(out) == ENTER_GAME_BYTES
    return out


# Base data (message 5): (name, offset, struct format), in byte order.
BASE_DATA_FIELDS = (
    ("base_value_a", 1, "<i"), ("exp", 5, "<Q"), ("fatigue", 13, "<i"), ("gm_flag", 17, "<B"),
    ("attr0", 18, "<B"), ("attr1", 19, "<H"), ("attr2", 21, "<i"), ("base_value_b", 29, "<i"),
    ("new_role_flag", 33, "<i"), ("money", 37, "<i"), ("store_money", 41, "<i"),
    ("bind_money", 45, "<i"), ("store_bind_money", 49, "<i"), ("attr5", 53, "<i"),
    ("attr6", 57, "<i"), ("mute_until", 62, "<i"),
)


def base_data(length: int = BASE_DATA_BYTES, **values) -> bytes:
    """Message 5; unnamed fields are 0. `length` cuts or pads the message."""
    known = {name for name, _, _ in BASE_DATA_FIELDS}
    unknown = set(values) - known
    if unknown:
        raise WireError(f"unknown base data fields {sorted(unknown)}")
    out = bytearray(max(length, BASE_DATA_BYTES))
    out[0] = 5
    for name, offset, fmt in BASE_DATA_FIELDS:
        struct.pack_into(fmt, out, offset, values.get(name, 0))
    return bytes(out[:length])


def exp_sync(exp: int) -> bytes:
    return bytes([6]) + struct.pack("<Q", exp & 0xFFFFFFFFFFFFFFFF)


def fatigue_sync(fatigue: int) -> bytes:
    return bytes([7]) + struct.pack("<i", fatigue)


def kicked(reason: int) -> bytes:
    return bytes([9, reason & 0xFF])


def switch_server(host: str, port: int, token="", role_selection=0) -> bytes:
    """Message 10. The 16-byte host field is written as given (cut to 16
    bytes, not forced to end in NUL), so a test can send a host of 16
    characters and see the client terminate it."""
    out = (bytes([10]) + padded_text(host, 16) + struct.pack("<H", port & 0xFFFF)
           + padded_text(token, 54) + bytes([role_selection & 0xFF]))
    assert len(out) == SWITCH_SERVER_BYTES
    return out


def map_timer(first: int, second: int) -> bytes:
    return bytes([12]) + struct.pack("<II", first & 0xFFFFFFFF, second & 0xFFFFFFFF)


def delayed_action(operation: int, value: int) -> bytes:
    return bytes([14, operation & 0xFF]) + struct.pack("<I", value & 0xFFFFFFFF) + b"\0"


def score_rank_percent(rank: int, percent: int) -> bytes:
    return bytes([15, rank & 0xFF, percent & 0xFF])


def score_percent(percent: int) -> bytes:
    return bytes([16, percent & 0xFF])


def attr_change(kind: int, value: int) -> bytes:
    return bytes([19, kind & 0xFF]) + struct.pack("<i", value)


def start_game() -> bytes:
    return bytes([24])


# Map entry (message 11): map id, line number, a reserved byte, x, y, z,
# the instance level, a reserved byte, the map's 256-byte owner text.
MAP_ENTER_BYTES = 278
MAP_OWNER_BYTES = 256


def map_enter(map_id: int, x=0, y=0, z=0, line=0, level=0, owner="") -> bytes:
    """Message 11. The owner field is written as given (cut to 256 bytes,
    not forced to end in NUL), so a test can fill it and see the client
    terminate it."""
    out = (bytes([11]) + struct.pack("<Hi", map_id & 0xFFFF, line) + b"\0"
           + struct.pack("<iii", x, y, z) + bytes([level & 0xFF]) + b"\0"
           + padded_text(owner, MAP_OWNER_BYTES))
    assert len(out) == MAP_ENTER_BYTES
    return out


# The map message (139): byte 1 the operation; 0 removes a marker from the
# large map, 1 places one (style id, map x and y). Other operations and
# shorter bodies are ignored by the client.
MAP_MESSAGE = 139
MARKER_REMOVE_BYTES = 6
MARKER_PLACE_BYTES = 18


def map_marker_remove(marker: int) -> bytes:
    return bytes([MAP_MESSAGE, 0]) + struct.pack("<I", marker & 0xFFFFFFFF)


def map_marker_place(marker: int, style: int, x: int, y: int) -> bytes:
    return (bytes([MAP_MESSAGE, 1]) + struct.pack("<II", marker & 0xFFFFFFFF, style & 0xFFFFFFFF)
            + struct.pack("<ii", x, y))


def map_message(op: int, marker=0, style=0, x=0, y=0) -> bytes:
    """Message 139 with any operation byte: 0 and 1 as above, any other one
    laid out like a placement (which the client ignores)."""
    if op == 0:
        return map_marker_remove(marker)
    body = map_marker_place(marker, style, x, y)
    return bytes([MAP_MESSAGE, op & 0xFF]) + body[2:]


# ---- reading what the client sends

def decode_login_request(body: bytes) -> dict:
    """The fields of a login request. The secret parts (password block,
    fingerprint, hardware address) are returned as bytes for the peer's own
    checks; describe_client_message never shows them."""
    if len(body) != LOGIN_REQUEST_BYTES or body[0] != C2S_LOGIN or body[1] != 0:
        raise WireError(f"login request of {len(body)} bytes (expected {LOGIN_REQUEST_BYTES})")
    return {
        "account": field_text(body[2:34]),
        "protocol": struct.unpack_from("<i", body, 34)[0],
        "password_block": bytes(body[38:294]),
        "versions": list(struct.unpack_from("<4i", body, 294)),
        "fingerprint": bytes(body[310:343]),
        "mac": bytes(body[343:349]),
        "start_mode": body[349],
        "login_type_flag": body[350],
        "extra_text1": field_text(body[351:384]),
        "extra_text2": field_text(body[384:390]),
        "extra_value": struct.unpack_from("<i", body, 390)[0],
        "extra_text3": field_text(body[394:427]),
        "extra_byte": body[427],
        "svr_ad": struct.unpack_from("<i", body, 428)[0],
        "switch_token": field_text(body[432:482]),
    }


def decode_role_request(body: bytes) -> dict:
    """The fields of a role request (subs 1 to 5); a delete request's
    password is returned for the peer's checks, never described."""
    if len(body) < 2 or body[0] != C2S_LOGIN or body[1] not in ROLE_REQUEST_BYTES:
        raise WireError("not a role request")
    sub = body[1]
    if len(body) != ROLE_REQUEST_BYTES[sub]:
        raise WireError(f"{ROLE_REQUEST_NAMES[sub]} of {len(body)} bytes "
                        f"(expected {ROLE_REQUEST_BYTES[sub]})")
    if sub == 1:
        return {"sub": 1, "prof": body[2], "sex": body[3], "hair_style": body[4],
                "hair_color": body[5], "face": body[6], "name": field_text(body[7:24])}
    if sub == 2:
        return {"sub": 2, "name": field_text(body[2:19]), "password": field_text(body[19:275])}
    if sub == 3:
        return {"sub": 3, "name": field_text(body[2:19])}
    if sub == 4:
        return {"sub": 4, "page": body[2]}
    return {"sub": 5, "name": field_text(body[2:19]), "new_name": field_text(body[19:36])}


def _describe_login_message(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("no sub-message")
    if body[1] == 0:
        f = decode_login_request(body)
        return (f"request account={json.dumps(f['account'])} protocol={f['protocol']} "
                f"version={'.'.join(str(v) for v in f['versions'])} start-mode={f['start_mode']} "
                f"switch-token={json.dumps(f['switch_token'])} password block present")
    f = decode_role_request(body)
    name = ROLE_REQUEST_NAMES[f["sub"]]
    if f["sub"] == 1:
        return (f"{name} prof={f['prof']} sex={f['sex']} hair={f['hair_style']} "
                f"color={f['hair_color']} face={f['face']} name={json.dumps(f['name'])}")
    if f["sub"] == 2:
        shown = "password present" if f["password"] else "no password"
        return f"{name} name={json.dumps(f['name'])} {shown}"
    if f["sub"] == 3:
        return f"{name} name={json.dumps(f['name'])}"
    if f["sub"] == 4:
        return f"{name} {f['page']}"
    return f"{name} name={json.dumps(f['name'])} new={json.dumps(f['new_name'])}"


def _hidden_login_bytes(body: bytes):
    """(start, end) byte ranges of a message 2 that must not be recorded."""
    if len(body) >= 2 and body[1] == 0:
        return LOGIN_SECRET_RANGES
    if len(body) >= 2 and body[1] == 2:
        return DELETE_SECRET_RANGES
    return ()


def _describe_login_reply(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("no sub-message")
    if body[1] == 0:
        if len(body) < 10:
            raise WireError("role list header cut short")
        n = body[5]
        names = []
        for i in range(n):
            rec = body[10 + i * ROLE_RECORD_BYTES:10 + (i + 1) * ROLE_RECORD_BYTES]
            if len(rec) < ROLE_RECORD_BYTES:
                names.append("(cut short)")
                break
            names.append(json.dumps(field_text(rec[:17])))
        return (f"role-list create={body[2]} total={body[3]} page={body[4]} count={n} "
                f"server={struct.unpack_from('<I', body, 6)[0]} " + " ".join(names)).rstrip()
    if body[1] == 1:
        if len(body) < 3:
            raise WireError("result cut short")
        param = f" param={struct.unpack_from('<i', body, 3)[0]}" if len(body) >= 7 else ""
        return f"result {body[2]}{param}"
    if body[1] == 2:
        if len(body) < 6:
            raise WireError("queue position cut short")
        return f"queue {struct.unpack_from('<i', body, 2)[0]}"
    return f"sub {body[1]} {body[2:].hex()}"


def _describe_enter_game(body: bytes) -> str:
    if len(body) != ENTER_GAME_BYTES:
        raise WireError(f"{len(body)} bytes")
    return (f"role={struct.unpack_from('<I', body, 1)[0]} name={json.dumps(field_text(body[55:72]))} "
            f"flag={body[104]} server-value={struct.unpack_from('<i', body, 105)[0]}")


def _describe_base_data(body: bytes) -> str:
    if len(body) < BASE_DATA_BYTES:
        raise WireError(f"{len(body)} bytes")
    return " ".join(f"{name}={struct.unpack_from(fmt, body, off)[0]}"
                    for name, off, fmt in BASE_DATA_FIELDS)


def _fixed(length, describe):
    def check(body):
        if len(body) != length:
            raise WireError(f"{len(body)} bytes (expected {length})")
        return describe(body)
    return check


def _describe_switch(body: bytes) -> str:
    return (f"host={json.dumps(field_text(body[1:17]))} port={struct.unpack_from('<H', body, 17)[0]} "
            f"token={json.dumps(field_text(body[19:73]))} role-selection={body[73]}")


register_client_message(C2S_LOGIN, "login", _describe_login_message, _hidden_login_bytes)
register_server_message(S2C_LOGIN, "login-reply", _describe_login_reply)
register_server_message(4, "enter-game", _describe_enter_game)
register_server_message(5, "base-data", _describe_base_data)
register_server_message(6, "exp", _fixed(9, lambda b: str(struct.unpack_from("<Q", b, 1)[0])))
register_server_message(7, "fatigue", _fixed(5, lambda b: str(struct.unpack_from("<i", b, 1)[0])))
register_server_message(9, "kicked", _fixed(2, lambda b: str(b[1])))
register_server_message(10, "switch-server", _fixed(SWITCH_SERVER_BYTES, _describe_switch))
register_server_message(12, "map-timer", _fixed(9, lambda b: "%d %d" % struct.unpack_from("<II", b, 1)))
register_server_message(14, "delayed-action",
                        _fixed(7, lambda b: f"op={b[1]} value={struct.unpack_from('<I', b, 2)[0]}"))
register_server_message(15, "score-rank", _fixed(3, lambda b: f"rank={b[1]} percent={b[2]}"))
register_server_message(16, "score-percent", _fixed(2, lambda b: str(b[1])))
register_server_message(19, "attr", _fixed(6, lambda b: f"{b[1]} {struct.unpack_from('<i', b, 2)[0]}"))
register_server_message(24, "start-game", _fixed(1, lambda b: ""))


def _describe_map_enter(body: bytes) -> str:
    map_id, line = struct.unpack_from("<Hi", body, 1)
    x, y, z = struct.unpack_from("<iii", body, 8)
    return (f"map={map_id} line={line} pos={x},{y},{z} level={body[20]} "
            f"owner={json.dumps(field_text(body[22:22 + MAP_OWNER_BYTES]))}")


def _describe_map_message(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("no operation")
    if body[1] == 0 and len(body) >= MARKER_REMOVE_BYTES:
        return f"marker-remove {struct.unpack_from('<I', body, 2)[0]}"
    if body[1] == 1 and len(body) >= MARKER_PLACE_BYTES:
        marker, style = struct.unpack_from("<II", body, 2)
        x, y = struct.unpack_from("<ii", body, 10)
        return f"marker-place {marker} style={style} at={x},{y}"
    return f"op {body[1]} of {len(body)} bytes (ignored)"


register_server_message(11, "map-enter", _fixed(MAP_ENTER_BYTES, _describe_map_enter))
register_server_message(MAP_MESSAGE, "map", _describe_map_message)


def server_message_from_json(desc: dict) -> bytes:
    """The body of one login or player message from its JSON form (the
    scripted server's MSG kinds): {"login_result": {"code": 1}}, ..."""
    if len(desc) != 1:
        raise WireError(f"not one message: {desc!r}")
    (kind, a), = desc.items()
    a = a if isinstance(a, dict) else {}
    if kind == "role_list":
        return role_list(a.get("roles", []), a.get("create", 1), a.get("total"), a.get("page", 0),
                         a.get("server_id", 0), a.get("count"))
    if kind == "login_result":
        return login_result(a["code"], a.get("param", 0), a.get("short", False))
    if kind == "queue_position":
        return queue_position(a["position"])
    if kind == "enter_game":
        return enter_game(a["role_id"], a.get("name", ""), a.get("appearance", ""),
                          a.get("text32", ""), a.get("flag", 0), a.get("server_value", 0))
    if kind == "base_data":
        fields = dict(a)
        length = fields.pop("length", BASE_DATA_BYTES)
        return base_data(length, **fields)
    if kind == "exp":
        return exp_sync(a["exp"])
    if kind == "fatigue":
        return fatigue_sync(a["fatigue"])
    if kind == "kicked":
        return kicked(a["reason"])
    if kind == "switch_server":
        return switch_server(a["host"], a["port"], a.get("token", ""), a.get("role_selection", 0))
    if kind == "map_timer":
        return map_timer(a["first"], a["second"])
    if kind == "delayed_action":
        return delayed_action(a["op"], a.get("value", 0))
    if kind == "score_rank":
        return score_rank_percent(a["rank"], a["percent"])
    if kind == "score_percent":
        return score_percent(a["percent"])
    if kind == "attr":
        return attr_change(a["type"], a["value"])
    if kind == "start_game":
        return start_game()
    if kind == "map_enter":
        return map_enter(a["map_id"], a.get("x", 0), a.get("y", 0), a.get("z", 0), a.get("line", 0),
                         a.get("level", 0), a.get("owner", ""))
    if kind == "map_marker":
        return map_message(a.get("op", 1), a["marker"], a.get("style", 0), a.get("x", 0), a.get("y", 0))
    if kind == "player":
        return bytes([desc[kind]["id"]]) + bytes.fromhex(desc[kind].get("hex", ""))
    raise WireError(f"unknown message kind {kind!r}")


SERVER_MESSAGE_KINDS = ("role_list", "login_result", "queue_position", "enter_game", "base_data",
                        "exp", "fatigue", "kicked", "switch_server", "map_timer", "delayed_action",
                        "score_rank", "score_percent", "attr", "start_game", "player", "map_enter",
                        "map_marker")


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


def _cmd_encode_server(line: str) -> str:
    try:
        return server_message_from_json(json.loads(line)).hex()
    except (WireError, KeyError, TypeError, ValueError) as e:
        return f"bad {e}"


def _cmd_describe_client(line: str) -> str:
    body = bytes.fromhex(line)
    return f"{recordable_hex(body)} | {describe_client_message(body)}"


def _cmd_describe_server(line: str) -> str:
    return describe_server_message(bytes.fromhex(line))


def run_line_commands(tool: str, commands: dict) -> int:
    """The command line of the codecs: argv[1] names a command, which
    answers each line of standard input with one line."""
    if len(sys.argv) != 2 or sys.argv[1] not in commands:
        print(f"usage: {tool} " + "|".join(commands) + " < cases", file=sys.stderr)
        return 2
    run = commands[sys.argv[1]]
    for line in sys.stdin.read().splitlines():
        print(run(line.strip()))
    return 0


def main() -> int:
    return run_line_commands("game_wire.py", {
        "decode-values": _cmd_decode_values,
        "decode-request": _cmd_decode_request,
        "encode-values": _cmd_encode_values,
        "encode-server": _cmd_encode_server,
        "describe-client": _cmd_describe_client,
        "describe-server": _cmd_describe_server,
    })


if __name__ == "__main__":
    sys.exit(main())
