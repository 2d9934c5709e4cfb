#!/usr/bin/python3
"""The item records the server and the client exchange, written from their
layouts, for the test peers. All fields little-endian, packed.

Net record (473 bytes):
    0 kind u8 (2)   1 zero u8   2 general u8   3 detail u16   5 particular u16
    7 level u16   9 colour u8   10 expiry u32   14 random roll u8   15 zero
   16 ten batch percents u8   26 ten batch ids u16   46 fifty bytes unused
   96 durability i32   100 max durability i32   104 count u16   106 bind u8
  107 flags u32   111 ordinary bonus u32   115 uses left u32   119 potency u32
  123 upgrade level u8   124 compound flag u16   126 four bytes unused
  130 sell price i32   134 random skill u8   135 active element u8
  136 opened slots u8   137 five inlay records   357 24 upgrade gains u8
  381 two inlay records   469 unbind count u32
  With flag 8 the NUL-terminated content text starts at 134 and may run up
  to 468 in place of the fields there.

Inlay record (44 bytes):
    0 general u8   1 detail u16   3 particular u16   5 level u16   7 colour u8
    8 expiry u32   12 random roll u8   13 reserved u8   14 ten percents u8
   24 ten batch ids u16
  All four kind numbers 0: an empty slot.

Update record: a flags byte, then the sections of the flags in this order:
  1 kind (7: general u8, detail u16, particular u16, level u16)
  2 base (30: durability i32, max durability i32, count u16, upgrade u8,
    compound flag u16, expiry u32, flags u8, selected attribute u8,
    colour u8, random roll u8, random skill u8, active element u8,
    item id u32, bind u8, potency u8, ordinary bonus u8)
  8 upgrade gain sum (4: i32)
  4 inlays (265: opened slots u8, six inlay records)
  0x10 batches (30: ten times percent u8, id u16)

Add record (message 104 whole):
    0 id u8 (104)   1 gain type u8   2 item id u32   6 general u8   7 detail u16
    9 particular u16   11 level u16   13 place u8   14 column u16   16 row u8
   17 max durability i32   21 durability i32   25 bind u8   26 count u16
   28 lock count i32   32 upgrade level u8   33 compound flag u16
   35 sell price i32   39 reserved i32   43 selected attribute u8   44 flags u8
   45 expiry u32   49 colour u8   50 random roll u8
   51 ten batches (percent u8, id u16)   81 24 upgrade gains u8
  105 potency i32   109 uses left i32   113 active element i32
  117 ordinary bonus u8   118 upgrade gain sum i32   122 level requirement i32
  126 unbind count i32   130 content text, NUL-terminated

JSON form (one record a line): {"net": {FIELD: VALUE, ...}},
{"inlay": {...}}, {"update": {...}}, {"add": {...}}, the fields named as
the keyword arguments of the builders below; "cut": N keeps the first N
bytes, "extra": N appends N zero bytes.

Command line:
  item_records.py encode      each line a record in the JSON form -> hex
                              ("bad REASON" when it does not encode)
  item_records.py --selftest  the builders' own checks
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

NET_BYTES = 473
INLAY_BYTES = 44
NET_CONTENT_AT = 134
NET_CONTENT_END = 469          # the unbind count; the text ends by 468
ADD_FIXED_BYTES = 130
UPDATE_KIND, UPDATE_BASE, UPDATE_INLAYS, UPDATE_GAIN_SUM, UPDATE_BATCHES = 1, 2, 4, 8, 0x10
UPDATE_SIZES = {UPDATE_KIND: 7, UPDATE_BASE: 30, UPDATE_GAIN_SUM: 4, UPDATE_INLAYS: 265, UPDATE_BATCHES: 30}
UPDATE_ORDER = (UPDATE_KIND, UPDATE_BASE, UPDATE_GAIN_SUM, UPDATE_INLAYS, UPDATE_BATCHES)

_u32 = game_wire.u32


def _list(values, n, what):
    values = list(values)
    if len(values) > n:
        raise WireError(f"more than {n} {what}")
    return values + [0] * (n - len(values))


def _text(text) -> bytes:
    return text.encode("latin-1") if isinstance(text, str) else bytes(text)


def inlay(general=0, detail=0, particular=0, level=0, colour=0, expiry=0, roll=0, reserved=0,
          percents=(), ids=()) -> bytes:
    rec = struct.pack("<BHHHBIBB", general, detail, particular, level, colour, _u32(expiry), roll, reserved)
    rec += bytes(_list(percents, 10, "percents"))
    rec += struct.pack("<10H", *_list(ids, 10, "batch ids"))
    assert len(rec) == INLAY_BYTES
    return rec


def _inlays(records, n) -> bytes:
    records = list(records)
    if len(records) > n:
        raise WireError(f"more than {n} inlay records")
    out = b"".join(r if isinstance(r, (bytes, bytearray)) else inlay(**r) for r in records)
    return out + bytes(INLAY_BYTES * (n - len(records)))


def net(general=0, detail=0, particular=0, level=0, kind=2, colour=0, expiry=0, roll=0, percents=(), ids=(),
        durability=0, max_durability=0, count=1, bind=0, flags=0, ordinary_bonus=0, uses=1, potency=0,
        upgrade=0, compound=0, sell_price=0, random_skill=0, active_elem=0, slot_count=0, inlays=(),
        gains=(), unbind=0, content=None) -> bytes:
    """A net record. `content` (flag 8 items) is written at 134 with its NUL
    when it fits before 469; a text of exactly 335 bytes fills 134 to 468
    without one."""
    r = bytearray(NET_BYTES)
    struct.pack_into("<BBBHHHBIB", r, 0, kind, 0, general, detail, particular, level, colour, _u32(expiry), roll)
    r[16:26] = bytes(_list(percents, 10, "percents"))
    struct.pack_into("<10H", r, 26, *_list(ids, 10, "batch ids"))
    struct.pack_into("<iiHBIIIIBHxxxxi", r, 96, durability, max_durability, count, bind, _u32(flags),
                     _u32(ordinary_bonus), _u32(uses), _u32(potency), upgrade, compound, sell_price)
    struct.pack_into("<BBB", r, 134, random_skill, active_elem, slot_count)
    all_inlays = _inlays(inlays, 7)
    r[137:137 + 5 * INLAY_BYTES] = all_inlays[:5 * INLAY_BYTES]
    r[357:381] = bytes(_list(gains, 24, "upgrade gains"))
    r[381:381 + 2 * INLAY_BYTES] = all_inlays[5 * INLAY_BYTES:]
    struct.pack_into("<I", r, 469, _u32(unbind))
    if content is not None:
        text = _text(content)
        room = NET_CONTENT_END - NET_CONTENT_AT
        if len(text) > room:
            raise WireError(f"content text longer than {room} bytes")
        if len(text) < room:
            text += b"\0"
        r[NET_CONTENT_AT:NET_CONTENT_AT + len(text)] = text
    return bytes(r)


def update(flags=None, kind=None, base=None, gain_sum=None, inlays=None, batches=None) -> bytes:
    """An update record. Each section is given as a dict (kind, base,
    inlays {"slots": N, "records": [...]}), an int (gain_sum) or a list of
    [percent, id] pairs (batches); the flags byte is that of the sections
    given unless `flags` says otherwise (a flag without its section's data
    writes a zero section)."""
    given = {UPDATE_KIND: kind, UPDATE_BASE: base, UPDATE_GAIN_SUM: gain_sum, UPDATE_INLAYS: inlays,
             UPDATE_BATCHES: batches}
    if flags is None:
        flags = sum(f for f, v in given.items() if v is not None)
    out = bytes([flags])
    for f in UPDATE_ORDER:
        if not flags & f:
            continue
        v = given[f]
        if v is None:
            out += bytes(UPDATE_SIZES[f])
        elif f == UPDATE_KIND:
            out += struct.pack("<BHHH", v.get("general", 0), v.get("detail", 0), v.get("particular", 0),
                               v.get("level", 0))
        elif f == UPDATE_BASE:
            out += struct.pack("<iiHBHIBBBBBBIBBB", v.get("durability", 0), v.get("max_durability", 0),
                               v.get("count", 1), v.get("upgrade", 0), v.get("compound", 0),
                               _u32(v.get("expiry", 0)), v.get("flags", 0), v.get("selected", 255),
                               v.get("colour", 0), v.get("roll", 0), v.get("random_skill", 0),
                               v.get("active_elem", 0), _u32(v.get("id", 0)), v.get("bind", 0),
                               v.get("potency", 0), v.get("ordinary_bonus", 0))
        elif f == UPDATE_GAIN_SUM:
            out += struct.pack("<i", v)
        elif f == UPDATE_INLAYS:
            out += bytes([v.get("slots", 0)]) + _inlays(v.get("records", ()), 6)
        else:
            pairs = list(v)
            if len(pairs) > 10:
                raise WireError("more than 10 batches")
            pairs += [[0, 0]] * (10 - len(pairs))
            out += b"".join(struct.pack("<BH", p, i) for p, i in pairs)
    return out


def add(gain=0, id=0, general=0, detail=0, particular=0, level=0, place=1, column=0, row=0, max_durability=0,
        durability=0, bind=0, count=1, lock=0, upgrade=0, compound=0, sell_price=0, reserved=0, selected=255,
        flags=0, expiry=0, colour=0, roll=0, batches=(), gains=(), potency=0, uses=1, active_elem=0,
        ordinary_bonus=0, gain_sum=0, level_req=0, unbind=0, content="") -> bytes:
    """An add record (message 104) with its content text and NUL."""
    pairs = list(batches)
    if len(pairs) > 10:
        raise WireError("more than 10 batches")
    pairs += [[0, 0]] * (10 - len(pairs))
    r = struct.pack("<BBIBHHHBHB", 104, gain, _u32(id), general, detail, particular, level, place, column, row)
    r += struct.pack("<iiBHiBHiiBBIBB", max_durability, durability, bind, count, lock, upgrade, compound,
                     sell_price, reserved, selected, flags, _u32(expiry), colour, roll)
    r += b"".join(struct.pack("<BH", p, i) for p, i in pairs)
    r += bytes(_list(gains, 24, "upgrade gains"))
    r += struct.pack("<iiiBiii", potency, uses, active_elem, ordinary_bonus, gain_sum, level_req, unbind)
    assert len(r) == ADD_FIXED_BYTES
    return r + _text(content) + b"\0"


BUILDERS = {"net": net, "inlay": inlay, "update": update, "add": add}


def record_from_json(desc) -> bytes:
    if not isinstance(desc, dict) or len(desc) != 1:
        raise WireError(f"not a record: {desc!r}")
    (name, fields), = desc.items()
    if name not in BUILDERS or not isinstance(fields, dict):
        raise WireError(f"not a record: {desc!r}")
    fields = dict(fields)
    cut = fields.pop("cut", None)
    extra = fields.pop("extra", 0)
    try:
        body = BUILDERS[name](**fields)
    except (TypeError, struct.error) as e:
        raise WireError(f"{name}: {e}")
    body += bytes(extra)
    return body[:cut] if cut is not None else body


def _selftest() -> int:
    # Offsets worked out by hand from the layouts above.
    r = net(general=0, detail=16, particular=3, level=2, colour=4, expiry=0x01020304, roll=77,
            percents=[50], ids=[0x1234], durability=-1, max_durability=9, count=0x0203, bind=1, flags=0x40,
            ordinary_bonus=5, uses=6, potency=7, upgrade=8, compound=0x0a0b, sell_price=-2, random_skill=1,
            active_elem=2, slot_count=3, inlays=[{"general": 6, "detail": 1}] * 7, gains=[1] * 24, unbind=11)
    assert len(r) == NET_BYTES
    assert r[0:9].hex() == "020000" "1000" "0300" "0200"
    assert r[9] == 4 and r[10:14] == bytes([4, 3, 2, 1]) and r[14] == 77
    assert r[16] == 50 and r[26:28] == bytes([0x34, 0x12])
    assert r[96:100] == b"\xff\xff\xff\xff" and r[100] == 9 and r[104:106] == bytes([3, 2]) and r[106] == 1
    assert r[107] == 0x40 and r[111] == 5 and r[115] == 6 and r[119] == 7 and r[123] == 8
    assert r[124:126] == bytes([0x0b, 0x0a]) and r[130:134] == b"\xfe\xff\xff\xff"
    assert r[134:137] == bytes([1, 2, 3]) and r[137] == 6 and r[138] == 1
    assert r[137 + 4 * 44] == 6 and r[357] == 1 and r[380] == 1 and r[381] == 6 and r[381 + 44] == 6
    assert r[469] == 11
    full = net(flags=8, content="x" * 335)
    assert full[134:469] == b"x" * 335 and full[469:] == bytes(4)
    assert net(flags=8, content="1,2,3,4,1,0")[134 + 11] == 0
    i = inlay(general=6, detail=2, particular=3, level=4, colour=5, expiry=9, roll=10, percents=[1], ids=[2])
    assert i.hex() == "06" "0200" "0300" "0400" "05" "09000000" "0a" "00" "01" + "00" * 9 + "0200" + "00" * 18
    u = update(kind={"general": 6}, base={"id": 5, "roll": 3}, gain_sum=4, inlays={"slots": 2}, batches=[[9, 1]])
    assert u[0] == 0x1F and len(u) == 1 + 7 + 30 + 4 + 265 + 30
    assert u[8 + 23] == 5 and u[8 + 20] == 3 and u[38] == 4 and u[42] == 2 and u[307:310] == bytes([9, 1, 0])
    assert update(base={})[0] == 2 and update(flags=0x10)[1:] == bytes(30)
    a = add(id=7, general=6, count=3, level_req=12, batches=[[40, 2]], content="6,1,1,1,2,0")
    assert a[0] == 104 and a[2] == 7 and a[6] == 6 and a[26] == 3 and a[51:54] == bytes([40, 2, 0])
    assert a[122] == 12 and a[130:] == b"6,1,1,1,2,0\0"
    assert record_from_json({"net": {"cut": 10}}) == net()[:10]
    for bad in ({"net": {"content": "y" * 336}}, {"other": {}}, {"inlay": {"colour": 256}}):
        try:
            record_from_json(bad)
        except WireError:
            continue
        raise AssertionError(bad)
    return 0


def main(argv) -> int:
    return game_wire.encode_main(argv, __doc__, _selftest, record_from_json)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
