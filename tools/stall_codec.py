#!/usr/bin/python3
"""The sale stall's server message 111 and its named requests, written from
their wire layouts, for the test peers. All fields little-endian; byte 0 is
the id, byte 1 the kind.

  kind 0 item added        item id u32 @2, the 473-byte item net record @6
                           (item_records.net), unit price i32 @479 (483)
  kind 1 item removed      item id u32 @2 (6)
  kind 2 creature added    creature id u32 @2, the 171-byte full pet record
                           @6 (pet_codec.full_record; template u16 @6 + 52),
                           4 bytes @177, price i32 @181 (185)
  kind 3 creature removed  creature id u32 @2 (6)

Client to server: the stall's named requests, arguments in order (u
unsigned, i signed, s text); see REQUESTS.

JSON form (the scripted server's message kind and the encode command):
  {"stall": {"msg": 111, "kind": 0, "id": N, "price": P, "record": {NET FIELDS}}}
  {"stall": {"msg": 111, "kind": 1, "id": N}}
  {"stall": {"msg": 111, "kind": 2, "id": N, "price": P, "record": {PET FIELDS}}}
  {"stall": {"msg": 111, "kind": 3, "id": N}}
"cut": N keeps the first N bytes, "extra": N appends N zero bytes (what a
faulty server would send). A request line: {"request": NAME, KEY: VALUE}.

Command line:
  stall_codec.py encode      each line a message or request in the JSON form -> hex
  stall_codec.py decode      each line a named request in hex -> its JSON
  A line that does not encode or decode answers "bad REASON".
  stall_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
import item_records  # noqa: E402
import pet_codec  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("stall",)

STALL = 111
ITEM_ADDED, ITEM_REMOVED, CREATURE_ADDED, CREATURE_REMOVED = 0, 1, 2, 3
LENGTHS = {ITEM_ADDED: 483, ITEM_REMOVED: 6, CREATURE_ADDED: 185, CREATURE_REMOVED: 6}
CREATURE_GAP = 4  # bytes between the pet record's end (177) and the price (181)

_u32 = game_wire.u32


def _i32(v) -> int:
    v = _u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def stall_message(kind, id=0, price=0, record=None) -> bytes:
    head = struct.pack("<BBI", STALL, kind, _u32(id))
    if kind == ITEM_ADDED:
        body = head + item_records.net(**dict(record or {})) + struct.pack("<i", _i32(price))
    elif kind == CREATURE_ADDED:
        body = head + pet_codec.full_record(**dict(record or {})) + bytes(CREATURE_GAP)
        body += struct.pack("<i", _i32(price))
    elif kind in (ITEM_REMOVED, CREATURE_REMOVED):
        body = head
    else:
        raise WireError(f"stall kind {kind} is not one of 0 to 3")
    assert len(body) == LENGTHS[kind]
    return body


BUILDERS = {STALL: stall_message}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "stall", BUILDERS)


def decode(body: bytes) -> dict:
    """The fields of a message 111; one shorter than its kind's layout, or
    of another kind, is an error."""
    if len(body) < 2 or body[0] != STALL:
        raise WireError("not a stall message")
    kind = body[1]
    if kind not in LENGTHS:
        raise WireError(f"stall kind {kind}")
    if len(body) < LENGTHS[kind]:
        raise WireError(f"stall kind {kind} of {len(body)} bytes, under {LENGTHS[kind]}")
    out = {"msg": STALL, "kind": kind, "id": struct.unpack_from("<I", body, 2)[0]}
    if kind == ITEM_ADDED:
        g, d, p, lv = struct.unpack_from("<BHHH", body, 8)
        out["item_kind"] = [g, d, p, lv]
        out["price"] = struct.unpack_from("<i", body, 479)[0]
    elif kind == CREATURE_ADDED:
        out["template"] = struct.unpack_from("<H", body, 58)[0]
        out["price"] = struct.unpack_from("<i", body, 181)[0]
    return out


def _describe(body: bytes) -> str:
    d = decode(body)
    return " ".join(f"{k}={v}" for k, v in d.items() if k != "msg")


game_wire.register_server_message(STALL, "stall", _describe)


# ---------------------------------------------------------------- requests

# Name -> the arguments in order as (tag, JSON key).
REQUESTS = {
    "ReqOpenUserSale": (("duration", "i"),),
    "ReqUsrGAdd": (("id", "u"), ("price", "i")),
    "ReqUsrGRmv": (("id", "u"),),
    "ReqUsrAddCreature": (("id", "u"), ("price", "i")),
    "ReqUsrRmvCreature": (("id", "u"),),
    "ReqRenameUS": (("name", "s"),),
    "ReqSaleEditIntro": (("text", "s"),),
    "ReqExtendTime": (("duration", "i"),),
    "ReqSaleChat": (("text", "s"),),
    "ReqOpenView": (("player", "u"),),
    "ReqUsBuy": (("id", "u"), ("count", "i")),
    "ReqUsBuyCreature": (("id", "u"),),
    "CloseDlg": (),
}


def stall_request(request, **args) -> bytes:
    return game_wire.encode_layout_request(request, REQUESTS, args, "a stall")


def decode_stall_request(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a stall")


def _selftest() -> int:
    a = stall_message(ITEM_ADDED, id=9, price=-2, record={"general": 1, "detail": 3, "level": 2})
    assert len(a) == 483 and a[:3] == bytes([111, 0, 9]) and a[8] == 1 and a[9] == 3 and a[13] == 2
    assert decode(a) == {"msg": 111, "kind": 0, "id": 9, "item_kind": [1, 3, 0, 2], "price": -2}
    c = stall_message(CREATURE_ADDED, id=7, price=500, record={"template": 4})
    assert len(c) == 185 and c[58] == 4 and struct.unpack_from("<i", c, 181)[0] == 500
    assert stall_message(CREATURE_REMOVED, id=0x01020304).hex() == "6f03" "04030201"
    assert len(message_from_json({"stall": {"msg": 111, "kind": 0, "id": 1, "cut": 482}})) == 482
    for bad in (a[:482], c[:184], bytes([111]), bytes([111, 4, 0, 0, 0, 0])):
        try:
            decode(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    assert decode_stall_request(stall_request("ReqUsBuy", id=5, count=-1)) == {"request": "ReqUsBuy", "id": 5,
                                                                              "count": -1}
    assert decode_stall_request(stall_request("CloseDlg")) == {"request": "CloseDlg"}
    assert decode_stall_request(stall_request("ReqRenameUS", name="Shop")) == {"request": "ReqRenameUS",
                                                                              "name": "Shop"}
    for bad in (game_wire.encode_request("ReqUsrGRmv", [("i", 5)]), game_wire.encode_request("Dismiss", [])):
        try:
            decode_stall_request(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, stall_request, decode_stall_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
