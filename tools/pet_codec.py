#!/usr/bin/python3
"""The pets' traffic, written from the wire layout, for the test peers.

Server to client: message 136, byte 1 the sub-id (all fields little-endian):
  0  a new pet and 4  a held pet again: the pet record
       pet id u32 @2, template u16 @6, model NPC template u32 @8, type u8 @12,
       mix probability u8 @13, base addend i32 @14, fit factor u8 @18,
       genius i32 @19, grow i32 @23, character u8 @27, guard type u8 @28,
       lifetime i32 @29, level u16 @33, experience u32 @35, 4 unread bytes @39,
       fit i32 @43, loyalty i32 @47, manual skill index u8 @51, mix times u8
       @52, time limit u32 @53, bind u8 @57, value 11 i32 @58, flags u32 @62,
       six random percentages u8 @66, then the name and its NUL @72
  1  unary values: pet id u32, then records {index u8, value i32}
  2  attribute parts: pet id u32, then groups {attribute u8, mask u8, one
     i32 per set mask bit 0..3, in bit order}
  3  description skills: pet id u32, nine skill ids u32

The full pet record (171 bytes; the pet view and the sale stall carry it):
  52 bytes the client does not read, template u16 @52, type u8 @54, mix
  probability u8 @55, base addend i32 @56, fit factor u8 @60, genius i32 @61,
  grow i32 @65, character u8 @69, guard type u8 @70, lifetime i32 @71, level
  u16 @75, experience u32 @77, 4 bytes @81, fit i32 @85, loyalty i32 @89,
  manual skill index u8 @93, mix times u8 @94, nine skill ids u32 @95, model
  NPC template u32 @131, six random percentages u8 @135, name in 17 bytes
  @141, time limit u32 @158, bind u8 @162, value 11 i32 @163, flags u32 @167.

Client to server: the named requests of the pets, arguments in order
(u unsigned, i signed, s text); see REQUESTS.

JSON form (the scripted server's message kind and the encode command):
  {"pet": {"msg": 136, "sub": 0, "id": N, "template": T, ...record fields...,
           "name": "text"}}   ("name_raw": HEX replaces the name and its NUL)
  {"pet": {"msg": 136, "sub": 1, "id": N, "unary": [[INDEX, VALUE], ...]}}
  {"pet": {"msg": 136, "sub": 2, "id": N, "groups": [[ATTR, MASK, [V, ...]], ...]}}
  {"pet": {"msg": 136, "sub": 3, "id": N, "skills": [S0, ..., S8]}}
"cut": N keeps the first N bytes, "extra": N appends N zero bytes (what a
faulty server would send). Values may be given signed or unsigned.

Command line:
  pet_codec.py encode      each line of standard input a message in the JSON
                           form -> its hex
  pet_codec.py decode      each line a client message in hex -> JSON of the
                           pet request: {"request": NAME, ARG: VALUE, ...}
  pet_codec.py full        each line the fields of a full pet record as a
                           JSON object (full_record's names) -> its hex
  A line that does not encode or decode answers "bad REASON".
  pet_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("pet",)

CREATURE = 136
SUB_ADD, SUB_UNARY, SUB_COMPOUND, SUB_SKILLS, SUB_REFRESH = 0, 1, 2, 3, 4
RECORD_FIXED = 72
FULL_RECORD = 171
SKILL_SLOTS = 9

_u32 = game_wire.u32


def _i32(v) -> int:
    v = _u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def _record_fields(id=0, template=0, model=0, type=0, mix_prob=0, base_addend=0, fit_factor=0, genius=0,
                   grow=0, character=0, guard_type=0, lifetime=0, level=1, exp=0, unread=0, fit=0, loyal=0,
                   manual_skill=0, mix_times=0, time_limit=0, bind=0, value11=0, flags=0, rand=(0,) * 6) -> bytes:
    rand = list(rand) + [0] * (6 - len(rand))
    return struct.pack("<IHIBBiBiiBBiHIIiiBBIBiI6B", _u32(id), template, _u32(model), type, mix_prob,
                       _i32(base_addend), fit_factor, _i32(genius), _i32(grow), character, guard_type,
                       _i32(lifetime), level, _u32(exp), _u32(unread), _i32(fit), _i32(loyal), manual_skill,
                       mix_times, _u32(time_limit), bind, _i32(value11), _u32(flags), *rand[:6])


def pet_record(sub=SUB_ADD, name="", name_raw=None, **fields) -> bytes:
    """Sub-id 0 or 4: the pet record with its name."""
    body = bytes([CREATURE, sub]) + _record_fields(**fields)
    assert len(body) == RECORD_FIXED
    if name_raw is not None:
        return body + bytes.fromhex(name_raw)
    return body + name.encode("latin-1") + b"\0"


def pet_unary(id, unary=()) -> bytes:
    body = struct.pack("<BBI", CREATURE, SUB_UNARY, _u32(id))
    for index, value in unary:
        body += struct.pack("<Bi", index, _i32(value))
    return body


def pet_compound(id, groups=()) -> bytes:
    body = struct.pack("<BBI", CREATURE, SUB_COMPOUND, _u32(id))
    for attr, mask, values in groups:
        body += struct.pack("<BB", attr, mask)
        for v in values:
            body += struct.pack("<i", _i32(v))
    return body


def pet_skills(id, skills=()) -> bytes:
    skills = list(skills) + [0] * (SKILL_SLOTS - len(skills))
    return struct.pack("<BBI9I", CREATURE, SUB_SKILLS, _u32(id), *[_u32(s) for s in skills[:SKILL_SLOTS]])


def full_record(template=0, type=0, mix_prob=0, base_addend=0, fit_factor=0, genius=0, grow=0, character=0,
                guard_type=0, lifetime=0, level=1, exp=0, fit=0, loyal=0, manual_skill=0, mix_times=0,
                skills=(), model=0, rand=(0,) * 6, name="", time_limit=0, bind=0, value11=0, flags=0,
                head=b"") -> bytes:
    """The 171-byte full pet record; `head` fills the 52 unread bytes."""
    skills = list(skills) + [0] * (SKILL_SLOTS - len(skills))
    rand = list(rand) + [0] * (6 - len(rand))
    body = bytes(head)[:52].ljust(52, b"\0")
    body += struct.pack("<HBBiBiiBBiHI4xiiBB", template, type, mix_prob, _i32(base_addend), fit_factor,
                        _i32(genius), _i32(grow), character, guard_type, _i32(lifetime), level, _u32(exp),
                        _i32(fit), _i32(loyal), manual_skill, mix_times)
    body += struct.pack("<9I", *[_u32(s) for s in skills[:SKILL_SLOTS]])
    body += struct.pack("<I6B", _u32(model), *rand[:6])
    body += game_wire.padded_text(name, 17)
    body += struct.pack("<IBiI", _u32(time_limit), bind, _i32(value11), _u32(flags))
    assert len(body) == FULL_RECORD
    return body


def pet_message(sub, **fields) -> bytes:
    if sub in (SUB_ADD, SUB_REFRESH):
        return pet_record(sub=sub, **fields)
    if sub == SUB_UNARY:
        return pet_unary(**fields)
    if sub == SUB_COMPOUND:
        return pet_compound(**fields)
    if sub == SUB_SKILLS:
        return pet_skills(**fields)
    raise WireError(f"sub-id {sub} is not a pet message of this codec")


BUILDERS = {CREATURE: pet_message}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "pet", BUILDERS)


# ---------------------------------------------------------------- requests

# Name -> the arguments in order as (tag, JSON key).
REQUESTS = {
    "ReqRstName": (("u", "id"), ("s", "name")),
    "ReqChgGudType": (("u", "id"), ("i", "value")),
    "ReqChgGudState": (("u", "id"), ("i", "a"), ("i", "b")),
    "Dismiss": (("u", "id"),),
    "LockCrt": (("u", "id"), ("u", "lock")),
    "AutoFeed": (("i", "a"), ("i", "b"), ("u", "c")),
    "AddLoyal": (),
    "ReqCrtRst": (("u", "id"), ("u", "lock")),
    "ReqCrtRstIB": (("u", "id"), ("u", "lock")),
    "ReqCrtUpFit": (("u", "id"),),
    "ReqCrtExtSkl": (("u", "id"), ("i", "kind")),
    "ReqCrtStySkl": (("u", "id"), ("u", "item"), ("u", "a"), ("i", "b"), ("i", "c"), ("i", "d")),
    "ReqCrtRplSkl": (("u", "value"),),
    "ReqUpmix": (("i", "first"), ("i", "second")),
    "ChoiceCrt": (("u", "id"),),
}


def pet_request(request, **args) -> bytes:
    """A pet request from its arguments by JSON key."""
    if request not in REQUESTS:
        raise WireError(f"{request!r} is not a pet request")
    values = []
    for tag, key in REQUESTS[request]:
        v = args[key]
        if tag == "s":
            values.append(("s", v.encode("latin-1")))
        else:
            values.append((tag, _u32(v) if tag == "u" else _i32(v)))
    return game_wire.encode_request(request, values)


def decode_pet_request(body: bytes) -> dict:
    """{"request": NAME, KEY: VALUE, ...} of a pet request; another request,
    or arguments of other kinds or number, is an error."""
    name, values = game_wire.decode_request(body)
    if name not in REQUESTS:
        raise WireError(f"request {name!r} is not a pet request")
    want = REQUESTS[name]
    if len(values) != len(want) or any(v[0] != tag for v, (tag, _) in zip(values, want)):
        raise WireError(f"{name} takes {''.join(t for t, _ in want)!r}, not {values!r}")
    out = {"request": name}
    for v, (tag, key) in zip(values, want):
        out[key] = v[1].decode("latin-1") if tag == "s" else v[1]
    return out


def _describe(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("shorter than 2 bytes")
    if body[1] in (SUB_ADD, SUB_REFRESH):
        if len(body) < RECORD_FIXED + 1:
            raise WireError(f"pet record of {len(body)} bytes")
        pet_id, template = struct.unpack_from("<IH", body, 2)
        return f"sub={body[1]} id={pet_id} template={template} name={game_wire.field_text(body[72:])!r}"
    if len(body) < 6:
        raise WireError("no pet id")
    return f"sub={body[1]} id={struct.unpack_from('<I', body, 2)[0]} bytes={len(body)}"


game_wire.register_server_message(CREATURE, "pet", _describe)


def _selftest() -> int:
    rec = pet_record(id=7, template=2, name="Rex")
    assert len(rec) == 76 and rec[:2] == b"\x88\x00" and rec[72:] == b"Rex\0"
    assert struct.unpack_from("<IH", rec, 2) == (7, 2)
    rec = pet_record(sub=4, id=1, template=1, level=3, exp=0xFFFFFFFF, time_limit=9, flags=4,
                     rand=[1, 2, 3, 4, 5, 6], name="")
    assert rec[1] == 4 and struct.unpack_from("<H", rec, 33)[0] == 3 and struct.unpack_from("<I", rec, 35)[0] == 0xFFFFFFFF
    assert struct.unpack_from("<I", rec, 53)[0] == 9 and struct.unpack_from("<I", rec, 62)[0] == 4
    assert list(rec[66:72]) == [1, 2, 3, 4, 5, 6]
    assert pet_unary(7, [(1, -1)]).hex() == "8801" "07000000" "01ffffffff"
    assert pet_compound(7, [(6, 0x0F, [1, 2, 3, 4])])[6:8] == b"\x06\x0f" and len(pet_compound(7, [(6, 0x0F, [1, 2, 3, 4])])) == 24
    assert len(pet_skills(7, [1])) == 42
    full = full_record(template=3, skills=[5], model=0x1234, name="Abcdefghijklmnopq", flags=2)
    assert struct.unpack_from("<H", full, 52)[0] == 3 and struct.unpack_from("<I", full, 95)[0] == 5
    assert struct.unpack_from("<I", full, 131)[0] == 0x1234 and full[141:158] == b"Abcdefghijklmnopq"
    assert struct.unpack_from("<I", full, 167)[0] == 2
    assert len(message_from_json({"pet": {"msg": 136, "sub": 0, "id": 1, "template": 1, "cut": 40}})) == 40
    assert decode_pet_request(pet_request("ReqCrtStySkl", id=1, item=2, a=-1, b=-1, c=3, d=-4)) == {
        "request": "ReqCrtStySkl", "id": 1, "item": 2, "a": 0xFFFFFFFF, "b": -1, "c": 3, "d": -4}
    assert decode_pet_request(pet_request("ReqRstName", id=5, name="Nox")) == {"request": "ReqRstName", "id": 5,
                                                                               "name": "Nox"}
    for bad in (game_wire.encode_request("Dismiss", [("i", 5)]), game_wire.encode_request("RmvStatus", [("u", 5)]),
                game_wire.encode_request("AddLoyal", [("u", 5)])):
        try:
            decode_pet_request(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None, decode_pet_request,
                               modes={"full": full_record})


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
