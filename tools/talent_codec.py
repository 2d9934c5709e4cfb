#!/usr/bin/python3
"""The talents' traffic, written from the wire layout, for the test peers.

Server to client (integers little-endian, byte 0 the id):
  97  the local player's talent styles, always 617 bytes:
        1 style count u8 (room for 2), 2 current style u8,
        3 and 310 two style records of 307 bytes:
          0 main talent group u8, 1 left points i32, 5 suit i32,
          9 group count u8 (room for 3), 10 three group records of 99 bytes:
            0 two bytes the client does not read, 2 talent count u8 (room
            for 48), 3 48 entries {talent id u8, points u8}
      Unused records and entries are zero.

Client to server, named requests:
  "ReqAddTalentStlye"    u main talent
  "ReqSwtchTalentStlye"  i style
  "ReqSaveSBT"           i style, i suit
  "ReqPreAdd"            i style, t {s"1P": u talent, s"1V": i points,
                         s"2P": .., s"2V": .., ..., s"Cnt": i entries} (the
                         pairs in exactly this order; the table ends with n)

JSON form (the scripted server's message kind and the encode command):
  {"talent": {"msg": 97, "current": C, "styles": [STYLE, ...]}}
    STYLE: {"main": M, "left": L, "suit": S, "groups": [GROUP, ...]}
    GROUP: [[TALENT, POINTS], ...] or {"talents": [[TALENT, POINTS], ...],
           "lead": [B0, B1]}
  "count" in the message, a STYLE or a GROUP dict overrides the count byte
  written there (a faulty server's count beyond the records it filled);
  "cut": N keeps the first N bytes, "extra": N appends N zero bytes.

Command line:
  talent_codec.py encode     each line of standard input a message in the
                             JSON form -> its hex; a line {"request": NAME,
                             FIELD: VALUE, ...} (the decoder's form below)
                             -> the hex of that request as a client sends it
  talent_codec.py decode     each line a client request in hex -> JSON
                             {"request": NAME, ...}: "main"; "style";
                             "style", "suit"; "style", "entries": [[TALENT,
                             POINTS], ...]
  A line that does not encode or decode answers "bad REASON".
  talent_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("talent",)

TALENTS = 97
MESSAGE_BYTES = 617
HEAD_BYTES = 3
STYLE_BYTES = 307
STYLE_HEAD_BYTES = 10
GROUP_BYTES = 99
GROUP_HEAD_BYTES = 3
STYLE_ROOM = 2
GROUP_ROOM = 3
TALENT_ROOM = 48

# The named requests with fixed arguments: their names and tags, in order.
REQUESTS = {
    "ReqAddTalentStlye": (("main", "u"),),
    "ReqSwtchTalentStlye": (("style", "i"),),
    "ReqSaveSBT": (("style", "i"), ("suit", "i")),
}
PRE_ADD = "ReqPreAdd"

_u32 = game_wire.u32


def _signed(value: int) -> int:
    return value - (1 << 32) if value >= (1 << 31) else value


def _group(desc) -> bytes:
    if isinstance(desc, dict):
        fields = dict(desc)
        talents = fields.pop("talents", [])
        lead = fields.pop("lead", [0, 0])
        count = fields.pop("count", len(talents))
        if fields:
            raise WireError(f"a group has no field {sorted(fields)[0]}")
    else:
        talents, lead, count = desc, [0, 0], len(desc)
    if len(talents) > TALENT_ROOM:
        raise WireError(f"{len(talents)} talents do not fit a group record")
    body = bytes(lead) + bytes([count])
    for talent, points in talents:
        body += bytes([talent, points])
    return body.ljust(GROUP_BYTES, b"\0")


def _style(desc) -> bytes:
    fields = dict(desc)
    groups = fields.pop("groups", [])
    count = fields.pop("count", len(groups))
    body = struct.pack("<BiiB", fields.pop("main", 0), fields.pop("left", 0), fields.pop("suit", -1), count)
    if fields:
        raise WireError(f"a style has no field {sorted(fields)[0]}")
    if len(groups) > GROUP_ROOM:
        raise WireError(f"{len(groups)} groups do not fit a style record")
    body += b"".join(_group(g) for g in groups)
    return body.ljust(STYLE_BYTES, b"\0")


def talents(styles=(), current=0, count=None) -> bytes:
    if len(styles) > STYLE_ROOM:
        raise WireError(f"{len(styles)} styles do not fit the message")
    body = bytes([TALENTS, len(styles) if count is None else count, current])
    body += b"".join(_style(s) for s in styles)
    return body.ljust(MESSAGE_BYTES, b"\0")


BUILDERS = {TALENTS: talents}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "talent", BUILDERS)


# ---------------------------------------------------------------- requests

def _pre_add_key(n: int, kind: str) -> tuple:
    return ("s", f"{n}{kind}".encode("latin-1"))


def request(name, **fields) -> bytes:
    """A talent request from its fields by name; "ReqPreAdd" takes "style"
    and "entries": [[talent, points], ...]."""
    if name == PRE_ADD:
        entries = fields.pop("entries", [])
        style = fields.pop("style")
        if fields:
            raise WireError(f"{PRE_ADD} has no field {sorted(fields)[0]}")
        pairs = []
        for n, (talent, points) in enumerate(entries, 1):
            pairs.append((_pre_add_key(n, "P"), ("u", _u32(talent))))
            pairs.append((_pre_add_key(n, "V"), ("i", points)))
        pairs.append((("s", b"Cnt"), ("i", len(entries))))
        return game_wire.encode_request(name, [("i", style), ("t", pairs)])
    return game_wire.encode_layout_request(name, REQUESTS, fields, "a talent")


def _decode_pre_add(values) -> dict:
    if len(values) != 2 or values[0][0] != "i" or values[1][0] != "t":
        raise WireError(f"{PRE_ADD} takes i style and a table, not {game_wire.format_values(values)}")
    pairs = values[1][1]
    if not pairs or pairs[-1][0] != ("s", b"Cnt") or pairs[-1][1][0] != "i":
        raise WireError(f"{PRE_ADD} table does not end with s\"Cnt\": i")
    body, count = pairs[:-1], pairs[-1][1][1]
    if len(body) % 2 or len(body) // 2 != count:
        raise WireError(f"{PRE_ADD} holds {len(body)} pairs for a count of {count}")
    entries = []
    for n in range(1, count + 1):
        (pk, pv), (vk, vv) = body[2 * n - 2], body[2 * n - 1]
        if pk != _pre_add_key(n, "P") or pv[0] != "u":
            raise WireError(f"{PRE_ADD} entry {n}: {game_wire.format_value(pk)} = {game_wire.format_value(pv)}")
        if vk != _pre_add_key(n, "V") or vv[0] != "i":
            raise WireError(f"{PRE_ADD} entry {n}: {game_wire.format_value(vk)} = {game_wire.format_value(vv)}")
        entries.append([pv[1], vv[1]])
    return {"request": PRE_ADD, "style": values[0][1], "entries": entries}


def decode_request(body: bytes) -> dict:
    """The fields of one talent request; other requests, other tags or
    other argument counts are errors."""
    name, values = game_wire.decode_request(body)
    if name == PRE_ADD:
        return _decode_pre_add(values)
    if name not in REQUESTS:
        raise WireError(f"request {name!r} is not a talent request")
    return game_wire.decode_layout_values(name, values, REQUESTS[name])


# ---------------------------------------------------------------- the record

def _describe_talents(body: bytes) -> str:
    if len(body) < MESSAGE_BYTES:
        raise WireError(f"{len(body)} bytes, not {MESSAGE_BYTES}")
    out = [f"styles={body[1]} current={body[2]}"]
    for i in range(min(body[1], STYLE_ROOM)):
        at = HEAD_BYTES + i * STYLE_BYTES
        main, left, suit, groups = struct.unpack_from("<BiiB", body, at)
        out.append(f"[main={main} left={left} suit={suit} groups={groups}]")
    return " ".join(out)


game_wire.register_server_message(TALENTS, "talents", _describe_talents)


# ---------------------------------------------------------------- checks

def _expect_error(fn, *args, **kwargs):
    try:
        fn(*args, **kwargs)
    except WireError:
        return
    raise AssertionError(f"{fn.__name__}{args!r} did not fail")


def _selftest() -> int:
    # Byte vectors worked out by hand from the layout above.
    msg = talents([{"main": 2, "left": -3, "suit": 7, "groups": [[[5, 1], [6, 2]], {"talents": [], "lead": [9, 8]}]}],
                  current=0)
    assert len(msg) == MESSAGE_BYTES
    assert msg[:3].hex() == "61" "01" "00"
    assert msg[3:13].hex() == "02" "fdffffff" "07000000" "02"
    assert msg[13:20].hex() == "0000" "02" "0501" "0602"
    assert msg[112:115].hex() == "0908" "00"
    assert not any(msg[310:])
    assert talents(count=3)[1] == 3
    assert talents([{"count": 4}])[12] == 4
    assert talents([{"groups": [{"count": 49}]}])[15] == 49
    _expect_error(talents, [{}] * 3)
    _expect_error(talents, [{"groups": [[]] * 4}])
    _expect_error(talents, [{"groups": [[[1, 1]] * 49]}])
    assert len(message_from_json({"talent": {"msg": 97, "styles": [], "cut": 616}})) == 616

    pre = request(PRE_ADD, style=1, entries=[[12, 3], [40, 0]])
    assert pre == (b"\0" + b"ReqPreAdd".ljust(32, b"\0") + b"i" + struct.pack("<i", 1) + b"t"
                   + b"s\x02\x001P\0" + b"u" + struct.pack("<I", 12) + b"s\x02\x001V\0" + b"i" + struct.pack("<i", 3)
                   + b"s\x02\x002P\0" + b"u" + struct.pack("<I", 40) + b"s\x02\x002V\0" + b"i" + struct.pack("<i", 0)
                   + b"s\x03\x00Cnt\0" + b"i" + struct.pack("<i", 2) + b"n")
    assert decode_request(pre) == {"request": PRE_ADD, "style": 1, "entries": [[12, 3], [40, 0]]}
    assert decode_request(request(PRE_ADD, style=-1)) == {"request": PRE_ADD, "style": -1, "entries": []}
    assert decode_request(request("ReqAddTalentStlye", main=3)) == {"request": "ReqAddTalentStlye", "main": 3}
    assert decode_request(request("ReqSwtchTalentStlye", style=-1)) == {"request": "ReqSwtchTalentStlye",
                                                                       "style": -1}
    assert decode_request(request("ReqSaveSBT", style=1, suit=4)) == {"request": "ReqSaveSBT", "style": 1, "suit": 4}

    def pre_add(pairs, style=("i", 0)):
        return game_wire.encode_request(PRE_ADD, [style, ("t", pairs)])
    one = [(("s", b"1P"), ("u", 5)), (("s", b"1V"), ("i", 1))]
    cnt = (("s", b"Cnt"), ("i", 1))
    assert decode_request(pre_add(one + [cnt]))["entries"] == [[5, 1]]
    for bad in (pre_add(one),                                            # no count
                pre_add(one + [(("s", b"Cnt"), ("i", 2))]),              # count off
                pre_add(one[::-1] + [cnt]),                              # V before P
                pre_add([(("s", b"0P"), ("u", 5)), one[1], cnt]),        # numbered from 0
                pre_add([(("s", b"1P"), ("i", 5)), one[1], cnt]),        # talent signed
                pre_add([one[0], (("s", b"1V"), ("u", 1)), cnt]),        # points unsigned
                pre_add(one + [(("s", b"Cnt"), ("u", 1))]),              # count unsigned
                pre_add(one + [cnt], style=("u", 0)),                    # style unsigned
                game_wire.encode_request("ReqAddTalentStlye", [("i", 3)]),
                game_wire.encode_request("ReqSaveSBT", [("i", 1)]),
                game_wire.encode_request("ReqAddTalentStyle", [("u", 3)])):
        _expect_error(decode_request, bad)
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, request, decode_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
