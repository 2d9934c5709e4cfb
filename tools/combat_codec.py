#!/usr/bin/python3
"""The combat results (server message 72), written from the wire layout, for
the test peers.

Byte 0 is 72, byte 1 the layout, byte 2 the hit index (255 for none), byte 3
the hit count; all fields little-endian.
  layout 0  source u8, source id u32, acting object u32, state flags u16,
            entry count u8, entries
  layout 1  source u8, source id u16, acting object u32, one entry
  layout 2  acting object u32, target u32, flags u8 (hurt type << 4 |
            family), source u8, source id u32, then the hurt type's
            parameters at fixed offsets (PARAMS below)
  layout 3  as layout 0 up to the state flags; no entry count, no entries
An entry: target u32, entry flags u16, then by flag bit: 0 flags2 u8,
1 extra u8, 2 value i32, 3 value i16, (4 a miss, no field), 5 the acting
object's value i16, 6 its second value i16.

JSON form (the scripted server's message kind and the encode command):
  {"combat": {"msg": 72, "layout": 0, "hit_index": -1, "hit_count": 0,
              "source": 0, "source_id": S, "actor": A, "state_flags": F,
              "entries": [ENTRY, ...]}}
  {"combat": {"msg": 72, "layout": 1, ..., "entry": ENTRY}}
  {"combat": {"msg": 72, "layout": 2, "actor": A, "target": T, "hurt_type": H,
              "family": L, "source": 0, "source_id": S, "params": [p0, ...]}}
  {"combat": {"msg": 72, "layout": 3, ..., "state_flags": F}}
  ENTRY: {"target": T, "flags2": .., "extra": .., "value": .., "value16": ..,
          "miss": true, "actor_value": .., "actor_value2": ..}; each field
          given sets its flag bit.
"cut": N keeps the first N bytes, "extra": N appends N zero bytes.

Command line:
  combat_codec.py encode      each line of standard input a message in the
                              JSON form -> its hex ("bad REASON" when it does
                              not encode)
  combat_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("combat",)

COMBAT_RESULT = 72

# Layout 2's parameters by hurt type: (offset, struct format) of p0, p1, ...
# and the message length. Other hurt types send none (length 18).
PARAMS = {
    1: ([(30, "h"), (33, "H"), (18, "i"), (22, "i"), (26, "i"), (32, "B")], 35),
    2: ([(18, "i"), (22, "i"), (26, "i"), (34, "H"), (36, "H"), (38, "B"), (30, "h"), (32, "h"),
         (39, "B"), (40, "B")], 41),
    3: ([(20, "h"), (18, "H"), (22, "i"), (26, "i"), (30, "i")], 34),
    4: ([(18, "B"), (19, "H")], 21),
    5: ([(18, "B"), (19, "H")], 21),
}

# Entry fields in wire order: JSON name, flag bit, struct format.
ENTRY_FIELDS = (("flags2", 0, "B"), ("extra", 1, "B"), ("value", 2, "i"), ("value16", 3, "h"),
                ("miss", 4, None), ("actor_value", 5, "h"), ("actor_value2", 6, "h"))


def _hit_index(value) -> int:
    if value == -1:
        return 255
    if not 0 <= value <= 255:
        raise WireError(f"hit index {value} is not -1 or a byte")
    return value


def entry(target, **fields) -> bytes:
    unknown = set(fields) - {name for name, _, _ in ENTRY_FIELDS}
    if unknown:
        raise WireError(f"unknown entry fields {sorted(unknown)}")
    flags = 0
    tail = b""
    for name, bit, fmt in ENTRY_FIELDS:
        if name not in fields or (fmt is None and not fields[name]):
            continue
        flags |= 1 << bit
        if fmt is not None:
            tail += struct.pack("<" + fmt, fields[name])
    return struct.pack("<IH", target & 0xFFFFFFFF, flags) + tail


def _head(layout, hit_index, hit_count) -> bytes:
    return bytes([COMBAT_RESULT, layout, _hit_index(hit_index), hit_count])


def combat_result(layout, hit_index=-1, hit_count=0, source=0, source_id=0, actor=0, state_flags=0,
                  entries=(), entry_fields=None, target=0, hurt_type=0, family=0, params=()) -> bytes:
    head = _head(layout, hit_index, hit_count)
    if layout in (0, 3):
        body = head + struct.pack("<BIIH", source, source_id & 0xFFFFFFFF, actor & 0xFFFFFFFF, state_flags)
        if layout == 0:
            body += bytes([len(entries)]) + b"".join(entry(**e) for e in entries)
        return body
    if layout == 1:
        return head + struct.pack("<BHI", source, source_id, actor & 0xFFFFFFFF) + entry(**entry_fields)
    if layout == 2:
        fields, length = PARAMS.get(hurt_type, ([], 18))
        if len(params) > len(fields):
            raise WireError(f"hurt type {hurt_type} takes {len(fields)} parameters")
        body = bytearray(head + struct.pack("<IIBBI", actor & 0xFFFFFFFF, target & 0xFFFFFFFF,
                                            (hurt_type << 4) | family, source, source_id & 0xFFFFFFFF))
        body += bytes(length - len(body))
        for (offset, fmt), value in zip(fields, params):
            struct.pack_into("<" + fmt, body, offset, value)
        return bytes(body)
    raise WireError(f"layout {layout} is not 0 to 3")


def _from_json(layout, entry=None, **fields) -> bytes:
    return combat_result(layout, entry_fields=entry, **fields)


BUILDERS = {COMBAT_RESULT: _from_json}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "combat", BUILDERS)


def _describe(body: bytes) -> str:
    if len(body) < 4:
        raise WireError("shorter than 4 bytes")
    return f"layout={body[1]} hit={body[2]} count={body[3]} bytes={len(body)}"


game_wire.register_server_message(COMBAT_RESULT, "combat", _describe)


def _selftest() -> int:
    # Layout 0: one entry with a 32-bit damage (bit 2) and a miss (bit 4).
    msg = combat_result(0, hit_index=-1, hit_count=3, source=0, source_id=12, actor=500, state_flags=0x0801,
                        entries=[{"target": 77, "value": -7, "miss": True}])
    assert msg.hex() == ("4800ff03" "00" "0c000000" "f4010000" "0108" "01"
                         "4d000000" "1400" "f9ffffff"), msg.hex()
    # Layout 1: all fields, in wire order.
    msg = combat_result(1, hit_index=2, source=2, source_id=0x1234, actor=9,
                        entry_fields={"target": 5, "flags2": 6, "extra": 7, "value": 1, "value16": -2,
                                      "actor_value": 3, "actor_value2": -4})
    assert msg.hex() == ("48010200" "02" "3412" "09000000" "05000000" "6f00" "06" "07" "01000000"
                         "feff" "0300" "fcff"), msg.hex()
    # Layout 2, hurt-away: parameters at their offsets, 41 bytes.
    msg = combat_result(2, hit_index=1, actor=1, target=2, hurt_type=2, family=3, source=0, source_id=4,
                        params=[10, 11, 12, 13, 14, 15, -16, -17, 18, 19])
    assert len(msg) == 41 and msg[12] == 0x23
    assert struct.unpack_from("<iiihhHHBBB", msg, 18) == (10, 11, 12, -16, -17, 13, 14, 15, 18, 19)
    # Layout 2 of a type without parameters, layout 3.
    assert len(combat_result(2, hurt_type=6)) == 18
    assert combat_result(3, state_flags=0x1BFF).hex() == "4803ff00" "00" "00000000" "00000000" "ff1b"
    assert len(message_from_json({"combat": {"msg": 72, "layout": 3, "cut": 7}})) == 7
    for bad in ({"layout": 4}, {"layout": 0, "hit_index": 300}, {"layout": 2, "hurt_type": 4, "params": [1, 2, 3]},
                {"layout": 1, "entry": {"target": 1, "colour": 2}}):
        try:
            message_from_json({"combat": dict({"msg": 72}, **bad)})
        except WireError:
            continue
        raise AssertionError(bad)
    return 0


def main(argv) -> int:
    return game_wire.encode_main(argv, __doc__, _selftest, message_from_json)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
