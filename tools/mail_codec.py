#!/usr/bin/python3
"""The mailbox's messages, written from their wire layouts, for the test
peers. All fields little-endian.

Server message 130 (byte 0 = 130, byte 1 the sub-id):
  0 new-mail count   count i16 @2
  1 new-mail notice  flags u8 @2, sender char[17] @3, title text @20 (to its
                     NUL or the end)
  2 mail list        v u8 @2, count n i16 @3, w i16 @5, n entries of 295
                     bytes @7
  3 open mail        mail id u32 @2, text length T i16 @6, attachment block
                     length A i16 @8, T bytes of text @10, attachment records
                     of 473 bytes (the item net record) @10+T
  4 money taken      mail id u32 @2
  5 attachment taken mail id u32 @2, attachment index i32 @6
  list entry (295 bytes): id u32 @0, sender char[17] @4, title char[256]
      @21, money i32 @277, cost i32 @281, mail type | sender type << 4 u8
      @285, state | has-items << 4 u8 @286, send time i32 @287, expire time
      (seconds left) i32 @291

Client message 19 (byte 0 = 19, byte 1 the sub-id):
  0 list (260)       first u8 @2, second u8 @3, filter char[256] @4
  1 open (6)         mail id u32 @2
  2 take money (2)
  3 take item (9)    index i32 @2, box u8 @6, slot u8 @7, zero u8 @8
  4 delete (6), 5 return (6)   mail id u32 @2
  6 send (310 + L)   receiver char[17] @2, title char[256] @19, money i32
                     @275, cost i32 @279, id count n u8 @283, six item ids
                     u32 @284 (the first n used, the rest 0), text length L
                     with its NUL u16 @308, the text and its NUL @310

JSON form: {"mail": {"msg": 130, "sub": N, FIELD: VALUE, ...}} with the
fields named as the keyword arguments of mail_message; "count" overrides
the list's count, "text_len" / "plus_len" the open mail's lengths, "cut": N
keeps the first N bytes, "extra": N appends zero bytes.

Command line:
  mail_codec.py encode      each line a message in the JSON form -> its hex
  mail_codec.py decode      each line a client message 19 (or a server
                            message 130) in hex -> its JSON, or "bad REASON"
  mail_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
import item_records  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("mail",)

MSG = 130
CLIENT = 19
ENTRY = 295
PLUS = 473
NAME = 17
TITLE = 256
SEND_HEAD = 310

_u32 = game_wire.u32


def entry(id=0, sender="", title="", money=0, cost=0, mail_type=0, sender_type=0, state=0, has_plus=0,
          send_time=0, expire=0) -> bytes:
    return (struct.pack("<I", _u32(id)) + game_wire.text_field(sender, NAME) + game_wire.text_field(title, TITLE) +
            struct.pack("<iiBBii", money, cost, (mail_type & 15) | (sender_type & 15) << 4,
                        (state & 15) | (has_plus & 15) << 4, send_time, expire))


def mail_message(sub, count=0, flags=0, sender="", title="", v=0, w=0, entries=None, id=0, text="", plus=(),
                 text_len=None, plus_len=None, index=0) -> bytes:
    head = bytes([MSG, sub & 0xFF])
    if sub == 0:
        return head + struct.pack("<h", count)
    if sub == 1:
        return head + bytes([flags & 0xFF]) + game_wire.text_field(sender, NAME) + title.encode("latin-1") + b"\0"
    if sub == 2:
        recs = [entry(**e) for e in (entries or [])]
        n = len(recs) if entries is not None and count == 0 else count
        return head + struct.pack("<Bhh", v & 0xFF, n, w) + b"".join(recs)
    if sub == 3:
        raw = text.encode("latin-1") + b"\0" if isinstance(text, str) else bytes.fromhex(text["hex"])
        items = b"".join(item_records.net(**dict(p)) for p in plus)
        t = len(raw) if text_len is None else text_len
        a = len(items) if plus_len is None else plus_len
        return head + struct.pack("<Ihh", _u32(id), t, a) + raw + items
    if sub == 4:
        return head + struct.pack("<I", _u32(id))
    if sub == 5:
        return head + struct.pack("<Ii", _u32(id), index)
    return head


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "mail", {MSG: mail_message})


def _text(raw: bytes) -> str:
    return game_wire.field_text(raw)


def _need(body: bytes, n: int, what: str, exact=True):
    if len(body) < n or (exact and len(body) != n):
        raise WireError(f"{what}: {len(body)} bytes, not {n}")


def decode_client(body: bytes) -> dict:
    if len(body) < 2:
        raise WireError("mail request cut short")
    sub = body[1]
    out = {"msg": CLIENT, "sub": sub}
    if sub == 0:
        _need(body, 260, "list")
        if body[259] != 0:
            raise WireError("filter without its NUL")
        out.update(first=body[2], second=body[3], filter=_text(body[4:260]))
    elif sub in (1, 4, 5):
        _need(body, 6, "mail id")
        out["id"], = struct.unpack_from("<I", body, 2)
    elif sub == 2:
        _need(body, 2, "take money")
    elif sub == 3:
        _need(body, 9, "take item")
        out["index"], out["box"], out["slot"], zero = struct.unpack_from("<iBBB", body, 2)
        if zero != 0:
            raise WireError("byte 8 not 0")
    elif sub == 6:
        _need(body, SEND_HEAD, "send", exact=False)
        if body[18] != 0 or body[274] != 0:
            raise WireError("receiver or title without its NUL")
        money, cost, n = struct.unpack_from("<iiB", body, 275)
        ids = list(struct.unpack_from("<6I", body, 284))
        length, = struct.unpack_from("<H", body, 308)
        if n > 6 or any(ids[n:]):
            raise WireError("item ids past the count")
        if length < 1 or len(body) != SEND_HEAD + length or body[-1] != 0:
            raise WireError("text length does not match")
        out.update(receiver=_text(body[2:19]), title=_text(body[19:275]), money=money, cost=cost, ids=ids[:n],
                   text=_text(body[SEND_HEAD:]))
    else:
        raise WireError(f"sub-id {sub}")
    return out


def decode_server(body: bytes) -> dict:
    if len(body) < 2:
        raise WireError("mail message cut short")
    sub = body[1]
    out = {"msg": MSG, "sub": sub}
    if sub == 0:
        _need(body, 4, "count")
        out["count"], = struct.unpack_from("<h", body, 2)
    elif sub == 1:
        _need(body, 20, "notice", exact=False)
        out.update(flags=body[2], sender=_text(body[3:20]), title=_text(body[20:]))
    elif sub == 2:
        _need(body, 7, "list head", exact=False)
        out["v"], n, out["w"] = struct.unpack_from("<Bhh", body, 2)
        if n < 0 or 7 + ENTRY * n != len(body):
            raise WireError("entry count does not match")
        out["entries"] = [list(struct.unpack_from("<I", body, 7 + ENTRY * i)) for i in range(n)]
    elif sub == 3:
        _need(body, 10, "open head", exact=False)
        out["id"], t, a = struct.unpack_from("<Ihh", body, 2)
        if t < 0 or a < 0 or 10 + t + a != len(body):
            raise WireError("lengths do not match")
        out["text"] = _text(body[10:10 + t])
        out["plus"] = a // PLUS
    elif sub == 4:
        _need(body, 6, "money taken")
        out["id"], = struct.unpack_from("<I", body, 2)
    elif sub == 5:
        _need(body, 10, "item taken")
        out["id"], out["index"] = struct.unpack_from("<Ii", body, 2)
    else:
        raise WireError(f"sub-id {sub}")
    return out


def decode(body: bytes) -> dict:
    if body and body[0] == CLIENT:
        return decode_client(body)
    if body and body[0] == MSG:
        return decode_server(body)
    raise WireError("not a mail message")


game_wire.register_client_message(CLIENT, "mail", lambda body: str(decode_client(body)))
game_wire.register_server_message(MSG, "mail", lambda body: str(decode_server(body)))


def _selftest() -> int:
    e = entry(7, "Ann", "Hi", 5, 0, 1, 2, 0, 1, 9, 86399)
    assert len(e) == ENTRY and e[285] == 0x21 and e[286] == 0x10 and e[4:7] == b"Ann" and e[16 + 4] == 0
    m = mail_message(2, v=3, w=-1, entries=[{"id": 7}, {"id": 8}])
    assert len(m) == 7 + 2 * ENTRY and decode(m)["entries"] == [[7], [8]] and decode(m)["w"] == -1
    o = mail_message(3, id=7, text="abc", plus=[{"general": 1, "count": 2}] * 6)
    assert len(o) == 10 + 4 + 6 * PLUS == 10 + 4 + 2838 and decode(o)["plus"] == 6
    assert struct.unpack_from("<H", o, 14 + 104)[0] == 2
    assert decode(mail_message(5, id=1, index=-1)) == {"msg": MSG, "sub": 5, "id": 1, "index": -1}
    send = bytes([CLIENT, 6]) + game_wire.text_field("Bob", NAME) + game_wire.text_field("T", TITLE) + \
        struct.pack("<iiB6IH", 10, 0, 1, 5, 0, 0, 0, 0, 0, 2) + b"x\0"
    assert decode(send) == {"msg": CLIENT, "sub": 6, "receiver": "Bob", "title": "T", "money": 10, "cost": 0,
                            "ids": [5], "text": "x"}
    game_wire.assert_rejected(decode, (mail_message(2, count=2, entries=[{"id": 1}]),
                                       mail_message(3, id=1, text="a", text_len=9), send[:-1],
                                       bytes([CLIENT, 3]) + bytes(6), bytes([CLIENT, 7])))
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None, decode)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
