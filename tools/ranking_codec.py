#!/usr/bin/python3
"""The rankings' traffic, written from the wire layout, for the test peers.

Server to client: message 132, byte 1 the sub-id (all fields little-endian,
texts NUL-padded fields):
  0  a ranking page: stamp u16 @2, row layout u8 @4, list i16 @5, row count
     u8 @7, score type u32 @8, label i32 @12, then the raw rows (at most 30)
  4  the player's own row: layout u8 @2, list i16 @3, score type u32 @5, an
     unused u32 @9, the raw row @13 (69 bytes in all)
  1  an instance time and 3 a first kill (134 bytes): key u32 @2, members
     i32 @6, time i32 @10, five members {name 20, captain i32} @14
  2  a point value (7 bytes): kind u8 @2, value i32 @3
  8  an activity ranking: stamp u16 @2, map id u32 @4, count u8 @8, then
     entries of 28 bytes {profession u8, unused u8, rank u16, time i32,
     name 20}
(sub-ids 5 to 7, the recharge rankings, are tools/player_codec.py's.)

A raw row (56 bytes): rank u16, first name 17, second name 17, small values
i16 @36 and @38, score i64 @40, third small value i16 @48, 6 unused bytes.

Client to server: the named requests of the rankings (see REQUESTS).

JSON form (the scripted server's message kind and the encode command):
  {"ranking": {"msg": 132, "sub": 0, "stamp": S, "layout": L, "list": N,
               "score_type": T, "label": B, "rows": [{...raw row...}, ...]}}
  {"ranking": {"msg": 132, "sub": 4, "layout": L, "list": N, "score_type": T,
               "row": {...}}}
  {"ranking": {"msg": 132, "sub": 1 or 3, "key": K, "members": M, "time": T,
               "names": [...], "captain": I}}
  {"ranking": {"msg": 132, "sub": 2, "kind": K, "value": V}}
  {"ranking": {"msg": 132, "sub": 8, "stamp": S, "map": M, "entries": [{...}, ...]}}
"count": N writes N in the count field; "cut": N keeps the first N bytes,
"extra": N appends N zero bytes.

Command line:
  ranking_codec.py encode      each line a message (or {"request": NAME, ...})
                               -> its hex
  ranking_codec.py decode      each line a client message in hex -> JSON of
                               the ranking request
  ranking_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
import race_codec  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("ranking",)

RANKING = 132
RAW_ROW = 56
PAGE_HEAD = 16
OWN_ROW_MESSAGE = 69
INSTANCE_MESSAGE = 134
ACT_HEAD = 9
ACT_ENTRY = 28
MAX_ROWS = 30

_u32 = game_wire.u32
_i32 = race_codec.i32
_text = race_codec.field


def raw_row(rank=0, name1="", name2="", small1=0, small2=0, score=0, small3=0) -> bytes:
    return (struct.pack("<H", rank) + _text(name1, 17) + _text(name2, 17) +
            struct.pack("<hhqh", small1, small2, score, small3) + bytes(6))


def ranking_message(sub, stamp=0, layout=0, list=0, score_type=0, label=-1, rows=(), row=None, count=None,
                    key=0, members=0, time=0, names=(), captain=0, kind=0, value=0, map=0,
                    entries=()) -> bytes:
    head = bytes([RANKING, sub])
    if sub == 0:
        n = len(rows) if count is None else count
        return (head + struct.pack("<HBhBIi", stamp, layout, list, n, _u32(score_type), _i32(label)) +
                b"".join(raw_row(**r) for r in rows))
    if sub == 4:
        return head + struct.pack("<BhII", layout, list, _u32(score_type), 0) + raw_row(**(row or {}))
    if sub in (1, 3):
        body = head + struct.pack("<Iii", _u32(key), _i32(members), _i32(time))
        names = list_of(names, 5)
        for i, name in enumerate(names):
            body += _text(name, 20) + struct.pack("<i", 1 if i == captain else 0)
        return body
    if sub == 2:
        return head + struct.pack("<Bi", kind, _i32(value))
    if sub == 8:
        n = len(entries) if count is None else count
        body = head + struct.pack("<HIB", stamp, _u32(map), n)
        for e in entries:
            body += struct.pack("<BBHi", e.get("prof", 0), 0, e.get("rank", 0), _i32(e.get("time", 0)))
            body += _text(e.get("name", ""), 20)
        return body
    raise WireError(f"sub-id {sub} is not a ranking message of this codec")


def list_of(values, n: int) -> list:
    values = [*values][:n]
    return values + [""] * (n - len(values))


BUILDERS = {RANKING: ranking_message}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "ranking", BUILDERS)


# ---------------------------------------------------------------- requests

REQUESTS = {
    "ReqRkLs": (("list", "u"), ("score_type", "u"), ("stamp", "i"), ("cached", "u"), ("label", "i")),
    "ReqSrhAR": (("map", "u"), ("stamp", "i")),
    "ReqInstT": (("a", "u"), ("b", "i")),
    "ReqFirstK": (("a", "u"), ("b", "i")),
}


def ranking_request(request, **args) -> bytes:
    return game_wire.encode_layout_request(request, REQUESTS, args, "a ranking")


def decode_ranking_request(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a ranking")


def _describe(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("shorter than 2 bytes")
    return f"sub={body[1]} bytes={len(body)}"


game_wire.register_server_message(RANKING, "ranking", _describe)


def _selftest() -> int:
    assert len(raw_row()) == RAW_ROW
    r = raw_row(rank=3, name1="Ann", score=-2, small3=-1)
    assert r[:2] == b"\x03\x00" and r[2:6] == b"Ann\0" and struct.unpack_from("<q", r, 40)[0] == -2
    assert struct.unpack_from("<h", r, 48)[0] == -1
    m = ranking_message(0, stamp=7, layout=2, list=-3, score_type=11, label=-1, rows=[{}, {}])
    assert len(m) == PAGE_HEAD + 2 * RAW_ROW and m[4] == 2 and struct.unpack_from("<h", m, 5)[0] == -3 and m[7] == 2
    assert struct.unpack_from("<i", m, 12)[0] == -1
    assert len(ranking_message(4)) == OWN_ROW_MESSAGE
    m = ranking_message(3, key=196610, names=["a", "b"], captain=1)
    assert len(m) == INSTANCE_MESSAGE and struct.unpack_from("<I", m, 2)[0] == 196610
    assert struct.unpack_from("<i", m, 14 + 24 + 20)[0] == 1
    assert ranking_message(2, kind=4, value=-1).hex() == "840204ffffffff"
    m = ranking_message(8, stamp=1, map=77, entries=[{"prof": 2, "rank": 5, "time": -3, "name": "p"}])
    assert len(m) == ACT_HEAD + ACT_ENTRY and m[8] == 1 and m[9] == 2 and struct.unpack_from("<H", m, 11)[0] == 5
    assert decode_ranking_request(ranking_request("ReqRkLs", list=2, score_type=12, stamp=-1, cached=1, label=-1)) == {
        "request": "ReqRkLs", "list": 2, "score_type": 12, "stamp": -1, "cached": 1, "label": -1}
    for bad in (game_wire.encode_request("ReqInstT", [("i", 5), ("i", 1)]), game_wire.encode_request("BRSrhFA", [])):
        try:
            decode_ranking_request(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, ranking_request,
                               decode_ranking_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
