#!/usr/bin/python3
"""The power module's messages, written from their wire layouts, for the
test peers. All integers little-endian; byte 0 is the id, byte 1 the sub-id.

Server message 142:
   0 power set        byte 2 unread, room u8 @3, position u8 @4, level u8
                      @5, power id u32 @6, template id u32 @10, experience
                      i32 @14 (18)
   1 power removed    power id u32 @2 (6)
   2 power moved      source room u8 @2, position u8 @3, target room u8 @4,
                      position u8 @5 (6)
   3 field set        field u8 @2 (0 level, 1 exp, 2 room, 3 position),
                      power id u32 @3, value i32 @7 (11)
   4 winger attribute index u8 @2, value i32 @3 (7)
   5 room size        room u8 @2, last open position u8 @3 (4)
   6 full state       2 bytes alone, or: byte 2 unread, ex-store count e u8
                      @3, power count n u8 @4, winger level u8 @5, model
                      visible u8 @6, system enable u8 @7, open sizes of rooms
                      0-3 u8 @8, five NPCs {offer flag, value 1, value 2,
                      value 3} u8 @12, physical i32 @32, fragments i32 @36,
                      offers i32 @40, rouses i32 @44, 4 unread bytes @48,
                      e template ids u32 @52, then n powers {room u8,
                      position u8, level u8, id u32, template u32, exp i32}
                      (52 + 4e + 15n)
   7 NPC offer        NPC index u8 @2, offer flag u8 @3, value 1 u8 @4 (5)
   8 ex-store add     template id u32 @2 (6)
   9 ex-store remove  index u8 @2 (3)
  10 power view       player id u32 @2, soar phase u8 @6, wing level u8 @7,
                      wing model u8 @8, entry count u8 @9, physical i32 @10,
                      max physical i32 @14, fragments i32 @18, score i32
                      @22, open sizes of rooms 0-3 u8 @26, then the entries
                      as in 6 (30 + 15 per entry)

Client message 22 (sub-op, then):
   1 remove u32 id; 2 move rs, ps, rd, pd u8 (255: any); 3 offer / 4 rouse
   NPC u8; 5 pick up / 6 sell ex-store index u8; 7 devour two u32 ids; 8 buy
   u32 shop row; 9 unlock room, position u8; 10 bulk devour n u8, n u32 ids;
   11 offer all, 12 pick up all, 13 sell all (nothing more); 14 wing visible
   u8; 15 view u32 player id.

JSON form: {"power": {"sub": N, FIELD: VALUE, ...}} with the keyword
arguments of the builders below; "cut": N keeps the first N bytes, "extra":
N appends N zero bytes.

Command line:
  power_codec.py encode      each line a message in the JSON form -> its hex
  power_codec.py decode      each line a message in hex (142 or 22) -> JSON
  power_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("power",)
MSG = 142
CLIENT = 22
ENTRY = 15
SYNC_HEAD = 52
VIEW_HEAD = 30
EX_STORE_MAX = 16

_u32 = game_wire.u32


def _i32(v) -> int:
    v = _u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def _entries(powers) -> bytes:
    out = b""
    for p in powers:
        p = dict(p)
        out += struct.pack("<BBBIIi", p.get("room", 0), p.get("pos", 0), p.get("level", 0), _u32(p["id"]),
                           _u32(p["template"]), _i32(p.get("exp", 0)))
    return out


def power_set(room, pos, id, template, level=0, exp=0) -> bytes:
    return struct.pack("<BBBBBBIIi", MSG, 0, 0, room, pos, level, _u32(id), _u32(template), _i32(exp))


def power_removed(id) -> bytes:
    return struct.pack("<BBI", MSG, 1, _u32(id))


def power_moved(src_room, src_pos, dst_room, dst_pos) -> bytes:
    return struct.pack("<BBBBBB", MSG, 2, src_room, src_pos, dst_room, dst_pos)


def power_field(field, id, value) -> bytes:
    return struct.pack("<BBBIi", MSG, 3, field, _u32(id), _i32(value))


def winger_attr(index, value) -> bytes:
    return struct.pack("<BBBi", MSG, 4, index, _i32(value))


def room_size(room, last) -> bytes:
    return struct.pack("<BBBB", MSG, 5, room, last)


def full_state(ex_store=(), powers=(), level=1, visible=0, enable=0, rooms=(5, 0, 0, 0), npcs=(),
               physical=0, fragments=0, offers=0, rouses=0, empty=False, ex_count=None, count=None) -> bytes:
    """`npcs` up to five [flag, v1, v2, v3]; `ex_count` / `count` override
    the counts (what a faulty server would send)."""
    if empty:
        return bytes([MSG, 6])
    ex_store, powers = list(ex_store), list(powers)
    rooms = list(rooms) + [0] * (4 - len(rooms))
    npcs = [list(n) + [0] * (4 - len(n)) for n in npcs] + [[0, 0, 0, 0]] * (5 - len(npcs))
    e = len(ex_store) if ex_count is None else ex_count
    n = len(powers) if count is None else count
    if not (0 <= e <= 255 and 0 <= n <= 255):
        raise WireError("counts are one byte")
    body = struct.pack("<BBBBBBBB", MSG, 6, 0, e, n, level, visible, enable) + bytes(rooms[:4])
    body += b"".join(bytes(x[:4]) for x in npcs[:5])
    body += struct.pack("<iiii4x", _i32(physical), _i32(fragments), _i32(offers), _i32(rouses))
    body += b"".join(struct.pack("<I", _u32(t)) for t in ex_store)
    return body + _entries(powers)


def npc_offer(npc, flag, value1=0) -> bytes:
    return struct.pack("<BBBBB", MSG, 7, npc, flag, value1)


def ex_store_add(template) -> bytes:
    return struct.pack("<BBI", MSG, 8, _u32(template))


def ex_store_remove(index) -> bytes:
    return struct.pack("<BBB", MSG, 9, index)


def power_view(player, powers=(), soar=0, wing_level=1, wing_model=0, physical=0, max_physical=0,
               fragments=0, score=0, rooms=(0, 8, 8, 8), count=None) -> bytes:
    powers = list(powers)
    n = len(powers) if count is None else count
    rooms = list(rooms) + [0] * (4 - len(rooms))
    body = struct.pack("<BBIBBBBiiii", MSG, 10, _u32(player), soar, wing_level, wing_model, n, _i32(physical),
                       _i32(max_physical), _i32(fragments), _i32(score))
    return body + bytes(rooms[:4]) + _entries(powers)


BUILDERS = {0: power_set, 1: power_removed, 2: power_moved, 3: power_field, 4: winger_attr, 5: room_size,
            6: full_state, 7: npc_offer, 8: ex_store_add, 9: ex_store_remove, 10: power_view}


def message_from_json(desc: dict) -> bytes:
    # The sub-id picks the builder; game_wire's helper keys builders by "msg".
    if not isinstance(desc, dict) or len(desc) != 1 or "power" not in desc:
        raise WireError(f"not a power message: {desc!r}")
    fields = dict(desc["power"])
    fields["msg"] = fields.pop("sub", None)
    return game_wire.built_message_from_json({"power": fields}, "power", BUILDERS)


# ---------------------------------------------------------------- client message 22

def client(op, *args) -> bytes:
    """Client message 22 of sub-op `op`; the arguments as the layout lists."""
    if op == 1 or op == 8 or op == 15:
        return struct.pack("<BBI", CLIENT, op, _u32(args[0]))
    if op == 2:
        return struct.pack("<BBBBBB", CLIENT, op, *[a & 0xFF for a in args])
    if op in (3, 4, 5, 6, 14):
        return struct.pack("<BBB", CLIENT, op, args[0] & 0xFF)
    if op == 7:
        return struct.pack("<BBII", CLIENT, op, _u32(args[0]), _u32(args[1]))
    if op == 9:
        return struct.pack("<BBBB", CLIENT, op, args[0], args[1])
    if op == 10:
        ids = sorted(_i32(i) for i in args[0])
        if len(ids) > 255:
            raise WireError("at most 255 locked ids")
        return struct.pack("<BBB", CLIENT, op, len(ids)) + b"".join(struct.pack("<i", i) for i in ids)
    if op in (11, 12, 13):
        return bytes([CLIENT, op])
    raise WireError(f"no client sub-op {op}")


CLIENT_LENGTHS = {1: 6, 2: 6, 3: 3, 4: 3, 5: 3, 6: 3, 7: 10, 8: 6, 9: 4, 11: 2, 12: 2, 13: 2, 14: 3, 15: 6}


def decode_client(body: bytes) -> dict:
    if len(body) < 2 or body[0] != CLIENT:
        raise WireError("not a power request")
    op = body[1]
    out = {"msg": CLIENT, "op": op}
    if op == 10:
        if len(body) < 3 or len(body) != 3 + 4 * body[2]:
            raise WireError("bulk devour length")
        out["ids"] = list(struct.unpack_from("<%di" % body[2], body, 3))
        return out
    want = CLIENT_LENGTHS.get(op)
    if want is None:
        raise WireError(f"no client sub-op {op}")
    if len(body) != want:
        raise WireError(f"sub-op {op} needs {want} bytes, has {len(body)}")
    if op in (1, 8, 15):
        out["value"] = struct.unpack_from("<I", body, 2)[0]
    elif op == 7:
        out["ids"] = list(struct.unpack_from("<II", body, 2))
    elif op > 1:
        out["bytes"] = list(body[2:])
    return out


# ---------------------------------------------------------------- decoding 142

FIXED = {0: 18, 1: 6, 2: 6, 3: 11, 4: 7, 5: 4, 7: 5, 8: 6, 9: 3}


def _read_entries(body, at, n):
    out = []
    for k in range(n):
        room, pos, level, pid, tpl, exp = struct.unpack_from("<BBBIIi", body, at + ENTRY * k)
        out.append({"room": room, "pos": pos, "level": level, "id": pid, "template": tpl, "exp": exp})
    return out


def decode(body: bytes) -> dict:
    """The fields of a message 142 (or a client message 22); a message cut
    short or whose counts pass its end is an error."""
    if not body:
        raise WireError("empty message")
    if body[0] == CLIENT:
        return decode_client(body)
    if body[0] != MSG or len(body) < 2:
        raise WireError("not a power message")
    sub = body[1]
    out = {"msg": MSG, "sub": sub}
    if sub in FIXED and len(body) < FIXED[sub]:
        raise WireError(f"sub-id {sub} needs {FIXED[sub]} bytes, has {len(body)}")
    if sub == 0:
        room, pos, level, pid, tpl, exp = struct.unpack_from("<BBBIIi", body, 3)
        out.update(room=room, pos=pos, level=level, id=pid, template=tpl, exp=exp)
    elif sub == 1:
        out["id"] = struct.unpack_from("<I", body, 2)[0]
    elif sub == 2:
        out.update(src_room=body[2], src_pos=body[3], dst_room=body[4], dst_pos=body[5])
    elif sub == 3:
        out["field"] = body[2]
        out["id"], out["value"] = struct.unpack_from("<Ii", body, 3)
    elif sub == 4:
        out["index"] = body[2]
        out["value"] = struct.unpack_from("<i", body, 3)[0]
    elif sub == 5:
        out.update(room=body[2], last=body[3])
    elif sub == 6:
        if len(body) == 2:
            out["empty"] = True
            return out
        if len(body) < SYNC_HEAD:
            raise WireError("full state head cut short")
        e, n = body[3], body[4]
        if len(body) < SYNC_HEAD + 4 * e + ENTRY * n:
            raise WireError("full state entries pass the end")
        out.update(level=body[5], visible=body[6], enable=body[7], rooms=list(body[8:12]),
                   npcs=[list(body[12 + 4 * i:16 + 4 * i]) for i in range(5)])
        out["physical"], out["fragments"], out["offers"], out["rouses"] = struct.unpack_from("<iiii", body, 32)
        out["ex_store"] = list(struct.unpack_from("<%dI" % e, body, SYNC_HEAD))
        out["powers"] = _read_entries(body, SYNC_HEAD + 4 * e, n)
    elif sub == 7:
        out.update(npc=body[2], flag=body[3], value1=body[4])
    elif sub == 8:
        out["template"] = struct.unpack_from("<I", body, 2)[0]
    elif sub == 9:
        out["index"] = body[2]
    elif sub == 10:
        if len(body) < VIEW_HEAD:
            raise WireError("power view head cut short")
        n = body[9]
        if len(body) < VIEW_HEAD + ENTRY * n:
            raise WireError("power view entries pass the end")
        out["player"] = struct.unpack_from("<I", body, 2)[0]
        out.update(soar=body[6], wing_level=body[7], wing_model=body[8], rooms=list(body[26:30]))
        out["physical"], out["max_physical"], out["fragments"], out["score"] = struct.unpack_from("<iiii", body, 10)
        out["powers"] = _read_entries(body, VIEW_HEAD, n)
    else:
        raise WireError(f"sub-id {sub} is not a power message")
    return out


def _describe(body: bytes) -> str:
    d = decode(body)
    return " ".join(f"{k}={v}" for k, v in d.items() if k != "msg")


game_wire.register_server_message(MSG, "power", _describe)
game_wire.register_client_message(CLIENT, "power", _describe)


def _selftest() -> int:
    s = power_set(1, 2, 0x01020304, 7, level=3, exp=-1)
    assert len(s) == 18 and s[3:6] == bytes([1, 2, 3]) and s[6:10] == bytes([4, 3, 2, 1]) and s[14:] == b"\xff" * 4
    assert decode(s)["id"] == 0x01020304 and decode(s)["exp"] == -1
    for sub, want in FIXED.items():
        body = message_from_json({"power": {"sub": sub, **_defaults(sub)}})
        assert len(body) == want, (sub, len(body))
        try:
            decode(body[:-1])
            raise AssertionError(f"sub-id {sub} cut short")
        except WireError:
            pass
    full = full_state(ex_store=[3, 4], powers=[{"room": 1, "pos": 0, "id": 9, "template": 2, "exp": 5}],
                      npcs=[[1, 2, 3, 4]], physical=80)
    assert len(full) == 52 + 8 + 15 and full[3] == 2 and full[4] == 1 and full[12:16] == bytes([1, 2, 3, 4])
    d = decode(full)
    assert d["ex_store"] == [3, 4] and d["powers"][0]["template"] == 2 and d["physical"] == 80
    assert full_state(empty=True) == bytes([142, 6]) and decode(bytes([142, 6]))["empty"]
    for bad in (full[:-1], full[:51], full_state(count=2)):
        try:
            decode(bad)
            raise AssertionError("full state passes its end")
        except WireError:
            pass
    v = power_view(77, [{"room": 2, "pos": 1, "id": 5, "template": 1}], score=12)
    assert len(v) == 45 and v[9] == 1 and v[26:30] == bytes([0, 8, 8, 8]) and decode(v)["score"] == 12
    assert client(15, 0x01020304).hex() == "160f04030201"
    assert client(10, [7, -1]).hex() == "160a02" "ffffffff" "07000000"
    assert client(2, 0, 1, 1, -1).hex() == "1602" "00" "01" "01" "ff"
    assert decode(client(7, 1, 2))["ids"] == [1, 2] and decode(client(12))["op"] == 12
    try:
        client(10, list(range(256)))
        raise AssertionError("256 ids")
    except WireError:
        pass
    assert len(message_from_json({"power": {"sub": 9, "index": 1, "cut": 2}})) == 2
    return 0


def _defaults(sub):
    return {0: {"room": 0, "pos": 0, "id": 1, "template": 1}, 1: {"id": 1},
            2: {"src_room": 0, "src_pos": 0, "dst_room": 0, "dst_pos": 1}, 3: {"field": 0, "id": 1, "value": 1},
            4: {"index": 0, "value": 1}, 5: {"room": 0, "last": 5}, 7: {"npc": 0, "flag": 1},
            8: {"template": 1}, 9: {"index": 0}}[sub]


def _request(name, **fields):
    return client(int(name), *fields.get("args", []))


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, _request, decode)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
