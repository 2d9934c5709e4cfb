#!/usr/bin/python3
"""The item module's server messages, written from their wire layouts, for
the test peers. All fields little-endian; byte 0 is the id.

  104 item added       the add record (item_records.add): gain type u8 @1,
                       item id u32 @2, kind @6 (general u8, detail u16,
                       particular u16, level u16), place u8 @13, column u16
                       @14, row u8 @16, ... count u16 @26, content text
                       from 130 with its NUL
  105 field update     item id u32 @1, field index u8 @5, value i32 @6 (10)
  106 item deleted     item id u32 @1, reason u8 @5 (6; reason 4: dropped)
  107 place cleared    place u8 @1, column u8 @2, row u8 @3 (4)
  108 item moved       source place u8 @1, column i16 @2, row u8 @4; target
                       place u8 @5, column i16 @6, row u8 @8 (9)
  109 reset result     item id u32 @1, ten batches {percent u8, id u16} @5,
                       reset kind i32 @35, second value i32 @39 (43)
  110 replace result   item id u32 @1, ten batches @5, value i32 @35 (39)
  112 money            item box i32 @1, store i32 @5, trade box i32 @9,
                       announce u8 @13 (14)
  113 bind money       item box i32 @1, store i32 @5, announce u8 @9 (10)
  114 item view        item id u32 @1, then an update record (flags @5, the
                       kind record @6 when flag 1 is set)
  115 equipment view   player id u32 @1, two bytes @5, view kind u8 @7,
                       argument i32 @8, part flags u8 @12, three bytes @13,
                       then the sections the view cache reads, then (part
                       flag 0x10) entries {part i32, update record}
  116 slots            item id u32 @1, slot count u8 @5, six inlay records
                       @6, six stone item ids u32 @270 (294)
  117 shop opens       shop id u16 @1, price base u16 @3, eight level
                       factors u16 @5, from 21 row states {row u16, can buy
                       u8, price percent u16}
  118 shop row         row u16 @1, can buy u8 @3 (4)
  119 saved suits      count i32 @1, then count records of 31 item ids u32
  122 hidden items     count u8 @1, then count records of 36 bytes: name in
                       17 bytes, profession u8 @17, item count u16 @18, kind
                       4 x i32 @20; the message is at least 38 bytes
  123 cool-down        byte 1 unread, a i32 @2, b i32 @6 (10)

JSON form: {"item": {"msg": ID, FIELD: VALUE, ...}} with the keyword
arguments of the builders below; "cut": N keeps the first N bytes, "extra":
N appends N zero bytes (what a faulty server would send). Values may be
given signed or unsigned.

Command line:
  item_codec.py encode      each line a message in the JSON form -> its hex
  item_codec.py decode      each line a server message in hex -> its JSON
  A line that does not encode or decode answers "bad REASON".
  item_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
import item_records  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("item",)

ADD, FIELD, DELETE, CLEAR, MOVE, RESET, REPLACE = 104, 105, 106, 107, 108, 109, 110
MONEY, BIND_MONEY, VIEW, EQUIP_VIEW, SLOTS, SHOP, SHOP_ROW, SUITS = 112, 113, 114, 115, 116, 117, 118, 119
SECRET, COOL_DOWN = 122, 123

SUIT_SLOTS = 31
SECRET_RECORD = 36
SECRET_MIN = 38
SLOTS_LEN = 294

_u32 = game_wire.u32


def _i32(v) -> int:
    v = _u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def _batches(pairs) -> bytes:
    pairs = list(pairs)
    if len(pairs) > 10:
        raise WireError("more than 10 batches")
    pairs += [[0, 0]] * (10 - len(pairs))
    return b"".join(struct.pack("<BH", p, i) for p, i in pairs)


def item_add(**fields) -> bytes:
    return item_records.add(**fields)


def item_field(id, index, value) -> bytes:
    return struct.pack("<BIBi", FIELD, _u32(id), index, _i32(value))


def item_delete(id, reason=0) -> bytes:
    return struct.pack("<BIB", DELETE, _u32(id), reason)


def item_clear(place, column, row=0) -> bytes:
    return struct.pack("<BBBB", CLEAR, place, column, row)


def item_move(src_place, src_column, dst_place, dst_column, src_row=0, dst_row=0) -> bytes:
    return struct.pack("<BBhBBhB", MOVE, src_place, src_column, src_row, dst_place, dst_column, dst_row)


def item_reset(id, batches=(), kind=0, second=0) -> bytes:
    return struct.pack("<BI", RESET, _u32(id)) + _batches(batches) + struct.pack("<ii", _i32(kind), _i32(second))


def item_replace(id, batches=(), value=0) -> bytes:
    return struct.pack("<BI", REPLACE, _u32(id)) + _batches(batches) + struct.pack("<i", _i32(value))


def item_money(bag=0, store=0, trade=0, announce=0) -> bytes:
    return struct.pack("<BiiiB", MONEY, _i32(bag), _i32(store), _i32(trade), announce)


def item_bind_money(bag=0, store=0, announce=0) -> bytes:
    return struct.pack("<BiiB", BIND_MONEY, _i32(bag), _i32(store), announce)


def item_view(id, record=None) -> bytes:
    """`record` the fields of item_records.update (a kind section at least)."""
    record = dict(record or {"kind": {}})
    return struct.pack("<BI", VIEW, _u32(id)) + item_records.update(**record)


def item_equip_view(player, view_kind=0, argument=0, parts=0, sections="", entries=()) -> bytes:
    """`sections` the view cache's bytes after the 16-byte head (hex);
    `entries` [[PART, UPDATE FIELDS], ...] after them."""
    body = struct.pack("<BIxxBiB3x", EQUIP_VIEW, _u32(player), view_kind, _i32(argument), parts)
    body += bytes.fromhex(sections)
    for part, record in entries:
        body += struct.pack("<i", _i32(part)) + item_records.update(**dict(record))
    return body


def item_slots(id, slots=0, records=(), stones=()) -> bytes:
    ids = list(stones)
    if len(ids) > 6:
        raise WireError("more than 6 stone ids")
    ids += [0] * (6 - len(ids))
    body = struct.pack("<BIB", SLOTS, _u32(id), slots) + item_records._inlays(records, 6)
    body += struct.pack("<6I", *[_u32(i) for i in ids])
    assert len(body) == SLOTS_LEN
    return body


def item_shop(shop, base=0, factors=(), rows=()) -> bytes:
    """`rows` [[ROW, CAN BUY, PERCENT], ...]."""
    factors = list(factors)
    if len(factors) > 8:
        raise WireError("more than 8 level factors")
    factors += [0] * (8 - len(factors))
    body = struct.pack("<BHH8H", SHOP, shop, base, *factors)
    for row, can_buy, percent in rows:
        body += struct.pack("<HBH", row, can_buy, percent)
    return body


def item_shop_row(row, can_buy) -> bytes:
    return struct.pack("<BHB", SHOP_ROW, row, can_buy)


def item_suits(suits=(), count=None) -> bytes:
    """`suits` lists of item ids (up to 31, the rest 0); `count` overrides
    the count written (a faulty server's)."""
    suits = [list(s) for s in suits]
    body = struct.pack("<Bi", SUITS, _i32(len(suits) if count is None else count))
    for s in suits:
        if len(s) > SUIT_SLOTS:
            raise WireError(f"a suit of more than {SUIT_SLOTS} ids")
        body += struct.pack(f"<{SUIT_SLOTS}I", *[_u32(i) for i in s + [0] * (SUIT_SLOTS - len(s))])
    return body


def item_secret(records=(), count=None, pad=True) -> bytes:
    """`records` {"name", "name_raw" (hex of the 17 bytes), "prof", "count",
    "kind": [g, d, p, l]}; the message is padded to its 38-byte minimum
    unless `pad` is false."""
    records = list(records)
    body = struct.pack("<BB", SECRET, len(records) if count is None else count)
    for r in records:
        if "name_raw" in r:
            name = bytes.fromhex(r["name_raw"])
            if len(name) != 17:
                raise WireError("name_raw is not 17 bytes")
        else:
            name = game_wire.padded_text(r.get("name", ""), 17)
        kind = list(r.get("kind", ())) + [0] * (4 - len(r.get("kind", ())))
        body += name + struct.pack("<BH4i", r.get("prof", 0), r.get("count", 0), *[_i32(k) for k in kind[:4]])
    if pad and len(body) < SECRET_MIN:
        body += bytes(SECRET_MIN - len(body))
    return body


def item_cool_down(a, b, unread=0) -> bytes:
    return struct.pack("<BBii", COOL_DOWN, unread, _i32(a), _i32(b))


BUILDERS = {
    ADD: item_add, FIELD: item_field, DELETE: item_delete, CLEAR: item_clear, MOVE: item_move, RESET: item_reset,
    REPLACE: item_replace, MONEY: item_money, BIND_MONEY: item_bind_money, VIEW: item_view,
    EQUIP_VIEW: item_equip_view, SLOTS: item_slots, SHOP: item_shop, SHOP_ROW: item_shop_row, SUITS: item_suits,
    SECRET: item_secret, COOL_DOWN: item_cool_down,
}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "item", BUILDERS)


# ---------------------------------------------------------------- decoding

# Fixed lengths of the messages that have one.
FIXED = {FIELD: 10, DELETE: 6, CLEAR: 4, MOVE: 9, RESET: 43, REPLACE: 39, MONEY: 14, BIND_MONEY: 10,
         SLOTS: SLOTS_LEN, SHOP_ROW: 4, COOL_DOWN: 10}


def decode(body: bytes) -> dict:
    """The fields of a server message of this module; a message cut short
    or whose counts pass its end is an error."""
    if not body:
        raise WireError("empty message")
    msg = body[0]
    if msg in FIXED and len(body) != FIXED[msg]:
        raise WireError(f"message {msg} of {len(body)} bytes, not {FIXED[msg]}")
    out = {"msg": msg}
    if msg == ADD:
        if len(body) <= item_records.ADD_FIXED_BYTES:
            raise WireError("add record without its content text")
        text = body[item_records.ADD_FIXED_BYTES:]
        if b"\0" not in text:
            raise WireError("content text without its NUL")
        gain, item_id, g, d, p, lv, place, column, row = struct.unpack_from("<BIBHHHBHB", body, 1)
        out.update(gain=gain, id=item_id, kind=[g, d, p, lv], place=place, column=column, row=row,
                   count=struct.unpack_from("<H", body, 26)[0],
                   content=text[:text.index(b"\0")].decode("latin-1"))
    elif msg == FIELD:
        out["id"], out["index"], out["value"] = struct.unpack_from("<IBi", body, 1)
    elif msg == DELETE:
        out["id"], out["reason"] = struct.unpack_from("<IB", body, 1)
    elif msg == CLEAR:
        out["place"], out["column"], out["row"] = body[1], body[2], body[3]
    elif msg == MOVE:
        sp, sc, sr, dp, dc, dr = struct.unpack_from("<BhBBhB", body, 1)
        out.update(src_place=sp, src_column=sc, src_row=sr, dst_place=dp, dst_column=dc, dst_row=dr)
    elif msg in (RESET, REPLACE):
        out["id"] = struct.unpack_from("<I", body, 1)[0]
        out["batches"] = [list(struct.unpack_from("<BH", body, 5 + 3 * k)) for k in range(10)]
        if msg == RESET:
            out["kind"], out["second"] = struct.unpack_from("<ii", body, 35)
        else:
            out["value"] = struct.unpack_from("<i", body, 35)[0]
    elif msg == MONEY:
        out["bag"], out["store"], out["trade"], out["announce"] = struct.unpack_from("<iiiB", body, 1)
    elif msg == BIND_MONEY:
        out["bag"], out["store"], out["announce"] = struct.unpack_from("<iiB", body, 1)
    elif msg == VIEW:
        if len(body) < 13:
            raise WireError("item view under 13 bytes")
        out["id"] = struct.unpack_from("<I", body, 1)[0]
        out["flags"] = body[5]
        out["kind"] = list(struct.unpack_from("<BHHH", body, 6))
    elif msg == EQUIP_VIEW:
        if len(body) < 16:
            raise WireError("equipment view under 16 bytes")
        out["player"], out["view_kind"], out["argument"], out["parts"] = struct.unpack_from("<I2xBiB", body, 1)
    elif msg == SLOTS:
        out["id"], out["slots"] = struct.unpack_from("<IB", body, 1)
        out["stones"] = list(struct.unpack_from("<6I", body, 270))
    elif msg == SHOP:
        if len(body) < 21:
            raise WireError("shop under 21 bytes")
        out["shop"], out["base"] = struct.unpack_from("<HH", body, 1)
        out["factors"] = list(struct.unpack_from("<8H", body, 5))
        out["rows"] = [list(struct.unpack_from("<HBH", body, at)) for at in range(21, len(body) - 4, 5)]
    elif msg == SHOP_ROW:
        out["row"], out["can_buy"] = struct.unpack_from("<HB", body, 1)
    elif msg == SUITS:
        if len(body) < 5:
            raise WireError("suits without a count")
        count = struct.unpack_from("<i", body, 1)[0]
        if count < 0 or 5 + count * 4 * SUIT_SLOTS > len(body):
            raise WireError(f"{count} suits do not fit in {len(body)} bytes")
        out["suits"] = [list(struct.unpack_from(f"<{SUIT_SLOTS}I", body, 5 + 4 * SUIT_SLOTS * k))
                        for k in range(count)]
    elif msg == SECRET:
        if len(body) < SECRET_MIN:
            raise WireError("hidden items under 38 bytes")
        count = body[1]
        if 2 + count * SECRET_RECORD > len(body):
            raise WireError(f"{count} records do not fit in {len(body)} bytes")
        recs = []
        for k in range(count):
            at = 2 + SECRET_RECORD * k
            prof, n, *kind = struct.unpack_from("<BH4i", body, at + 17)
            recs.append({"name": game_wire.field_text(body[at:at + 16]), "prof": prof, "count": n,
                         "kind": kind})
        out["records"] = recs
    elif msg == COOL_DOWN:
        out["a"], out["b"] = struct.unpack_from("<ii", body, 2)
    else:
        raise WireError(f"message {msg} is not an item message of this codec")
    return out


def _describe(body: bytes) -> str:
    d = decode(body)
    return " ".join(f"{k}={v}" for k, v in d.items() if k != "msg")


for _id in BUILDERS:
    game_wire.register_server_message(_id, "item", _describe)


def _selftest() -> int:
    a = message_from_json({"item": {"msg": 104, "gain": 3, "id": 9, "general": 1, "detail": 1, "place": 1,
                                    "column": 4, "count": 5}})
    assert a[:3] == bytes([104, 3, 9]) and a[13] == 1 and a[14] == 4 and a[26] == 5 and a[-1] == 0
    assert decode(a)["kind"] == [1, 1, 0, 0] and decode(a)["count"] == 5
    assert item_field(7, 2, -1).hex() == "69" "07000000" "02" "ffffffff"
    assert item_move(1, 3, 0, 2).hex() == "6c" "01" "0300" "00" "00" "0200" "00"
    assert decode(item_move(1, -1, 2, 0x7FFF, 0, 1))["src_column"] == -1
    assert len(item_reset(1)) == 43 and len(item_replace(1)) == 39
    assert item_money(10, -1, 3, 1).hex() == "70" "0a000000" "ffffffff" "03000000" "01"
    assert len(item_bind_money(1, 2, 1)) == 10
    v = item_view(5, {"kind": {"general": 0, "detail": 16}})
    assert v[5] == 1 and v[6] == 0 and v[7:9] == b"\x10\x00" and len(v) == 13
    assert len(item_equip_view(1, parts=0x10, entries=[[3, {"kind": {}}]])) == 16 + 4 + 8
    s = item_slots(7, 2, records=[{"general": 6, "detail": 1}], stones=[11])
    assert len(s) == 294 and s[5] == 2 and s[6] == 6 and s[270] == 11
    sh = item_shop(3, 100, [1, 2], [[1, 1, 90], [2, 0, 100]])
    assert len(sh) == 31 and decode(sh)["rows"] == [[1, 1, 90], [2, 0, 100]]
    assert len(item_suits([[1, 2]])) == 5 + 124 and decode(item_suits([[1, 2]]))["suits"][0][:3] == [1, 2, 0]
    try:
        decode(item_suits([[1]], count=2))
        raise AssertionError("suit count past the end")
    except WireError:
        pass
    sec = item_secret([{"name": "Ann", "prof": 2, "count": 3, "kind": [1, 2, 3, 4]}])
    assert len(sec) == 38 and sec[2:5] == b"Ann" and sec[19] == 2 and sec[20] == 3 and sec[22] == 1
    assert decode(sec)["records"][0]["kind"] == [1, 2, 3, 4]
    assert len(item_secret()) == 38 and item_secret()[1] == 0
    assert item_cool_down(1, 2).hex() == "7b" "00" "01000000" "02000000"
    assert len(message_from_json({"item": {"msg": 123, "a": 1, "b": 2, "cut": 9}})) == 9
    for bad in ({"item": {"msg": 111}}, {"item": {"msg": 116, "id": 1, "stones": [1] * 7}},
                {"other": {"msg": 104}}):
        try:
            message_from_json(bad)
        except WireError:
            continue
        raise AssertionError(bad)
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None, decode)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
