#!/usr/bin/python3
"""The mounts' traffic, written from the wire layout, for the test peers.

Server to client (all fields little-endian, byte 0 the id):
  80  unary values of a ride: ride id u32, then records {index u8, value i32}
  81  accumulators of a ride: ride id u32, then records {accumulator u8,
      one byte not read, value i32}
  82  a ride record (117 bytes):
        1 ride id u32, 5 template u16, 7 experience 8 bytes, 15 level u32,
        19 name 32 bytes, 51 strength u16, 53 colour u8, 54 feed level u8,
        55 unary 3 u8, 56 failed feeds u16, 58 bind u8, 59 six growth u8,
        65 eight accumulator finals i32, 97 ten skill ids u16
  83  skills of a ride: ride id u32, count u8, count x skill id u32
  84  the ride record of another player's mount, then the owner id u32 (121)

Client to server, named requests (u unsigned, s text):
  ReqActiveRide u id · ReqRmvRide u id · RideRename u id, s name ·
  ReqSeat u value · ReqFeed · ReqRevive u value ·
  ReqRideStySkl u ride, u item, u skill, u replacement item ·
  ViewRide u owner, u ride · ViewRideN s owner name, u ride

JSON form (the scripted server's message kind and the encode command):
  {"ride": {"msg": 80, "id": N, "values": [[INDEX, VALUE], ...]}}
  {"ride": {"msg": 81, "id": N, "values": [[ACC, VALUE], ...]}}
  {"ride": {"msg": 82, "id": N, "template": T, "exp": E, "level": L,
            "name": S, "strength": .., "color": .., "feed": .., "unary3": ..,
            "failed": .., "bind": .., "growth": [6], "finals": [8],
            "skills": [up to 10]}}
  {"ride": {"msg": 83, "id": N, "skills": [...], "count": C (default len)}}
  {"ride": {"msg": 84, ... as 82 ..., "owner": O}}
"cut": N keeps the first N bytes, "extra": N appends N zero bytes.

Command line:
  ride_codec.py encode      each line a message in the JSON form -> hex
  ride_codec.py decode      each line a client request in hex -> JSON
                            {"request": NAME, "args": [values]}
  A line that does not encode or decode answers "bad REASON".
  ride_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("ride",)

RIDE_UNARY = 80
RIDE_ACCS = 81
RIDE_ADD = 82
RIDE_SKILLS = 83
RIDE_VIEW = 84
RECORD_BYTES = 117
VIEW_BYTES = 121

# Request name -> argument tags in order.
REQUESTS = {
    "ReqActiveRide": "u", "ReqRmvRide": "u", "RideRename": "us", "ReqSeat": "u", "ReqFeed": "",
    "ReqRevive": "u", "ReqRideStySkl": "uuuu", "ViewRide": "uu", "ViewRideN": "su",
}

_u32 = game_wire.u32


def ride_unary(id, values=()) -> bytes:
    body = struct.pack("<BI", RIDE_UNARY, _u32(id))
    for index, value in values:
        body += struct.pack("<Bi", index, value)
    return body


def ride_accs(id, values=()) -> bytes:
    body = struct.pack("<BI", RIDE_ACCS, _u32(id))
    for acc, value in values:
        body += struct.pack("<BBi", acc, 0, value)
    return body


def _record(msg, id, template=1, exp=0, level=1, name="", strength=0, color=0, feed=0, unary3=0, failed=0,
            bind=0, growth=(), finals=(), skills=()) -> bytes:
    growth = list(growth) + [0] * (6 - len(growth))
    finals = list(finals) + [0] * (8 - len(finals))
    skills = list(skills) + [0] * (10 - len(skills))
    if len(growth) != 6 or len(finals) != 8 or len(skills) != 10:
        raise WireError("too many growth values, finals or skills")
    body = struct.pack("<BIHQI", msg, _u32(id), template, exp & 0xFFFFFFFFFFFFFFFF, _u32(level))
    body += game_wire.text_field(name, 32)
    body += struct.pack("<HBBBHB", strength, color, feed, unary3, failed, bind)
    body += bytes(growth)
    body += struct.pack("<8i", *finals)
    body += struct.pack("<10H", *skills)
    assert len(body) == RECORD_BYTES
    return body


def ride_add(id, **fields) -> bytes:
    return _record(RIDE_ADD, id, **fields)


def ride_skills(id, skills=(), count=None) -> bytes:
    count = len(skills) if count is None else count
    return struct.pack("<BIB", RIDE_SKILLS, _u32(id), count) + b"".join(struct.pack("<I", _u32(s)) for s in skills)


def ride_view(id, owner=0, **fields) -> bytes:
    return _record(RIDE_VIEW, id, **fields) + struct.pack("<I", _u32(owner))


BUILDERS = {RIDE_UNARY: ride_unary, RIDE_ACCS: ride_accs, RIDE_ADD: ride_add, RIDE_SKILLS: ride_skills,
            RIDE_VIEW: ride_view}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "ride", BUILDERS)


def request(name, args) -> bytes:
    tags = REQUESTS[name]
    return game_wire.encode_request(
        name, [(t, a.encode("latin-1") if t == "s" else a) for t, a in zip(tags, args)])


def decode_ride_request(body: bytes) -> dict:
    """A mount request: its name and argument values; a request of another
    name, or arguments of other kinds or number, is an error."""
    name, values = game_wire.decode_request(body)
    if name not in REQUESTS:
        raise WireError(f"request {name!r} is not a mount request")
    tags = "".join(v[0] for v in values)
    if tags != REQUESTS[name]:
        raise WireError(f"{name} takes {REQUESTS[name]!r}, not {tags!r}")
    return {"request": name, "args": [v[1].decode("latin-1") if v[0] == "s" else v[1] for v in values]}


def _describe_record(length):
    def describe(body: bytes) -> str:
        if len(body) < length:
            raise WireError(f"{len(body)} bytes, not {length}")
        id, template = struct.unpack_from("<IH", body, 1)
        return f"ride={id} template={template} name={game_wire.field_text(body[19:51])}"
    return describe


game_wire.register_server_message(RIDE_UNARY, "ride-unary")
game_wire.register_server_message(RIDE_ACCS, "ride-accs")
game_wire.register_server_message(RIDE_ADD, "ride-add", _describe_record(RECORD_BYTES))
game_wire.register_server_message(RIDE_SKILLS, "ride-skills")
game_wire.register_server_message(RIDE_VIEW, "ride-view", _describe_record(VIEW_BYTES))


def _selftest() -> int:
    assert ride_unary(7, [(14, 3)]).hex() == "50" "07000000" "0e03000000"
    assert ride_accs(7, [(1, -1)]).hex() == "51" "07000000" "0100ffffffff"
    rec = ride_add(9, template=2, exp=(1 << 32) + 5, name="x" * 40, skills=[1, 4001])
    assert len(rec) == RECORD_BYTES and rec[7:15] == bytes([5, 0, 0, 0, 1, 0, 0, 0])
    assert rec[19 + 31] == 0 and rec[97:101] == bytes([1, 0, 0xA1, 0x0F])
    assert len(ride_view(9, owner=5)) == VIEW_BYTES
    assert ride_skills(7, [1, 2], count=3)[5] == 3
    assert decode_ride_request(request("RideRename", [3, "Bob"])) == {"request": "RideRename", "args": [3, "Bob"]}
    assert decode_ride_request(request("ReqFeed", [])) == {"request": "ReqFeed", "args": []}
    for bad in (game_wire.encode_request("ReqSeat", [("i", 5)]), game_wire.encode_request("Other", [("u", 5)])):
        try:
            decode_ride_request(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None, decode_ride_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
