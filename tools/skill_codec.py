#!/usr/bin/python3
"""The skills' traffic, written from the wire layout, for the test peers.

Server to client (all fields little-endian, byte 0 the id):
  86  the own avatar's skill list (variable): skill points i32, then records
      of 9 bytes {skill id i16, level u8, state u8, enhancement mask u8,
      remaining cooldown ms i32}
  87  a cast result (7): NPC server id u32, accepted u8, result code u8
  88  words of one skill of the own avatar (variable): skill id i16, then
      records of 5 bytes {word index u8, value i32}
  89  a cooldown of the own avatar (8): skill id i16, operation u8 (0 start,
      1 clear), ms i32
  98  the own avatar's skill points (5): points i32

Client to server:
  16  a skill operation, always 33 bytes: byte 1 the sub-operation, then
      1 cast: skill id u16 at 2, target kind or ground x i32 at 4, target
        value i32 at 8, target extra i32 at 12, own x, y, z i32 at 16, 20,
        24, extra value i32 at 28, flag u8 at 32
      2 heading: heading i32 at 4, first i32 at 8, second i32 at 12
      3 cancel: nothing more
      4 heading while moving: as 2, and own x, y, z i32 at 16, 20, 24
      5 pair: first i32 at 16, second i32 at 20
      (bytes a sub-operation does not list are not read)
  named requests:
      "ReqRmvSkill"  u skill id
      "SkillLvUp"    u skill id, i cost type, u times
      "SkillEnhce"   u skill id, i enhancement index
      "SetPray"      t {u skill id: u wanted state, ...} (pairs in id order)

JSON form (the scripted server's message kind and the encode command):
  {"skill": {"msg": 86, "points": P, "skills": [[ID, LEVEL, STATE, MASK, CD], ...]}}
  {"skill": {"msg": 87, "id": N, "accepted": A, "code": C}}
  {"skill": {"msg": 88, "skill": S, "words": [[INDEX, VALUE], ...]}}
  {"skill": {"msg": 89, "skill": S, "op": O, "ms": MS}}
  {"skill": {"msg": 98, "points": P}}
"cut": N keeps the first N bytes, "extra": N appends N zero bytes (what a
faulty server would send).

Command line:
  skill_codec.py encode     each line of standard input a message in the
                            JSON form -> its hex; a line {"request": NAME,
                            FIELD: VALUE, ...} (the decoder's form below)
                            -> the hex of that request as a client sends it
  skill_codec.py decode     each line a client message in hex -> JSON:
                            {"msg": 16, "op": 1, "skill": .., "kind": ..,
                             "value": .., "extra": .., "x": .., "y": .., "z": ..,
                             "extra_value": .., "flag": ..} (only the fields
                            of the sub-operation), or {"request": NAME, ...}
                            with the request's arguments by name
  A line that does not encode or decode answers "bad REASON".
  skill_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("skill",)

SKILL_LIST = 86
CAST_RESULT = 87
SKILL_WORDS = 88
COOL_DOWN = 89
SKILL_POINTS = 98
CLIENT_SKILL = 16
CLIENT_SKILL_BYTES = 33

# The fields of each sub-operation of client message 16: (name, offset, format).
CLIENT_OPS = {
    1: (("skill", 2, "<H"), ("kind", 4, "<i"), ("value", 8, "<i"), ("extra", 12, "<i"), ("x", 16, "<i"),
        ("y", 20, "<i"), ("z", 24, "<i"), ("extra_value", 28, "<i"), ("flag", 32, "<B")),
    2: (("heading", 4, "<i"), ("first", 8, "<i"), ("second", 12, "<i")),
    3: (),
    4: (("heading", 4, "<i"), ("first", 8, "<i"), ("second", 12, "<i"), ("x", 16, "<i"), ("y", 20, "<i"),
        ("z", 24, "<i")),
    5: (("first", 16, "<i"), ("second", 20, "<i")),
}

# The named requests: their argument names and tags, in order.
REQUESTS = {
    "ReqRmvSkill": (("skill", "u"),),
    "SkillLvUp": (("skill", "u"), ("cost_type", "i"), ("times", "u")),
    "SkillEnhce": (("skill", "u"), ("index", "i")),
}
SET_PRAY = "SetPray"


_u32 = game_wire.u32


def _signed(value: int) -> int:
    return value - (1 << 32) if value >= (1 << 31) else value


def skill_list(points=0, skills=()) -> bytes:
    body = struct.pack("<Bi", SKILL_LIST, points)
    for skill, level, state, mask, cd in skills:
        body += struct.pack("<hBBBi", skill, level, state, mask, cd)
    return body


def cast_result(id, accepted=1, code=0) -> bytes:
    return struct.pack("<BIBB", CAST_RESULT, _u32(id), accepted, code)


def skill_words(skill, words=()) -> bytes:
    body = struct.pack("<Bh", SKILL_WORDS, skill)
    for index, value in words:
        body += struct.pack("<BI", index, _u32(value))
    return body


def cool_down(skill, op=0, ms=0) -> bytes:
    return struct.pack("<BhBi", COOL_DOWN, skill, op, ms)


def skill_points(points) -> bytes:
    return struct.pack("<Bi", SKILL_POINTS, points)


BUILDERS = {SKILL_LIST: skill_list, CAST_RESULT: cast_result, SKILL_WORDS: skill_words, COOL_DOWN: cool_down,
            SKILL_POINTS: skill_points}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "skill", BUILDERS)


# ---------------------------------------------------------------- client side

def client_skill(op, **fields) -> bytes:
    """Client message 16 with the fields of its sub-operation (unlisted
    bytes 0); what a client would send."""
    if op not in CLIENT_OPS:
        raise WireError(f"sub-operation {op} unknown")
    body = bytearray(CLIENT_SKILL_BYTES)
    body[0], body[1] = CLIENT_SKILL, op
    for name, offset, fmt in CLIENT_OPS[op]:
        value = fields.pop(name, 0)
        struct.pack_into(fmt, body, offset, value)
    if fields:
        raise WireError(f"sub-operation {op} has no field {sorted(fields)[0]}")
    return bytes(body)


def decode_client_skill(body: bytes) -> dict:
    if len(body) != CLIENT_SKILL_BYTES or body[0] != CLIENT_SKILL:
        raise WireError(f"not a skill message of {CLIENT_SKILL_BYTES} bytes")
    op = body[1]
    if op not in CLIENT_OPS:
        raise WireError(f"sub-operation {op} unknown")
    out = {"msg": CLIENT_SKILL, "op": op}
    for name, offset, fmt in CLIENT_OPS[op]:
        out[name] = struct.unpack_from(fmt, body, offset)[0]
    return out


def request(name, **fields) -> bytes:
    """A named request of this module from its fields by name; "SetPray"
    takes "pairs": [[skill, wanted], ...]."""
    if name == SET_PRAY:
        pairs = [(("u", _u32(s)), ("u", _u32(w))) for s, w in fields.pop("pairs", [])]
        if fields:
            raise WireError(f"{SET_PRAY} has no field {sorted(fields)[0]}")
        return game_wire.encode_request(name, [("t", pairs)])
    return game_wire.encode_layout_request(name, REQUESTS, fields, "a skill")


def decode_request(body: bytes) -> dict:
    """The fields of one of this module's named requests; other requests,
    other tags or other argument counts are errors."""
    name, values = game_wire.decode_request(body)
    out = {"request": name}
    if name == SET_PRAY:
        if len(values) != 1 or values[0][0] != "t":
            raise WireError(f"{SET_PRAY} takes one table, not {values!r}")
        pairs = []
        for key, value in values[0][1]:
            if key[0] != "u" or value[0] != "u":
                raise WireError(f"{SET_PRAY} pair {key!r}: {value!r} not unsigned")
            pairs.append([key[1], _signed(value[1])])
        out["pairs"] = pairs
        return out
    if name not in REQUESTS:
        raise WireError(f"request {name!r} is not a skill request")
    return game_wire.decode_layout_values(name, values, REQUESTS[name])


def decode_client(body: bytes) -> dict:
    if body and body[0] == CLIENT_SKILL:
        return decode_client_skill(body)
    return decode_request(body)


# ---------------------------------------------------------------- the record

def _describe_list(body: bytes) -> str:
    if len(body) < 5:
        raise WireError("shorter than 5 bytes")
    (points,) = struct.unpack_from("<i", body, 1)
    records = [struct.unpack_from("<hBBBi", body, 5 + 9 * k) for k in range((len(body) - 5) // 9)]
    return f"points={points} " + " ".join("%d:lv%d/st%d/m%d/cd%d" % r for r in records)


def _describe_words(body: bytes) -> str:
    if len(body) < 3:
        raise WireError("shorter than 3 bytes")
    (skill,) = struct.unpack_from("<h", body, 1)
    words = [struct.unpack_from("<Bi", body, 3 + 5 * k) for k in range((len(body) - 3) // 5)]
    return f"skill={skill} " + " ".join(f"{k}={v}" for k, v in words)


def _fixed(length, fmt, names):
    def describe(body: bytes) -> str:
        if len(body) != length:
            raise WireError(f"{len(body)} bytes, not {length}")
        values = struct.unpack_from(fmt, body, 1)
        return " ".join(f"{n}={v}" for n, v in zip(names, values))
    return describe


def _describe_client(body: bytes) -> str:
    fields = decode_client_skill(body)
    return " ".join(f"{k}={v}" for k, v in fields.items() if k != "msg")


game_wire.register_server_message(SKILL_LIST, "skill-list", _describe_list)
game_wire.register_server_message(CAST_RESULT, "cast-result", _fixed(7, "<IBB", ("npc", "accepted", "code")))
game_wire.register_server_message(SKILL_WORDS, "skill-words", _describe_words)
game_wire.register_server_message(COOL_DOWN, "skill-cd", _fixed(8, "<hBi", ("skill", "op", "ms")))
game_wire.register_server_message(SKILL_POINTS, "skill-points", _fixed(5, "<i", ("points",)))
game_wire.register_client_message(CLIENT_SKILL, "skill", _describe_client)


# ---------------------------------------------------------------- checks

def _expect_error(fn, *args):
    try:
        fn(*args)
    except WireError:
        return
    raise AssertionError(f"{fn.__name__}{args!r} did not fail")


def _selftest() -> int:
    # Byte vectors worked out by hand from the layouts above.
    assert skill_list(7, [(12, 3, 2, 5, -1)]).hex() == "56" "07000000" "0c00" "03" "02" "05" "ffffffff"
    assert cast_result(0x01020304, 1, 10).hex() == "57" "04030201" "01" "0a"
    assert skill_words(-2, [(47, -1), (0, 2)]).hex() == "58" "feff" "2f" "ffffffff" "00" "02000000"
    assert cool_down(300, 1, 1500).hex() == "59" "2c01" "01" "dc050000"
    assert skill_points(-3).hex() == "62" "fdffffff"
    assert len(message_from_json({"skill": {"msg": 86, "points": 1, "skills": [[1, 1, 2, 0, 0]], "cut": 13}})) == 13
    assert message_from_json({"skill": {"msg": 98, "points": 1, "extra": 2}})[-2:] == b"\0\0"

    cast = bytes.fromhex("10" "01" "0900" "ffffffff" "15000000" "00000180" "40010000" "80020000" "c0030000"
                         "ffffffff" "01")
    assert len(cast) == 33
    assert decode_client_skill(cast) == {"msg": 16, "op": 1, "skill": 9, "kind": -1, "value": 21,
                                         "extra": -2147418112, "x": 320, "y": 640, "z": 960,
                                         "extra_value": -1, "flag": 1}
    assert client_skill(1, skill=9, kind=-1, value=21, extra=-2147418112, x=320, y=640, z=960, extra_value=-1,
                        flag=1) == cast
    assert decode_client_skill(client_skill(3)) == {"msg": 16, "op": 3}
    assert decode_client_skill(client_skill(5, first=4, second=-4)) == {"msg": 16, "op": 5, "first": 4,
                                                                        "second": -4}
    _expect_error(decode_client_skill, cast[:32])
    _expect_error(decode_client_skill, cast + b"\0")
    _expect_error(decode_client_skill, bytes([16, 6]) + bytes(31))

    lvup = request("SkillLvUp", skill=40, cost_type=2, times=1)
    assert lvup == (b"\0" + b"SkillLvUp".ljust(32, b"\0") + b"u" + struct.pack("<I", 40) + b"i"
                    + struct.pack("<i", 2) + b"u" + struct.pack("<I", 1))
    assert decode_request(lvup) == {"request": "SkillLvUp", "skill": 40, "cost_type": 2, "times": 1}
    pray = request(SET_PRAY, pairs=[[3, 1], [7, 0]])
    assert pray[33:] == (b"t" + b"u" + struct.pack("<I", 3) + b"u" + struct.pack("<I", 1)
                         + b"u" + struct.pack("<I", 7) + b"u" + struct.pack("<I", 0) + b"n")
    assert decode_request(pray) == {"request": SET_PRAY, "pairs": [[3, 1], [7, 0]]}
    assert decode_request(request(SET_PRAY)) == {"request": SET_PRAY, "pairs": []}
    assert decode_request(request("SkillEnhce", skill=5, index=-1)) == {"request": "SkillEnhce", "skill": 5,
                                                                       "index": -1}
    assert decode_request(request("ReqRmvSkill", skill=5)) == {"request": "ReqRmvSkill", "skill": 5}
    for bad in (game_wire.encode_request("SkillLvUp", [("u", 40), ("u", 2), ("u", 1)]),
                game_wire.encode_request("SkillLvUp", [("u", 40), ("i", 2)]),
                game_wire.encode_request("ReqRmvSkill", [("i", 5)]),
                game_wire.encode_request(SET_PRAY, [("t", [(("i", 3), ("u", 1))])]),
                game_wire.encode_request(SET_PRAY, []),
                game_wire.encode_request("RmvStatus", [("u", 5)])):
        _expect_error(decode_request, bad)
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, request, decode_client)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
