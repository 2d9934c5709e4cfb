#!/usr/bin/python3
"""The client's item messages, written from the wire layout, for the test
peers.

Client to server (all fields little-endian):
  12 use    13 bytes: item id u32 @1, target id u32 @5, value i32 @9
  13 move   11 bytes: source place u8 @1, column i16 @2, row i16 @4,
                      target place u8 @6, column i16 @7, row i16 @9
  14 split  15 bytes: source place u8 @1, column u16 @2, row u16 @4,
                      target place u8 @6, column u16 @7, row u16 @9,
                      count i32 @11
  15 throw   5 bytes: item id u32 @1
A message of another length is refused.

JSON form (decode's answer, encode's input):
  {"msg": 12, "item": N, "target": N, "value": N}
  {"msg": 13, "src": [PLACE, COLUMN, ROW], "dst": [PLACE, COLUMN, ROW]}
  {"msg": 14, "src": [...], "dst": [...], "count": N}
  {"msg": 15, "item": N}

Server to client, the answer of a move: message 108 (9 bytes): source place
u8 @1, column i16 @2, row u8 @4, target place u8 @5, column i16 @6, row u8
@8. answer_move(body of 13) gives it for the same slots.

Command line:
  item_move_codec.py decode      each line a client message in hex -> JSON
  item_move_codec.py encode      each line a message in the JSON form -> hex
  A line that does not encode or decode answers "bad REASON".
  item_move_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

USE, MOVE, SPLIT, THROW = 12, 13, 14, 15
SERVER_MOVE = 108
LENGTHS = {USE: 13, MOVE: 11, SPLIT: 15, THROW: 5}


def decode(body: bytes) -> dict:
    if not body:
        raise WireError("empty message")
    msg = body[0]
    if msg not in LENGTHS:
        raise WireError(f"not an item message: {msg}")
    if len(body) != LENGTHS[msg]:
        raise WireError(f"message {msg} has {len(body)} bytes, not {LENGTHS[msg]}")
    if msg == USE:
        item, target, value = struct.unpack_from("<IIi", body, 1)
        return {"msg": msg, "item": item, "target": target, "value": value}
    if msg == THROW:
        return {"msg": msg, "item": struct.unpack_from("<I", body, 1)[0]}
    fmt = "<BhhBhh" if msg == MOVE else "<BHHBHH"
    sp, sc, sr, dp, dc, dr = struct.unpack_from(fmt, body, 1)
    out = {"msg": msg, "src": [sp, sc, sr], "dst": [dp, dc, dr]}
    if msg == SPLIT:
        out["count"] = struct.unpack_from("<i", body, 11)[0]
    return out


def _i32(v) -> int:
    v = game_wire.u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def encode(desc: dict) -> bytes:
    msg = desc["msg"]
    if msg == USE:
        return struct.pack("<BIIi", USE, game_wire.u32(desc["item"]), game_wire.u32(desc["target"]),
                           _i32(desc["value"]))
    if msg == THROW:
        return struct.pack("<BI", THROW, game_wire.u32(desc["item"]))
    if msg in (MOVE, SPLIT):
        src, dst = desc["src"], desc["dst"]
        fmt = "<BBhhBhh" if msg == MOVE else "<BBHHBHH"
        body = struct.pack(fmt, msg, src[0], src[1], src[2], dst[0], dst[1], dst[2])
        if msg == SPLIT:
            body += struct.pack("<i", _i32(desc["count"]))
        return body
    raise WireError(f"not an item message: {msg}")


def answer_move(body: bytes) -> bytes:
    """The server's move message 108 for a client move 13."""
    d = decode(body)
    if d["msg"] != MOVE:
        raise WireError("not a move")
    (sp, sc, sr), (dp, dc, dr) = d["src"], d["dst"]
    return struct.pack("<BBhBBhB", SERVER_MOVE, sp, sc, sr & 0xFF, dp, dc, dr & 0xFF)


def _describe(body: bytes) -> str:
    d = decode(body)
    return " ".join(f"{k}={v}" for k, v in d.items() if k != "msg")


for _id, _name in ((USE, "item-use"), (MOVE, "item-move"), (SPLIT, "item-split"), (THROW, "item-throw")):
    game_wire.register_client_message(_id, _name, _describe)


def selftest() -> int:
    cases = [
        {"msg": USE, "item": 4000000000, "target": 7, "value": -1},
        {"msg": MOVE, "src": [1, 3, 0], "dst": [0, -1, 0]},
        {"msg": SPLIT, "src": [1, 65535, 0], "dst": [2, 4, 1], "count": 6},
        {"msg": THROW, "item": 9},
    ]
    for c in cases:
        body = encode(c)
        assert len(body) == LENGTHS[c["msg"]], c
        assert decode(body) == c, (decode(body), c)
    assert encode(cases[1]).hex() == "0d010300000000ffff0000"
    assert answer_move(encode(cases[1])).hex() == "6c0103000000ffff00"
    for bad in (b"", bytes([13]) * 10, bytes([16]) + bytes(4), bytes([15]) + bytes(5)):
        try:
            decode(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    print("ok")
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, selftest, encode, None, decode)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
