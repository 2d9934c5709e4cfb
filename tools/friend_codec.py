#!/usr/bin/python3
"""The friend module's server message 129 and its named requests, written
from the wire layouts, for the test peers. All fields little-endian; byte 0
is 129, byte 1 the sub-id. Names are 17-byte fields (16 characters and a
NUL).

  friend entry (34 bytes): name @0, group id u32 @17, online << 4 | prof
      u8 @21, level u8 @22, map template id u32 @23, appellation u8 @27,
      append relations u32 @28, treasure-bowl count u16 @32
  sub 0 full list: group count G u8 @2, friend count F u8 @3, own feel text
      char[33] @4, G groups {name char[11], id u32} @37, then F friend
      entries
  sub 1 friend added: one friend entry @2
  sub 2 friend state: name @2, online << 4 | prof u8 @19, level u8 @20,
      map u32 @21, appellation u8 @25, append relations u32 @26, treasure
      bowl count u16 @30, recent-contact flag u8 @32
  sub 3 / 4 the treasure bowl's log and name list (tools/player_codec.py)
  sub 5 marriage movie: four unread bytes @2, first u32 @6, second u32 @10

Client to server: the named requests of the friends (see REQUESTS).

JSON form: {"friend": {"msg": 129, "sub": N, FIELD: VALUE, ...}}; "groups"
and "friends" are lists of objects; "group_count" / "friend_count" override
the count bytes, "cut": N keeps the first N bytes, "extra": N appends zero
bytes (what a faulty server would send).

Command line:
  friend_codec.py encode      each line a message (or {"request": NAME, ...})
                              in the JSON form -> its hex
  friend_codec.py decode      each line a named request in hex -> its JSON
  friend_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
import player_codec  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("friend",)

MSG = 129
NAME = 17
ENTRY = 34
GROUP_ENTRY = 15
FEEL = 33
LIST_HEAD = 37
STATE_MESSAGE = 33
MOVIE_MESSAGE = 14

REQUESTS = {
    "FCrtGrp": (("name", "s"),),
    "FDelGrp": (("group", "u"),),
    "FRenGrp": (("group", "u"), ("name", "s")),
    "FRmvFrd": (("name", "s"),),
    "FReqSummon": (("name", "s"),),
    "FReqImtAction": (("name", "s"),),
    "FAddFrd": (("name", "s"), ("group", "u")),
    "FAddAR": (("name", "s"), ("bits", "u")),
    "FRmvAR": (("name", "s"), ("bits", "u")),
    "ReqSetPrevent": (("value", "u"),),
    "FRplAddFrd": (("a", "u"), ("name", "s"), ("b", "u")),
    "FRplSummon": (("a", "u"), ("name", "s"), ("b", "u")),
    "FRplImtAction": (("a", "u"), ("name", "s"), ("b", "u")),
    "Fl": (("text", "s"),),
}


def _state_byte(online: int, prof: int) -> int:
    return ((online & 0x0F) << 4) | (prof & 0x0F)


def friend_entry(name="", group=1, online=0, prof=0, level=0, map=0, appellation=0, relations=0, bowls=0) -> bytes:
    return (game_wire.text_field(name, NAME) + struct.pack("<IBBIBIH", game_wire.u32(group), _state_byte(online, prof),
                                                           level, game_wire.u32(map), appellation,
                                                           game_wire.u32(relations), bowls))


def group_entry(name="", id=0) -> bytes:
    return game_wire.text_field(name, 11) + struct.pack("<I", game_wire.u32(id))


def friend_message(sub, feel="", groups=(), friends=(), group_count=None, friend_count=None, name="", online=0,
                   prof=0, level=0, map=0, appellation=0, relations=0, bowls=0, contact=0, group=1, first=0,
                   second=0, records=(), names=(), count=None) -> bytes:
    head = bytes([MSG, sub])
    if sub == 0:
        g = len(groups) if group_count is None else group_count
        f = len(friends) if friend_count is None else friend_count
        return (head + bytes([g, f]) + game_wire.text_field(feel, FEEL) + b"".join(group_entry(**e) for e in groups) +
                b"".join(friend_entry(**e) for e in friends))
    if sub == 1:
        return head + friend_entry(name, group, online, prof, level, map, appellation, relations, bowls)
    if sub == 2:
        return (head + game_wire.text_field(name, NAME) +
                struct.pack("<BBIBIHB", _state_byte(online, prof), level, game_wire.u32(map), appellation,
                            game_wire.u32(relations), bowls, contact))
    if sub == 3:
        return player_codec.tbowl_log([tuple(r) for r in records], count)
    if sub == 4:
        return player_codec.tbowl_names(names, count)
    if sub == 5:
        return head + bytes(4) + struct.pack("<II", game_wire.u32(first), game_wire.u32(second))
    raise WireError(f"sub-id {sub} is not built here")


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "friend", {MSG: friend_message})


def friend_request(request, **args) -> bytes:
    return game_wire.encode_layout_request(request, REQUESTS, args, "a friend")


def decode_friend_request(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a friend")


def _describe(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("shorter than 2 bytes")
    return f"sub={body[1]} bytes={len(body)}"


game_wire.register_server_message(MSG, "friend", _describe)


def _selftest() -> int:
    e = friend_entry("Ann", 2, online=1, prof=3, level=40, map=7, appellation=5, relations=1, bowls=9)
    assert len(e) == ENTRY and e[:4] == b"Ann\0" and e[17:21] == b"\x02\0\0\0" and e[21] == 0x13 and e[22] == 40
    assert struct.unpack_from("<I", e, 23)[0] == 7 and e[27] == 5 and struct.unpack_from("<IH", e, 28) == (1, 9)
    m = friend_message(0, "calm", [{"name": "Pals", "id": 9}], [{"name": "Bo"}, {"name": "Cy"}])
    assert len(m) == LIST_HEAD + GROUP_ENTRY + 2 * ENTRY and m[2:4] == b"\x01\x02" and m[4:9] == b"calm\0"
    assert m[37:42] == b"Pals\0" and struct.unpack_from("<I", m, 48)[0] == 9 and m[52:55] == b"Bo\0"
    m = friend_message(2, name="Bo", online=1, prof=2, level=3, map=4, appellation=5, relations=6, bowls=7, contact=1)
    assert len(m) == STATE_MESSAGE and m[19] == 0x12 and m[20] == 3 and m[32] == 1
    assert struct.unpack_from("<IBIH", m, 21) == (4, 5, 6, 7)
    assert friend_message(4, names=["Bo"])[:6] == bytes([MSG, 4, 1, 0, 0, 0])
    assert len(friend_message(3, records=[["Bo", 5]])) == 6 + NAME + 4
    m = friend_message(5, first=3, second=4)
    assert len(m) == MOVIE_MESSAGE and struct.unpack_from("<II", m, 6) == (3, 4)
    assert decode_friend_request(friend_request("FAddFrd", name="Bo", group=2)) == {
        "request": "FAddFrd", "name": "Bo", "group": 2}
    for bad in (game_wire.encode_request("FAddFrd", [("s", b"Bo")]), game_wire.encode_request("FNope", [])):
        try:
            decode_friend_request(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, friend_request, decode_friend_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
