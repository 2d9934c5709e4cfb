#!/usr/bin/python3
"""The battle race's traffic, written from the wire layout, for the test peers.

Server to client: message 143, byte 1 the sub-id (all fields little-endian,
texts NUL-padded fields; U unsigned, S signed):
  0  qualifying ranking: P1 u8 @2, P2 u8 @3, count u8 @4, then count records
     of 70 bytes {rank u16, role name 17, server name 33, server id u32,
     profession u8, level u8, combat S32, wins S32, losses S32}; record 0 is
     the player's own entry
  1  operation rankings: count u16 @2, then count records of 56 bytes
     {rank u8, role name 17, server name 33, operation u8 (0 flowers, 1 eggs),
     count u32}
  2  finals pairings: count u8 @2, then count records of 115 bytes
     {name 17, server 33, server id u32, rank u8, drawn u8, wins u8} for side
     1, the same for side 2, then the winning side u8
  3  one finals race (48 bytes): Q1 u8 @2, Q2 u8 @3, two sides of 22 bytes
     {profession u8, combat u32, wins u8, flowers u32, eggs u32, cash wager
     u32, bound money wager u32}

Client to server: the named requests of the tournament, arguments in order
(u unsigned, i signed); see REQUESTS.

JSON form (the scripted server's message kind and the encode command):
  {"race": {"msg": 143, "sub": 0, "p1": A, "p2": B, "records": [{...}, ...]}}
  {"race": {"msg": 143, "sub": 1, "records": [{...}, ...]}}
  {"race": {"msg": 143, "sub": 2, "records": [{"side1": {...}, "side2": {...},
            "winner": W}, ...]}}
  {"race": {"msg": 143, "sub": 3, "q1": A, "q2": B, "side1": {...}, "side2": {...}}}
"count": N writes N in the count field whatever the records are; "cut": N
keeps the first N bytes, "extra": N appends N zero bytes.

Command line:
  race_codec.py encode      each line a message (or {"request": NAME, ...})
                            in the JSON form -> its hex
  race_codec.py decode      each line a client message in hex -> JSON of the
                            tournament request
  race_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("race",)

BATTLE_RACE = 143
QUALIFY_RECORD = 70
OP_RECORD = 56
PAIRING_RECORD = 115
RACE_MESSAGE = 48

_u32 = game_wire.u32


def i32(v) -> int:
    v = _u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def field(value: str, size: int) -> bytes:
    """`value` NUL-padded to a field of `size` bytes (a full field has no NUL)."""
    raw = value.encode("latin-1")
    if len(raw) > size:
        raise WireError(f"{value!r} longer than its {size}-byte field")
    return raw.ljust(size, b"\0")


def qualify_record(rank=0, name="", server="", server_id=0, prof=0, level=0, combat=0, wins=0, losses=0) -> bytes:
    return (struct.pack("<H", rank) + field(name, 17) + field(server, 33) +
            struct.pack("<IBBiii", _u32(server_id), prof, level, i32(combat), i32(wins), i32(losses)))


def op_record(rank=0, name="", server="", op=0, count=0) -> bytes:
    return struct.pack("<B", rank) + field(name, 17) + field(server, 33) + struct.pack("<BI", op, _u32(count))


def _side(name="", server="", server_id=0, rank=0, drawn=0, wins=0) -> bytes:
    return field(name, 17) + field(server, 33) + struct.pack("<IBBB", _u32(server_id), rank, drawn, wins)


def pairing_record(side1=None, side2=None, winner=0) -> bytes:
    return _side(**(side1 or {})) + _side(**(side2 or {})) + bytes([winner])


def race_side(prof=0, combat=0, wins=0, flowers=0, eggs=0, wager_ib=0, wager_money=0) -> bytes:
    return struct.pack("<BIBIIII", prof, _u32(combat), wins, _u32(flowers), _u32(eggs), _u32(wager_ib),
                       _u32(wager_money))


def race_message(sub, records=(), count=None, p1=0, p2=0, q1=0, q2=0, side1=None, side2=None) -> bytes:
    head = bytes([BATTLE_RACE, sub])
    n = len(records) if count is None else count
    if sub == 0:
        return head + bytes([p1, p2, n]) + b"".join(qualify_record(**r) for r in records)
    if sub == 1:
        return head + struct.pack("<H", n) + b"".join(op_record(**r) for r in records)
    if sub == 2:
        return head + bytes([n]) + b"".join(pairing_record(**r) for r in records)
    if sub == 3:
        return head + bytes([q1, q2]) + race_side(**(side1 or {})) + race_side(**(side2 or {}))
    raise WireError(f"sub-id {sub} is not a battle race message")


BUILDERS = {BATTLE_RACE: race_message}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "race", BUILDERS)


# ---------------------------------------------------------------- requests

# Name -> the arguments in order as (JSON key, tag).
REQUESTS = {
    "BRSrhQR": (("n", "i"),),
    "BRSrhOPR": (),
    "BRSrhFA": (),
    "BRSrhFRI": (("a", "i"), ("b", "i")),
    "BRSignQR": (),
    "BRPlyOp": (("day", "i"), ("pairing", "i"), ("side", "i"), ("op", "i"), ("count", "i")),
    "BRWager": (("day", "i"), ("pairing", "i"), ("side", "i"), ("kind", "i"), ("amount", "i")),
    "BRReceiveWA": (("day", "i"), ("pairing", "i")),
    "BREnterW": (("pairing", "i"), ("kind", "i")),
    "BREnterM": (),
    "BRDrawLots": (("n", "u"),),
    "BROpenShop": (),
}


def race_request(request, **args) -> bytes:
    return game_wire.encode_layout_request(request, REQUESTS, args, "a battle race")


def decode_race_request(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a battle race")


def _describe(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("shorter than 2 bytes")
    return f"sub={body[1]} bytes={len(body)}"


game_wire.register_server_message(BATTLE_RACE, "race", _describe)


def _selftest() -> int:
    assert len(qualify_record()) == QUALIFY_RECORD
    assert len(op_record()) == OP_RECORD
    assert len(pairing_record()) == PAIRING_RECORD
    assert len(race_message(3)) == RACE_MESSAGE
    m = race_message(0, [{"rank": 2, "name": "A", "combat": -1}], p1=4, p2=5)
    assert m[:5] == bytes([143, 0, 4, 5, 1]) and m[5:7] == b"\x02\x00" and m[7:9] == b"A\0"
    assert struct.unpack_from("<i", m, 5 + 58)[0] == -1
    m = race_message(1, [{"op": 1, "count": 7}], count=300)
    assert m[2:4] == b"\x2c\x01" and m[4 + 51] == 1 and struct.unpack_from("<I", m, 4 + 52)[0] == 7
    m = race_message(2, [{"side2": {"server_id": 9}, "winner": 2}])
    assert struct.unpack_from("<I", m, 3 + 107)[0] == 9 and m[3 + 114] == 2
    m = race_message(3, q1=1, q2=2, side2={"wager_money": 5})
    assert struct.unpack_from("<I", m, 26 + 18)[0] == 5
    assert len(message_from_json({"race": {"msg": 143, "sub": 0, "records": [{}], "cut": 10}})) == 10
    assert decode_race_request(race_request("BRPlyOp", day=1, pairing=2, side=1, op=0, count=4)) == {
        "request": "BRPlyOp", "day": 1, "pairing": 2, "side": 1, "op": 0, "count": 4}
    assert decode_race_request(race_request("BRDrawLots", n=4000000000)) == {"request": "BRDrawLots",
                                                                             "n": 4000000000}
    for bad in (game_wire.encode_request("BRDrawLots", [("i", 5)]), game_wire.encode_request("BRSrhFA", [("i", 1)]),
                game_wire.encode_request("ReqRkLs", [])):
        try:
            decode_race_request(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    try:
        qualify_record(name="x" * 18)
    except WireError:
        pass
    else:
        raise AssertionError("18-character name")
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, race_request, decode_race_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
