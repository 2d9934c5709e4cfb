#!/usr/bin/python3
"""The team module's server message 128 and its named requests, written
from the wire layouts, for the test peers. All fields little-endian; byte 0
is 128, byte 1 the sub-id. Names are 17-byte fields (16 characters and a
NUL).

  member entry (26 bytes): player id u32 @0, profession u8 @4, sex << 4 |
      member kind u8 @5, face u8 @6, group u8 @7, mark u8 @8, name @9
  sub 0 member joined: one member entry @2 (JSON "member": {...})
  sub 1 snapshot: team id u32 @2, mode << 4 | own kind u8 @6, pick mode << 4
      | pick line u8 @7, own group u8 @8, unread u8 @9, member entries @10
  sub 2 member state: player id u32 @2, level u8 @6, life % u8 @7, mana % u8
      @8, map u8 @9, channel u8 @10, x i32 @11, y i32 @15, z i32 @19, combat
      value i32 @23, state bits u8 @27, flag map u8 @28, flag x i32 @29, flag
      y i32 @33 (37 bytes)
  sub 3 / 4 team item: item id u32 @2, packed item record (473 bytes) @6
      whose key is general u8 @8, detail u16 @9, particular u16 @11, level
      u16 @13
  sub 5 group change: player id u32 @2, group u8 @6
  sub 6 team information: type i8 @2, id i32 @3, level u8 @7, description
      char[64] @8, lowest u8 @72, highest u8 @73, total u8 @74
  sub 7 team search: B << 4 | A u8 @2, teams of 78 bytes @3 {type i8, id
      i32, level u8, description char[64], low u8, high u8, total u8, team id
      u32, current u8}
  sub 8 team detail: 68 unread bytes @2, value C u8 @70, members of 19 bytes
      @71 {name, level u8, prof << 4 | kind u8}
  sub 9 player search: B << 4 | A u8 @2, players of 40 bytes @3 {name,
      level u8, prof u8, social char[17], id i32}
  sub 10 team member ids: 5 unread bytes @2, entries of 5 bytes @7 {id u32,
      kind u8}
  sub 11 teams of a task: count u8 @2, teams of 91 bytes @3 {id u32, captain
      name, team name char[64], captain level u8, members u8, floor u32}

Client to server: the named requests of the team (see REQUESTS).

JSON form: {"team": {"msg": 128, "sub": N, FIELD: VALUE, ...}}; lists of
entries are lists of objects; "count" overrides the count byte of sub 11;
"cut": N keeps the first N bytes, "extra": N appends zero bytes.

Command line:
  team_codec.py encode      each line a message (or {"request": NAME, ...})
                            in the JSON form -> its hex
  team_codec.py decode      each line a named request in hex -> its JSON
  team_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("team",)

MSG = 128
NAME = 17
ENTRY = 26
DESC = 64
ITEM_RECORD = 473
STATE_MESSAGE = 37
SEARCH_ENTRY = 78
DETAIL_ENTRY = 19
PLAYER_ENTRY = 40
MEMBER_ID_ENTRY = 5
TASK_TEAM_ENTRY = 91

_TEAM_INFO = (("type", "i"), ("id", "i"), ("level", "i"), ("desc", "s"), ("low", "i"), ("high", "i"),
              ("total", "i"))

REQUESTS = {
    "CTeam": (),
    "CTeamCus": _TEAM_INFO,
    "DTeam": (),
    "KTMemb": (("player", "u"),),
    "LTeam": (),
    "STCap": (("player", "u"),),
    "TeamPM": (("mode", "u"),),
    "TeamPL": (("line", "i"),),
    "TeamM": (("mode", "u"),),
    "TInvtId": (("player", "u"),),
    "TInvtNm": (("name", "s"),),
    "TrpyIvt": (("a", "u"), ("b", "u")),
    "TRqJoin": (("team", "u"),),
    "TRqJoinN": (("name", "s"),),
    "TRplJoin": (("a", "u"), ("b", "u")),
    "TReqEdit": (),
    "TModi": _TEAM_INFO,
    "Tview": (("player", "u"),),
    "ReqReviveTeamb": (("player", "u"),),
    "TeamAsn": (("a", "u"), ("b", "u")),
    "TeamGmb": (("a", "u"), ("b", "i")),
    "TChgG": (("player", "u"), ("group", "i")),
    "TFlag": (("map", "u"), ("x", "i"), ("y", "i"), ("z", "i")),
    "TMark": (("player", "u"), ("mark", "i")),
    "TTrans": (),
    "TSerch": (("text", "s"), ("n", "i")),
    "TSerchP": (("name", "s"), ("a", "i"), ("b", "i"), ("c", "i"), ("text", "s"), ("d", "i"), ("e", "u"),
                ("f", "i")),
    "TSum": (("team", "u"),),
    "TMInfo": (("team", "u"),),
    "RandT": tuple((f"v{k}", "i") for k in range(11)),
}


def member_entry(id=0, prof=0, sex=0, kind=1, face=0, group=0, mark=0, name="") -> bytes:
    return (struct.pack("<IBBBBB", game_wire.u32(id), prof, ((sex & 0x0F) << 4) | (kind & 0x0F), face, group, mark) +
            game_wire.text_field(name, NAME))


def search_entry(type=0, id=0, level=0, desc="", low=0, high=0, total=0, team=0, current=0) -> bytes:
    return (struct.pack("<bIB", type, game_wire.u32(id), level) + game_wire.text_field(desc, DESC) +
            struct.pack("<BBBIB", low, high, total, game_wire.u32(team), current))


def detail_entry(name="", level=0, prof=0, kind=1) -> bytes:
    return game_wire.text_field(name, NAME) + bytes([level, ((prof & 0x0F) << 4) | (kind & 0x0F)])


def player_entry(name="", level=0, prof=0, social="", id=0) -> bytes:
    return (game_wire.text_field(name, NAME) + bytes([level, prof]) + game_wire.text_field(social, NAME) +
            struct.pack("<I", game_wire.u32(id)))


def task_team_entry(id=0, captain="", name="", level=0, members=0, floor=0) -> bytes:
    return (struct.pack("<I", game_wire.u32(id)) + game_wire.text_field(captain, NAME) +
            game_wire.text_field(name, DESC) + struct.pack("<BBI", level, members, game_wire.u32(floor)))


def team_message(sub, members=(), team=0, kind=0, mode=0, pick_mode=0, pick_line=0, group=0, id=0, level=0, life=0,
                 mana=0, map=0, channel=0, x=0, y=0, z=0, combat=0, bits=0, flag_map=0, flag_x=0, flag_y=0, item=0,
                 key=(0, 0, 0, 0), type=0, desc="", low=0, high=0, total=0, a=0, b=0, c=0, teams=(), players=(),
                 entries=(), count=None, member=None) -> bytes:
    head = bytes([MSG, sub])
    if sub == 0:
        return head + member_entry(**(member or {}))
    if sub == 1:
        return (head + struct.pack("<IBBBB", game_wire.u32(team), ((mode & 0x0F) << 4) | (kind & 0x0F),
                                   ((pick_mode & 0x0F) << 4) | (pick_line & 0x0F), group, 0) +
                b"".join(member_entry(**e) for e in members))
    if sub == 2:
        return head + struct.pack("<IBBBBBiiiiBBii", game_wire.u32(id), level, life, mana, map, channel, x, y, z,
                                  combat, bits, flag_map, flag_x, flag_y)
    if sub in (3, 4):
        record = bytearray(ITEM_RECORD)
        struct.pack_into("<BHHH", record, 2, *key)
        return head + struct.pack("<I", game_wire.u32(item)) + bytes(record)
    if sub == 5:
        return head + struct.pack("<IB", game_wire.u32(id), group)
    if sub == 6:
        return (head + struct.pack("<bIB", type, game_wire.u32(id), level) + game_wire.text_field(desc, DESC) +
                bytes([low, high, total]))
    if sub == 7:
        return head + bytes([((b & 0x0F) << 4) | (a & 0x0F)]) + b"".join(search_entry(**e) for e in teams)
    if sub == 8:
        return head + bytes(68) + bytes([c]) + b"".join(detail_entry(**e) for e in members)
    if sub == 9:
        return head + bytes([((b & 0x0F) << 4) | (a & 0x0F)]) + b"".join(player_entry(**e) for e in players)
    if sub == 10:
        return head + bytes(5) + b"".join(struct.pack("<IB", game_wire.u32(e["id"]), e.get("kind", 1))
                                          for e in entries)
    if sub == 11:
        n = len(teams) if count is None else count
        return head + bytes([n]) + b"".join(task_team_entry(**e) for e in teams)
    raise WireError(f"sub-id {sub} is not built here")


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "team", {MSG: team_message})


def team_request(request, **args) -> bytes:
    return game_wire.encode_layout_request(request, REQUESTS, args, "a team")


def decode_team_request(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a team")


def _describe(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("shorter than 2 bytes")
    return f"sub={body[1]} bytes={len(body)}"


game_wire.register_server_message(MSG, "team", _describe)


def _selftest() -> int:
    e = member_entry(id=7, prof=2, sex=1, kind=2, face=3, group=1, mark=5, name="Ann")
    assert len(e) == ENTRY and e[:4] == b"\x07\0\0\0" and e[4] == 2 and e[5] == 0x12 and e[6:9] == b"\x03\x01\x05"
    assert e[9:13] == b"Ann\0"
    assert team_message(0, member={"id": 5, "kind": 2})[2:8] == bytes([5, 0, 0, 0, 0, 2])
    m = team_message(1, team=9, kind=1, mode=1, pick_mode=3, pick_line=2, group=2, members=[{"id": 1}, {"id": 2}])
    assert len(m) == 10 + 2 * ENTRY and m[6] == 0x11 and m[7] == 0x32 and m[8] == 2
    m = team_message(2, id=5, level=9, x=-1, flag_y=-7)
    assert len(m) == STATE_MESSAGE and struct.unpack_from("<i", m, 11)[0] == -1 and struct.unpack_from("<i", m, 33)[0] == -7
    m = team_message(3, item=4, key=(1, 2, 3, 4))
    assert len(m) == 6 + ITEM_RECORD and m[8] == 1 and struct.unpack_from("<HHH", m, 9) == (2, 3, 4)
    assert len(team_message(6, type=-1, desc="x")) == 75 and team_message(6, type=-1)[2] == 0xFF
    assert len(search_entry()) == SEARCH_ENTRY and len(detail_entry()) == DETAIL_ENTRY
    assert len(player_entry()) == PLAYER_ENTRY and len(task_team_entry()) == TASK_TEAM_ENTRY
    m = team_message(7, a=1, b=2, teams=[{"team": 5, "current": 3}])
    assert m[2] == 0x21 and struct.unpack_from("<I", m, 3 + 73)[0] == 5 and m[3 + 77] == 3
    assert len(team_message(8, c=4, members=[{}])) == 71 + DETAIL_ENTRY
    assert team_message(11, count=255)[:3] == bytes([MSG, 11, 255])
    assert decode_team_request(team_request("TChgG", player=3, group=-1)) == {
        "request": "TChgG", "player": 3, "group": -1}
    for bad in (game_wire.encode_request("TChgG", [("u", 3)]), game_wire.encode_request("TNope", [])):
        try:
            decode_team_request(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, team_request, decode_team_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
