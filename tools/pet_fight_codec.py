#!/usr/bin/python3
"""Pet views, creature fights and pet mixing on the wire, for the test peers.

Server to client: message 136, byte 1 the sub-id (all fields little-endian):
  5  pet view (181 bytes): owner player id u32 @2, pet id u32 @6, the full
     pet record (171 bytes, tools/pet_codec.py) @10; its model NPC template
     lies at @141
  6  rank list: first value u32 @2, second value u16 @6, n u8 @8, then n
     entries of 19 bytes {rank u16, name in 17 bytes}
  7  challenge list: replace flag u8 @2, then entries of 26 bytes {rank u16,
     pet template u16, name in 17 bytes, profession u8, fight value i32}
  8  fight result (220 bytes): fight UUID 50 bytes @2, target name 17 @52,
     target profession u8 @69, own pet UUID 50 @70, own pet name 17 @120,
     own pet template u16 @137, target pet UUID 50 @139, target pet name 17
     @189, target pet template u16 @206, result type (high four bits) and
     rank change (low four bits) u8 @208, challenger flag u8 @209, gold i32
     @210, silver i32 @214, rank after the fight u16 @218
A name field of 17 bytes may be filled without a NUL ("name_raw": HEX gives
its bytes as they are).

Client to server: the named requests of pet mixing, creature fights and pet
views, arguments in order (u unsigned, i signed, s text); see REQUESTS.

JSON form (the scripted server's message kind and the encode command):
  {"petfight": {"msg": 136, "sub": 5, "owner": N, "id": N, "record": {...}}}
       ("record" holds pet_codec.full_record's fields)
  {"petfight": {"msg": 136, "sub": 6, "first": N, "second": N,
                "entries": [[RANK, NAME], ...], "n": COUNT (default: entries)}}
  {"petfight": {"msg": 136, "sub": 7, "replace": 0|1,
                "entries": [{"rank": R, "template": T, "name": S, "prof": P,
                             "fight_val": V}, ...]}}
  {"petfight": {"msg": 136, "sub": 8, "fight_uuid": S, "target_name": S, ...,
                "result_type": 2, "rank_chg": 1, ...}}
"cut": N keeps the first N bytes, "extra": N appends N zero bytes.

Command line:
  pet_fight_codec.py encode      each line a message in the JSON form -> hex
  pet_fight_codec.py decode      each line a client message in hex -> JSON of
                                 the request: {"request": NAME, ARG: VALUE}
  A line that does not encode or decode answers "bad REASON".
  pet_fight_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

try:
    import pet_codec  # noqa: E402
except ImportError:  # the pets' own codec is not there: records are built here
    pet_codec = None

JSON_KINDS = ("petfight",)

CREATURE = 136
SUB_VIEW, SUB_RANK, SUB_CHALLENGE, SUB_RESULT = 5, 6, 7, 8
FULL_RECORD = 171
VIEW_BYTES = 10 + FULL_RECORD
RANK_ENTRY = 19
CHALLENGE_ENTRY = 26
RESULT_BYTES = 220
NAME = 17
UUID = 50
RECORD_MODEL = 131

_u32 = game_wire.u32


def _i32(v) -> int:
    v = _u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def _name(name="", name_raw=None, size=NAME) -> bytes:
    if name_raw is not None:
        return game_wire.raw_field(name_raw, size)
    return game_wire.padded_text(name, size)


def full_record(**fields) -> bytes:
    """The pet record of a view: pet_codec's when it is there; otherwise only
    the model NPC template ("model") is set."""
    if pet_codec is not None:
        return pet_codec.full_record(**fields)
    body = bytearray(FULL_RECORD)
    struct.pack_into("<I", body, RECORD_MODEL, _u32(fields.get("model", 0)))
    return bytes(body)


def pet_view(owner=0, id=0, record=None) -> bytes:
    body = struct.pack("<BBII", CREATURE, SUB_VIEW, _u32(owner), _u32(id)) + full_record(**(record or {}))
    assert len(body) == VIEW_BYTES
    return body


def rank_list(first=0, second=0, entries=(), n=None) -> bytes:
    body = struct.pack("<BBIHB", CREATURE, SUB_RANK, _u32(first), second & 0xFFFF,
                       len(entries) if n is None else n)
    for entry in entries:
        rank, name = entry[0], entry[1]
        raw = entry[2] if len(entry) > 2 else None
        body += struct.pack("<H", rank & 0xFFFF) + _name(name, raw)
    return body


def challenge_entry(rank=0, template=0, name="", name_raw=None, prof=0, fight_val=0) -> bytes:
    body = struct.pack("<HH", rank & 0xFFFF, template & 0xFFFF) + _name(name, name_raw)
    body += struct.pack("<Bi", prof & 0xFF, _i32(fight_val))
    assert len(body) == CHALLENGE_ENTRY
    return body


def challenge_list(replace=0, entries=()) -> bytes:
    return bytes([CREATURE, SUB_CHALLENGE, replace]) + b"".join(challenge_entry(**e) for e in entries)


def fight_result(fight_uuid="", target_name="", target_prof=0, self_uuid="", self_name="", self_template=0,
                 target_uuid="", target_pet_name="", target_template=0, result_type=0, rank_chg=0, types=None,
                 challenge=0, gold=0, silver=0, rank=0, target_name_raw=None) -> bytes:
    body = bytes([CREATURE, SUB_RESULT]) + _name(fight_uuid, size=UUID) + _name(target_name, target_name_raw)
    body += bytes([target_prof & 0xFF]) + _name(self_uuid, size=UUID) + _name(self_name)
    body += struct.pack("<H", self_template & 0xFFFF) + _name(target_uuid, size=UUID) + _name(target_pet_name)
    body += struct.pack("<H", target_template & 0xFFFF)
    body += bytes([((result_type & 0x0F) << 4 | (rank_chg & 0x0F)) if types is None else types & 0xFF])
    body += struct.pack("<BiiH", challenge & 0xFF, _i32(gold), _i32(silver), rank & 0xFFFF)
    assert len(body) == RESULT_BYTES
    return body


def fight_message(sub, **fields) -> bytes:
    builders = {SUB_VIEW: pet_view, SUB_RANK: rank_list, SUB_CHALLENGE: challenge_list, SUB_RESULT: fight_result}
    if sub not in builders:
        raise WireError(f"sub-id {sub} is not a message of this codec")
    return builders[sub](**fields)


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "petfight", {CREATURE: fight_message})


# ---------------------------------------------------------------- requests

# Name -> the arguments in order as (tag, JSON key).
REQUESTS = {
    "ReqChgCrt": (("u", "id"),),
    "MixLock": (),
    "TwinMix": (),
    "SelfMix": (("u", "first"), ("u", "second")),
    "CelTwnMix": (),
    "ReqCFSR": (("i", "n"),),
    "ReqChall": (("i", "n"),),
    "ReqCFLR": (("s", "text"),),
    "ViewCrt": (("u", "owner"), ("u", "id")),
    "ViewCrtN": (("s", "name"), ("u", "id")),
    "ViewCrtU": (("s", "first"), ("s", "second")),
}


def fight_request(request, **args) -> bytes:
    if request not in REQUESTS:
        raise WireError(f"{request!r} is not a pet fight, mix or view request")
    values = []
    for tag, key in REQUESTS[request]:
        v = args[key]
        values.append(("s", v.encode("latin-1")) if tag == "s" else (tag, _u32(v) if tag == "u" else _i32(v)))
    return game_wire.encode_request(request, values)


def decode_fight_request(body: bytes) -> dict:
    """{"request": NAME, KEY: VALUE, ...}; another request, or arguments of
    other kinds or number, is an error."""
    name, values = game_wire.decode_request(body)
    if name not in REQUESTS:
        raise WireError(f"request {name!r} is not a pet fight, mix or view request")
    want = REQUESTS[name]
    if len(values) != len(want) or any(v[0] != tag for v, (tag, _) in zip(values, want)):
        raise WireError(f"{name} takes {''.join(t for t, _ in want)!r}, not {values!r}")
    out = {"request": name}
    for v, (tag, key) in zip(values, want):
        out[key] = v[1].decode("latin-1") if tag == "s" else v[1]
    return out


def _selftest() -> int:
    view = pet_view(owner=9, id=4, record={"template": 2, "model": 0x01020304})
    assert len(view) == 181 and view[:2] == b"\x88\x05" and struct.unpack_from("<II", view, 2) == (9, 4)
    assert struct.unpack_from("<I", view, 141)[0] == 0x01020304
    ranks = rank_list(first=0x11223344, second=7, entries=[[3, "Ann"], [5, "", "41" * 17]])
    assert len(ranks) == 9 + 2 * 19 and ranks[8] == 2 and struct.unpack_from("<IH", ranks, 2) == (0x11223344, 7)
    assert ranks[9 + 19 + 2:9 + 38] == b"A" * 17
    assert rank_list(entries=[[1, "x"]], n=3)[8] == 3
    ch = challenge_list(replace=1, entries=[{"rank": 2, "template": 3, "name": "Bo", "prof": 4, "fight_val": -1}])
    assert len(ch) == 29 and ch[2] == 1 and ch[3 + 21] == 4 and ch[-4:] == b"\xff\xff\xff\xff"
    res = fight_result(fight_uuid="f" * 60, result_type=2, rank_chg=1, gold=-5, rank=70000 & 0xFFFF)
    assert len(res) == 220 and res[208] == 0x21 and res[2:52] == b"f" * 50
    assert struct.unpack_from("<i", res, 210)[0] == -5
    assert len(message_from_json({"petfight": {"msg": 136, "sub": 8, "cut": 219}})) == 219
    for name, args in (("SelfMix", {"first": 7, "second": 9}), ("ReqChall", {"n": -2}), ("MixLock", {}),
                       ("ViewCrtN", {"name": "Ann", "id": 3}), ("ViewCrtU", {"first": "a", "second": "b"})):
        assert decode_fight_request(fight_request(name, **args)) == dict(request=name, **args), name
    for bad in (game_wire.encode_request("SelfMix", [("u", 7)]), game_wire.encode_request("MixLock", [("u", 1)]),
                game_wire.encode_request("Dismiss", [("u", 1)])):
        try:
            decode_fight_request(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None, decode_fight_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
