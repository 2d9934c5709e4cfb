#!/usr/bin/python3
"""The chat module's messages, written from their wire layouts, for the test
peers. All integers little-endian; byte 0 is the id, byte 1 the sub-id;
names are 17-byte fields (16 characters and a NUL); texts end with a NUL.

Server message 126:
   0 text by id     D u8 @2, C u8 @3, format id i32 @4, title id i32 @8,
                    A u16 @12, kind u8 @14, B u8 @15, up to four texts @16
   1 text           D u8 @2, C u8 @3, B u8 @4, kind u8 @5, text @6
   2 NPC talk id    NPC server id i32 @2, string id i32 @6 (10)
   3 NPC talk       NPC server id i32 @2, text @6
   4 channel by id  sender @2, flags u8 @19, channel i32 @20, string id i32
                    @24, line kind i32 @28 (32)
   5 channel        sender @2, flags u8 @19, channel i32 @20, line kind i32
                    @24, text @28
   6 private        partner @2, flags u8 @19, direction u8 @20, value u32
                    @21, text @25
   7 banner         format id i32 @2, value u16 @6, 4 bytes unread @8, P u8
                    @12, Q u8 @13, up to four texts @14
   8 typing         partner @2, state u8 @19 (20)
   9 roll           nothing further (2)
  10 text by id 7   format id i32 @2, A u16 @6, kind u8 @8, up to seven
                    texts @9

Client message 17:
   0 channel line   channel i32 @2, text @6 (text length + 7)
   1 private line   receiver @2, text @19 (text length + 20)
   2 typing state   partner @2, state u8 @19 (20)
Named requests: ReqChatBS (s text), NUseSpk (nothing).

JSON form: {"chat": {"sub": N, FIELD: VALUE, ...}} with the keyword arguments
of the builders below; "cut": N keeps the first N bytes, "extra": N appends N
zero bytes. Texts are latin-1 strings (a name longer than 16 characters is
cut); "raw": true on a builder with a trailing text leaves off its NUL.

Command line:
  chat_codec.py encode      each line a message in the JSON form, or
                            {"request": NAME, FIELD: VALUE} -> its hex
  chat_codec.py decode      each line a message in hex (126, 17 or a named
                            request) -> JSON
  chat_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("chat",)
MSG = 126
CLIENT = 17
NAME = 17
REQUESTS = {"ReqChatBS": [("text", "s")], "NUseSpk": []}

_u32 = game_wire.u32


def _i32(v) -> int:
    v = _u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def _text(text, raw=False) -> bytes:
    data = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    return data if raw else data + b"\0"


def _texts(args) -> bytes:
    return b"".join(_text(a) for a in args)


def _name(name) -> bytes:
    return game_wire.text_field(name, NAME)


def text_by_id(format, title=0, a=0, kind=1, b=0, c=0, d=0, args=()) -> bytes:
    return struct.pack("<BBBBiiHBB", MSG, 0, d, c, _i32(format), _i32(title), a, kind, b) + _texts(args)


def text(text, kind=1, b=0, c=0, d=0, raw=False) -> bytes:
    return struct.pack("<BBBBBB", MSG, 1, d, c, b, kind) + _text(text, raw)


def npc_talk_id(npc, string) -> bytes:
    return struct.pack("<BBii", MSG, 2, _i32(npc), _i32(string))


def npc_talk(npc, text, raw=False) -> bytes:
    return struct.pack("<BBi", MSG, 3, _i32(npc)) + _text(text, raw)


def channel_by_id(sender, channel, string, kind=0, flags=0) -> bytes:
    return struct.pack("<BB", MSG, 4) + _name(sender) + struct.pack("<Biii", flags, _i32(channel), _i32(string),
                                                                     _i32(kind))


def channel(sender, channel, text, kind=0, flags=0, raw=False) -> bytes:
    return (struct.pack("<BB", MSG, 5) + _name(sender) + struct.pack("<Bii", flags, _i32(channel), _i32(kind))
            + _text(text, raw))


def private(partner, text, direction=0, flags=0, value=0, raw=False) -> bytes:
    return (struct.pack("<BB", MSG, 6) + _name(partner) + struct.pack("<BBI", flags, direction, _u32(value))
            + _text(text, raw))


def banner(format=0, value=0, p=0, q=0, args=()) -> bytes:
    return struct.pack("<BBiH4xBB", MSG, 7, _i32(format), value, p, q) + _texts(args)


def typing(partner, state) -> bytes:
    return struct.pack("<BB", MSG, 8) + _name(partner) + bytes([state & 0xFF])


def roll() -> bytes:
    return bytes([MSG, 9])


def text_by_id7(format, a=0, kind=1, args=()) -> bytes:
    return struct.pack("<BBiHB", MSG, 10, _i32(format), a, kind) + _texts(args)


BUILDERS = {0: text_by_id, 1: text, 2: npc_talk_id, 3: npc_talk, 4: channel_by_id, 5: channel, 6: private,
            7: banner, 8: typing, 9: roll, 10: text_by_id7}


def message_from_json(desc: dict) -> bytes:
    if not isinstance(desc, dict) or len(desc) != 1 or "chat" not in desc:
        raise WireError(f"not a chat message: {desc!r}")
    fields = dict(desc["chat"])
    fields["msg"] = fields.pop("sub", None)
    return game_wire.built_message_from_json({"chat": fields}, "chat", BUILDERS)


# ---------------------------------------------------------------- client side

def client_line(channel, text) -> bytes:
    return struct.pack("<BBI", CLIENT, 0, _u32(channel)) + _text(text)


def client_private(name, text) -> bytes:
    return struct.pack("<BB", CLIENT, 1) + _name(name) + _text(text)


def client_typing(name, state) -> bytes:
    return struct.pack("<BB", CLIENT, 2) + _name(name) + bytes([state & 0xFF])


def _field(body, at, size):
    field = body[at:at + size]
    if len(field) != size or field[-1] != 0:
        raise WireError("name field not NUL-terminated")
    return game_wire.field_text(field)


def _trailing(body, at):
    """The text filling the message from `at`: exactly one NUL, at the end."""
    rest = body[at:]
    if not rest or rest[-1] != 0 or rest.index(0) != len(rest) - 1:
        raise WireError("text does not end the message with its NUL")
    return rest[:-1].decode("latin-1")


def decode_client(body: bytes) -> dict:
    if len(body) < 2 or body[0] != CLIENT:
        raise WireError("not a chat line")
    op = body[1]
    if op == 0:
        if len(body) < 7:
            raise WireError("channel line too short")
        line = _trailing(body, 6)
        return {"msg": CLIENT, "op": 0, "channel": struct.unpack_from("<I", body, 2)[0], "text": line}
    if op == 1:
        if len(body) < 20:
            raise WireError("private line too short")
        return {"msg": CLIENT, "op": 1, "name": _field(body, 2, NAME), "text": _trailing(body, 19)}
    if op == 2:
        if len(body) != 20:
            raise WireError("typing state needs 20 bytes")
        return {"msg": CLIENT, "op": 2, "name": _field(body, 2, NAME), "state": body[19]}
    raise WireError(f"no client sub-op {op}")


# ---------------------------------------------------------------- decoding 126

def _args(body, at):
    out = []
    rest = body[at:]
    while rest:
        if 0 not in rest:
            raise WireError("argument text without its NUL")
        k = rest.index(0)
        out.append(rest[:k].decode("latin-1"))
        rest = rest[k + 1:]
    return out


FIXED = {0: 16, 1: 6, 2: 10, 3: 6, 4: 32, 5: 28, 6: 25, 7: 14, 8: 20, 9: 2, 10: 9}


def decode(body: bytes) -> dict:
    """The fields of a message 126, a client message 17 or a named request;
    a message cut short or a text without its NUL is an error."""
    if not body:
        raise WireError("empty message")
    if body[0] == CLIENT:
        return decode_client(body)
    if body[0] == 0:
        return game_wire.decode_layout_request(body, REQUESTS, "a chat")
    if body[0] != MSG or len(body) < 2:
        raise WireError("not a chat message")
    sub = body[1]
    if sub not in FIXED:
        raise WireError(f"no sub-id {sub}")
    if len(body) < FIXED[sub]:
        raise WireError(f"sub-id {sub} needs {FIXED[sub]} bytes, has {len(body)}")
    out = {"msg": MSG, "sub": sub}
    if sub == 0:
        d, c, fmt, title, a, kind, b = struct.unpack_from("<BBiiHBB", body, 2)
        out.update(d=d, c=c, format=fmt, title=title, a=a, kind=kind, b=b, args=_args(body, 16))
    elif sub == 1:
        out.update(d=body[2], c=body[3], b=body[4], kind=body[5], text=_trailing(body, 6))
    elif sub == 2:
        out["npc"], out["string"] = struct.unpack_from("<ii", body, 2)
    elif sub == 3:
        out.update(npc=struct.unpack_from("<i", body, 2)[0], text=_trailing(body, 6))
    elif sub in (4, 5):
        out.update(sender=game_wire.field_text(body[2:2 + NAME]), flags=body[19])
        if sub == 4:
            out["channel"], out["string"], out["kind"] = struct.unpack_from("<iii", body, 20)
        else:
            out["channel"], out["kind"] = struct.unpack_from("<ii", body, 20)
            out["text"] = _trailing(body, 28)
    elif sub == 6:
        out.update(partner=game_wire.field_text(body[2:2 + NAME]), flags=body[19], direction=body[20],
                   value=struct.unpack_from("<I", body, 21)[0], text=_trailing(body, 25))
    elif sub == 7:
        fmt, value, p, q = struct.unpack_from("<iH4xBB", body, 2)
        out.update(format=fmt, value=value, p=p, q=q, args=_args(body, 14))
    elif sub == 8:
        out.update(partner=game_wire.field_text(body[2:2 + NAME]), state=body[19])
    elif sub == 10:
        fmt, a, kind = struct.unpack_from("<iHB", body, 2)
        out.update(format=fmt, a=a, kind=kind, args=_args(body, 9))
    return out


def _request(name, **fields):
    return game_wire.encode_layout_request(name, REQUESTS, fields, "a chat")


def _selftest() -> int:
    m = text_by_id(574, title=9, a=2000, kind=4, b=1, c=2, d=3, args=["x", "yz"])
    assert m[:16].hex() == "7e00" "03" "02" "3e020000" "09000000" "d007" "04" "01" and m[16:] == b"x\0yz\0"
    assert decode(m)["args"] == ["x", "yz"] and decode(m)["a"] == 2000
    c = channel("Ann", 8, "hi", kind=2, flags=0x21)
    assert len(c) == 31 and c[2:5] == b"Ann" and c[18] == 0 and c[19] == 0x21 and c[28:] == b"hi\0"
    assert decode(c)["text"] == "hi" and decode(c)["kind"] == 2
    assert len(channel_by_id("A" * 30, 2, 5)) == 32 and decode(channel_by_id("A" * 30, 2, 5))["sender"] == "A" * 16
    p = private("Bob", "yo", direction=0x13, flags=0x45, value=7)
    assert len(p) == 28 and p[20] == 0x13 and struct.unpack_from("<I", p, 21)[0] == 7
    bn = banner(0, 300, 4, 0, ["a"])
    assert bn[:14].hex() == "7e07" "00000000" "2c01" "00000000" "04" "00" and bn[14:] == b"a\0"
    assert typing("Cy", 1)[19] == 1 and len(typing("Cy", 1)) == 20 and roll() == b"\x7e\x09"
    assert len(text_by_id7(1, args=["a"] * 7)) == 9 + 14
    for sub, want in FIXED.items():
        body = {0: lambda: text_by_id(1), 1: lambda: text(""), 2: lambda: npc_talk_id(1, 2),
                3: lambda: npc_talk(1, ""), 4: lambda: channel_by_id("", 1, 1), 5: lambda: channel("", 1, "", raw=True),
                6: lambda: private("", "", raw=True), 7: lambda: banner(), 8: lambda: typing("", 0),
                9: roll, 10: lambda: text_by_id7(1)}[sub]()
        assert len(body) >= want, sub
        try:
            decode(body[:want - 1])
            raise AssertionError(f"sub-id {sub} cut short")
        except WireError:
            pass
    for bad in (npc_talk(1, "x", raw=True), text_by_id(1, args=["a"])[:-1]):
        try:
            decode(bad)
            raise AssertionError("text without NUL")
        except WireError:
            pass
    assert decode(client_line(2, "hey")) == {"msg": 17, "op": 0, "channel": 2, "text": "hey"}
    assert len(client_line(2, "x" * 255)) == 262
    assert decode(client_private("Q" * 20, "t"))["name"] == "Q" * 16
    assert decode(client_typing("Zed", 0x101))["state"] == 1
    r = _request("ReqChatBS", text="loud")
    assert decode(r) == {"request": "ReqChatBS", "text": "loud"}
    assert decode(_request("NUseSpk")) == {"request": "NUseSpk"}
    assert len(message_from_json({"chat": {"sub": 9, "cut": 1}})) == 1
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, _request, decode)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
