#!/usr/bin/python3
"""The missiles' server messages, written from the wire layout, for the test peers.

Server to client (all fields little-endian, byte 0 the id):
  90  a missile's position (17): missile id i32, x, y, z i32
  91  a missile casts its sub-skill (32): missile id i32, 12 bytes not read,
      target kind i32, target value i32, cast parameter i32, cast serial u16,
      class mask u8
  92  create a missile from a direction vector (47): missile id i32, template
      u16, skill u16, x, y, z i32, direction x, y, z i32 (65,536 = 1), speed
      i16, vertical speed i16, caster id u32, followed id u32 (0 none), tick u16
  93  create a missile from angles (52): missile id i32, template u16, skill
      u16, caster id u32, followed id u32, tick i32, 3 bytes not read, yaw,
      pitch, roll u16, x, y, z i32, path sums a, b, c i16, path branch u8
      (255: none), path segment u16, speed-limits flag u8
  94  place a missile (27): missile id i32, x, y, z i32, path sums a, b, c
      i16, path branch u8, path segment u16, speed-limits flag u8
  95  end a missile (variable): missile id i32, operation u8, and for
      operation 1 an NPC id i32 (6 bytes, 10 for operation 1)
  96  a missile's speeds (22): missile id i32, 12 bytes not read, speed i16,
      vertical speed i16, speed-limits flag u8

JSON form (the scripted server's message kind and the encode command):
  {"missile": {"msg": 90, "id": M, "x": X, "y": Y, "z": Z}}
  {"missile": {"msg": 91, "id": M, "kind": K, "value": V, "param": P, "serial": S, "mask": B}}
  {"missile": {"msg": 92, "id": M, "template": T, "skill": S, "x": .., "y": .., "z": ..,
               "dir": [DX, DY, DZ], "speed": V, "zspeed": VZ, "caster": C,
               "followed": F, "tick": K}}
  {"missile": {"msg": 93, "id": M, "template": T, "skill": S, "caster": C, "followed": F,
               "tick": K, "yaw": A, "pitch": P, "roll": R, "x": .., "y": .., "z": ..,
               "sums": [A, B, C], "branch": B, "segment": G, "limits": L}}
  {"missile": {"msg": 94, "id": M, "x": .., "y": .., "z": .., "sums": [A, B, C],
               "branch": B, "segment": G, "limits": L}}
  {"missile": {"msg": 95, "id": M, "op": O, "npc": N}}      (npc only for op 1)
  {"missile": {"msg": 96, "id": M, "speed": V, "zspeed": VZ, "limits": L}}
Fields left out are 0 (branch 255). "cut": N keeps the first N bytes,
"extra": N appends N zero bytes (what a faulty server would send). Ids may
be given signed or unsigned.

Command line:
  missile_codec.py encode     each line of standard input a message in the
                              JSON form -> its hex ("bad REASON" when it
                              does not encode)
  missile_codec.py --selftest the codec's own checks
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("missile",)

MISSILE_POS = 90
MISSILE_CAST = 91
MISSILE_CREATE = 92
MISSILE_CREATE_ANGLES = 93
MISSILE_PLACE = 94
MISSILE_END = 95
MISSILE_SPEEDS = 96

LENGTHS = {MISSILE_POS: 17, MISSILE_CAST: 32, MISSILE_CREATE: 47, MISSILE_CREATE_ANGLES: 52, MISSILE_PLACE: 27,
           MISSILE_SPEEDS: 22}


_u32 = game_wire.u32


def _placement(x, y, z, sums, branch, segment, limits) -> bytes:
    a, b, c = sums
    return struct.pack("<iiihhhBHB", x, y, z, a, b, c, branch, segment, limits)


def missile_pos(id, x=0, y=0, z=0) -> bytes:
    return struct.pack("<BIiii", MISSILE_POS, _u32(id), x, y, z)


def missile_cast(id, kind=0, value=0, param=0, serial=0, mask=0) -> bytes:
    return struct.pack("<BI", MISSILE_CAST, _u32(id)) + bytes(12) + struct.pack("<iiiHB", kind, value, param,
                                                                              serial, mask)


def missile_create(id, template=0, skill=0, x=0, y=0, z=0, dir=(0, 0, 0), speed=0, zspeed=0, caster=0,
                   followed=0, tick=0) -> bytes:
    dx, dy, dz = dir
    return struct.pack("<BIHHiiiiiihhIIH", MISSILE_CREATE, _u32(id), template, skill, x, y, z, dx, dy, dz, speed,
                       zspeed, _u32(caster), _u32(followed), tick)


def missile_create_angles(id, template=0, skill=0, caster=0, followed=0, tick=0, yaw=0, pitch=0, roll=0, x=0,
                          y=0, z=0, sums=(0, 0, 0), branch=255, segment=0, limits=0) -> bytes:
    head = struct.pack("<BIHHIIi", MISSILE_CREATE_ANGLES, _u32(id), template, skill, _u32(caster),
                       _u32(followed), tick)
    return head + bytes(3) + struct.pack("<HHH", yaw, pitch, roll) + _placement(x, y, z, sums, branch, segment,
                                                                                limits)


def missile_place(id, x=0, y=0, z=0, sums=(0, 0, 0), branch=255, segment=0, limits=0) -> bytes:
    return struct.pack("<BI", MISSILE_PLACE, _u32(id)) + _placement(x, y, z, sums, branch, segment, limits)


def missile_end(id, op=0, npc=None) -> bytes:
    body = struct.pack("<BIB", MISSILE_END, _u32(id), op)
    if op == 1:
        body += struct.pack("<I", _u32(npc if npc is not None else 0))
    elif npc is not None:
        raise WireError("only operation 1 carries an NPC id")
    return body


def missile_speeds(id, speed=0, zspeed=0, limits=0) -> bytes:
    return struct.pack("<BI", MISSILE_SPEEDS, _u32(id)) + bytes(12) + struct.pack("<hhB", speed, zspeed, limits)


BUILDERS = {MISSILE_POS: missile_pos, MISSILE_CAST: missile_cast, MISSILE_CREATE: missile_create, MISSILE_CREATE_ANGLES: missile_create_angles,
            MISSILE_PLACE: missile_place, MISSILE_END: missile_end, MISSILE_SPEEDS: missile_speeds}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "missile", BUILDERS)


def _describe(body: bytes) -> str:
    msg = body[0]
    if msg in LENGTHS and len(body) != LENGTHS[msg]:
        raise WireError(f"{len(body)} bytes, not {LENGTHS[msg]}")
    if msg == MISSILE_END:
        if len(body) < 6 or (body[5] == 1 and len(body) < 10):
            raise WireError("too short")
        return f"missile={struct.unpack_from('<i', body, 1)[0]} op={body[5]}"
    return f"missile={struct.unpack_from('<i', body, 1)[0]}"


for _msg, _name in ((MISSILE_POS, "missile-pos"), (MISSILE_CAST, "missile-cast"), (MISSILE_CREATE, "missile-create"),
                    (MISSILE_CREATE_ANGLES, "missile-create-angles"), (MISSILE_PLACE, "missile-place"),
                    (MISSILE_END, "missile-end"), (MISSILE_SPEEDS, "missile-speeds")):
    game_wire.register_server_message(_msg, _name, _describe)


def _selftest() -> int:
    # Worked out by hand from the layouts.
    assert missile_pos(7, 1, -1, 2).hex() == "5a" "07000000" "01000000" "ffffffff" "02000000"
    created = missile_create(-2, 3, 4, 10, 20, 30, (65536, 0, -1), 500, -5, 9, 0, 65535)
    assert created.hex() == ("5c" "feffffff" "0300" "0400" "0a000000" "14000000" "1e000000" "00000100" "00000000"
                             "ffffffff" "f401" "fbff" "09000000" "00000000" "ffff")
    angles = missile_create_angles(5, 1, 2, 3, 4, 6, 16384, 100, 200, 7, 8, 9, (1, -1, 2), 255, 513, 1)
    assert angles.hex() == ("5d" "05000000" "0100" "0200" "03000000" "04000000" "06000000" "000000" "0040" "6400"
                            "c800" "07000000" "08000000" "09000000" "0100" "ffff" "0200" "ff" "0102" "01")
    assert missile_place(5, 1, 2, 3, (4, 5, 6), 0, 7, 1)[23:] == bytes([0, 7, 0, 1])
    assert missile_cast(5, -1, 2, -3, 65535, 7).hex() == ("5b" "05000000" + "00" * 12 + "ffffffff" "02000000"
                                                          "fdffffff" "ffff" "07")
    assert missile_end(5).hex() == "5f" "05000000" "00"
    assert missile_end(5, 1, 300).hex() == "5f" "05000000" "01" "2c010000"
    assert missile_speeds(5, -2, 3, 1).hex() == "60" "05000000" + "00" * 12 + "feff" "0300" "01"
    for msg, length in LENGTHS.items():
        assert len(BUILDERS[msg](1)) == length, msg
    assert len(message_from_json({"missile": {"msg": 95, "id": 1, "op": 1, "npc": 2, "cut": 9}})) == 9
    assert message_from_json({"missile": {"msg": 90, "id": 1, "extra": 2}})[-2:] == b"\0\0"
    for bad in ({"missile": {"msg": 97, "id": 1}}, {"missile": {"msg": 95, "id": 1, "op": 0, "npc": 2}},
                {"missile": {"msg": 90, "id": 1 << 32}}):
        try:
            message_from_json(bad)
        except WireError:
            continue
        raise AssertionError(bad)
    return 0


def main(argv) -> int:
    return game_wire.encode_main(argv, __doc__, _selftest, message_from_json)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
