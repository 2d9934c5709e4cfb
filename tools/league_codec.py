#!/usr/bin/python3
"""The league module's server message 134, written from the wire layouts,
for the test peers. All fields little-endian; byte 0 is 134, byte 1 the
sub-id. Names are 17-byte fields (16 characters and a NUL).

  sub 0 base information: league name @2, leader name @19, level u8 @36,
      state u8 @37, members u16 @38, building levels 1-5 u8 x5 @40, may
      apply for leader u8 @45, gold u32 @46, prosperity u32 @50, popularity
      u32 @54, resources u32 @58, building under upgrade i8 @62, progress
      u32 @63, research experience u32 @67, skill under research u32 @71,
      free lands u32 x3 @75, activity limit u8 @87, five positions {name
      char[9], powers u32} @88, skill count n u8 @153, pair block length m
      u32 @154, n skills {id u32, level u16} @158, the pair block (m bytes),
      then the bulletin and the declaration, each NUL-terminated
  pair block: u16 1, i32 count, count pairs {key u16, value u16}
  sub 1 names: league name @2, leader name @19
  sub 2 / 3 attributes / taxes: records {index u8, value u32} from @2
  sub 4 / 5 bulletin / declaration: the text from @2 and a NUL
  sub 6 league name @2
  sub 7 five position names char[9] @2
  sub 8 position u8 @2, powers u32 @3
  sub 9 skill id u32 @2, level u32 @6
  sub 10 pair block length m u32 @2, the block @6
  sub 13 applicant id u32 @2, list kind u8 @6 (2 apply-in, 3 apply-land)
  sub 14 notification type u32 @2, value u32 @6
  sub 15 count u8 @2, tasks {id i16, state u8, completions u32} @3
  sub 16 two task ids i16 @2, @4
  sub 17 task id i16 @2, count i16 @4; sub 18 task id i16 @2, state u8 @4
  sub 19 flag u32 @2
  sub 20 position u8 @2
  sub 11, 12, 21, 22, 23 the head only
  list messages (head bytes, count byte, records):
  sub 24 head @2-4, count @5, 294-byte records: name, leader name, level
      i16 @34, members i16 @36, declaration char[256] @38
  sub 25 head @2-5, count @6, 35-byte records: name, level u16 @17, prof u8
      @19, position u8 @20, contribution u32 @21, total u32 @25, offline
      time u32 @29, land i8 @33, area i8 @34
  sub 26 count @2, 21-byte records: name, level u16 @17, position u8 @19,
      online u8 @20
  sub 27 head @2-3, count @4, 49-byte records: name, level u16 @17, prof u8
      @19, quit time u32 @20, reason char[25] @24
  sub 28 head @2-3, count @4, 37-byte records: name, then u32 x5 @17
      (builds, protects, gold, cash, races)
  sub 29 head @2-3, count @4, 55-byte records: time u32 @0, text char[51]
  sub 30 head @2-3, count @4, 53-byte records: id u32, name @4, level u16
      @21, prof u8 @23, time u32 @24, reason char[25] @28
  sub 31 head @2-3, count @4, 38-byte records: id u32, name @4, level u16
      @21, position u8 @23, contribution u32 @24, total u32 @28, land u16
      @32, former land u16 @34, area i8 @36, former area i8 @37
  sub 32 head @2-4 (byte 4: has applied), count @5, 34-byte records: id
      u32, name @4, position u8 @21, contribution u32 @22, total u32 @26,
      offline time u32 @30
  sub 33 head @2-3, count @4, 17-byte records: name
  sub 34 head @2-5, count @6, 54-byte records: league name, money u32 @17,
      server char[33] @21
  sub 35 head @2, count @3, 55-byte records: rank u8, league name @1,
      score u32 @18, server char[33] @22
  sub 36 value u32 @2, group u8 @6, count u8 @7, 43-byte records: name,
      score u32 @17, name @21, score u32 @38, winner i8 @42

JSON form: {"league": {"msg": 134, "sub": N, FIELD: VALUE, ...}}; list
messages take "head" (the head bytes), "records" (objects) and "count" (to
override the count byte); "cut": N keeps the first N bytes, "extra": N
appends zero bytes (what a faulty server would send).

Command line:
  league_codec.py encode      each line a message in the JSON form -> its hex
  league_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("league",)

MSG = 134
NAME = 17
POS_NAME = 9
BASE_FIXED = 153
BASE_HEAD = 158


def _name(text) -> bytes:
    return game_wire.text_field(text, NAME)


def _text(text) -> bytes:
    return (text.encode("latin-1") if isinstance(text, str) else bytes(text)) + b"\0"


def u32(v) -> bytes:
    return struct.pack("<I", game_wire.u32(v))


def pair_block(pairs=(), count=None) -> bytes:
    """The skill-pair block: u16 1, i32 count, the pairs."""
    n = len(pairs) if count is None else count
    return struct.pack("<Hi", 1, n) + b"".join(struct.pack("<HH", k, v) for k, v in pairs)


def base_info(name="", leader="", level=0, state=0, members=0, builds=(0, 0, 0, 0, 0), may_apply=0, gold=0,
              prosperity=0, popularity=0, resources=0, cur_build=-1, progress=0, discuss_exp=0, dis_skill=0,
              lands=(0, 0, 0), active_lmt=0, positions=(), skills=(), skill_count=None, pairs=None,
              pair_len=None, bulletin=None, declaration=None) -> bytes:
    body = bytes([MSG, 0]) + _name(name) + _name(leader) + struct.pack("<BBH", level, state, members)
    body += bytes(builds) + bytes([may_apply])
    body += b"".join(u32(v) for v in (gold, prosperity, popularity, resources))
    body += struct.pack("<b", cur_build) + b"".join(u32(v) for v in (progress, discuss_exp, dis_skill, *lands))
    body += bytes([active_lmt])
    posts = list(positions) + [["", 0]] * (5 - len(positions))
    body += b"".join(game_wire.text_field(n, POS_NAME) + u32(p) for n, p in posts[:5])
    assert len(body) == BASE_FIXED
    block = b"" if pairs is None else pair_block(pairs)
    n = len(skills) if skill_count is None else skill_count
    body += bytes([n]) + u32(len(block) if pair_len is None else pair_len)
    body += b"".join(struct.pack("<IH", game_wire.u32(i), lv) for i, lv in skills) + block
    if bulletin is not None:
        body += _text(bulletin)
        if declaration is not None:
            body += _text(declaration)
    return body


def _records(head, records, count, build) -> bytes:
    n = len(records) if count is None else count
    return bytes(head) + bytes([n]) + b"".join(build(**r) for r in records)


def _search(name="", leader="", level=0, members=0, declaration="") -> bytes:
    return _name(name) + _name(leader) + struct.pack("<hh", level, members) + game_wire.text_field(declaration, 256)


def _member(name="", level=0, prof=0, position=0, contribute=0, total=0, offline=0, land=0, area=0) -> bytes:
    return _name(name) + struct.pack("<HBB", level, prof, position) + u32(contribute) + u32(total) + u32(offline) + \
        struct.pack("<bb", land, area)


def _core(name="", level=0, position=0, online=0) -> bytes:
    return _name(name) + struct.pack("<HBB", level, position, online)


def _quit(name="", level=0, prof=0, time=0, reason="") -> bytes:
    return _name(name) + struct.pack("<HB", level, prof) + u32(time) + game_wire.text_field(reason, 25)


def _statistic(name="", builds=0, protects=0, gold=0, cash=0, races=0) -> bytes:
    return _name(name) + b"".join(u32(v) for v in (builds, protects, gold, cash, races))


def _course(time=0, text="") -> bytes:
    return u32(time) + game_wire.text_field(text, 51)


def _apply_in(id=0, name="", level=0, prof=0, time=0, reason="") -> bytes:
    return u32(id) + _name(name) + struct.pack("<HB", level, prof) + u32(time) + game_wire.text_field(reason, 25)


def _apply_land(id=0, name="", level=0, position=0, contribute=0, total=0, land=0, pre_land=0, area=0,
                pre_area=0) -> bytes:
    return u32(id) + _name(name) + struct.pack("<HB", level, position) + u32(contribute) + u32(total) + \
        struct.pack("<HHbb", land, pre_land, area, pre_area)


def _apply_leader(id=0, name="", position=0, contribute=0, total=0, offline=0) -> bytes:
    return u32(id) + _name(name) + bytes([position]) + u32(contribute) + u32(total) + u32(offline)


def _land_app(name="") -> bytes:
    return _name(name)


def _war_sign(name="", money=0, server="") -> bytes:
    return _name(name) + u32(money) + game_wire.text_field(server, 33)


def _war_rank(rank=0, name="", score=0, server="") -> bytes:
    return bytes([rank]) + _name(name) + u32(score) + game_wire.text_field(server, 33)


def _war_against(name0="", score0=0, name1="", score1=0, winner=-1) -> bytes:
    return _name(name0) + u32(score0) + _name(name1) + u32(score1) + struct.pack("<b", winner)


# sub-id -> (number of head bytes after the sub-id, record builder)
LISTS = {
    24: (3, _search), 25: (4, _member), 26: (0, _core), 27: (2, _quit), 28: (2, _statistic), 29: (2, _course),
    30: (2, _apply_in), 31: (2, _apply_land), 32: (3, _apply_leader), 33: (2, _land_app), 34: (4, _war_sign),
    35: (1, _war_rank),
}


def _pairs_of(records) -> bytes:
    return b"".join(struct.pack("<BI", i, game_wire.u32(v)) for i, v in records)


def league_message(sub, **f) -> bytes:
    head = bytes([MSG, sub])
    if sub == 0:
        return base_info(**f)
    if sub == 1:
        return head + _name(f.get("name", "")) + _name(f.get("leader", ""))
    if sub in (2, 3):
        return head + _pairs_of(f.get("records", ()))
    if sub in (4, 5):
        return head + _text(f.get("text", ""))
    if sub == 6:
        return head + _name(f.get("name", ""))
    if sub == 7:
        names = list(f.get("names", ())) + [""] * 5
        return head + b"".join(game_wire.text_field(n, POS_NAME) for n in names[:5])
    if sub == 8:
        return head + bytes([f.get("position", 0)]) + u32(f.get("power", 0))
    if sub == 9:
        return head + u32(f.get("skill", 0)) + u32(f.get("level", 0))
    if sub == 10:
        block = pair_block(f.get("pairs", ()), f.get("pair_count"))
        return head + u32(f.get("block_len", len(block))) + block
    if sub == 13:
        return head + u32(f.get("id", 0)) + bytes([f.get("kind", 2)])
    if sub == 14:
        return head + u32(f.get("type", 0)) + u32(f.get("value", 0))
    if sub == 15:
        tasks = f.get("tasks", ())
        n = len(tasks) if f.get("count") is None else f["count"]
        return head + bytes([n]) + b"".join(struct.pack("<hB", i, s) + u32(t) for i, s, t in tasks)
    if sub == 16:
        return head + struct.pack("<hh", f.get("a", 0), f.get("b", 0))
    if sub == 17:
        return head + struct.pack("<hh", f.get("task", 0), f.get("count", 0))
    if sub == 18:
        return head + struct.pack("<hB", f.get("task", 0), f.get("state", 0))
    if sub == 19:
        return head + u32(f.get("flag", 0))
    if sub == 20:
        return head + bytes([f.get("position", 0)])
    if sub in (11, 12, 21, 22, 23):
        return head
    if sub in LISTS:
        heads, build = LISTS[sub]
        given = list(f.get("head", ()))
        return head + _records((given + [0] * heads)[:heads], f.get("records", ()), f.get("count"), build)
    if sub == 36:
        records = f.get("records", ())
        n = len(records) if f.get("count") is None else f["count"]
        return head + u32(f.get("value", 0)) + bytes([f.get("group", 0), n]) + \
            b"".join(_war_against(**r) for r in records)
    raise WireError(f"sub-id {sub} is not built here")


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "league", {MSG: league_message})


def _describe(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("shorter than 2 bytes")
    return f"sub={body[1]} bytes={len(body)}"


game_wire.register_server_message(MSG, "league", _describe)


def _selftest() -> int:
    m = base_info("Oaks", "Ann", level=3, state=1, members=12, builds=(1, 2, 3, 4, 5), gold=500, cur_build=-1,
                  positions=[["Chief", 4094]])
    assert len(m) == BASE_HEAD and m[2:7] == b"Oaks\0" and m[19:23] == b"Ann\0" and m[36:38] == b"\x03\x01"
    assert struct.unpack_from("<H", m, 38)[0] == 12 and m[40:45] == bytes([1, 2, 3, 4, 5]) and m[62] == 0xFF
    assert struct.unpack_from("<I", m, 46)[0] == 500 and m[88:94] == b"Chief\0"
    assert struct.unpack_from("<I", m, 97)[0] == 4094
    m = base_info(skills=[(7, 2)], pairs=[(1, 2)], bulletin="hi", declaration="yo")
    assert m[153] == 1 and struct.unpack_from("<I", m, 154)[0] == 10 and struct.unpack_from("<IH", m, 158) == (7, 2)
    assert m[164:174] == struct.pack("<HiHH", 1, 1, 1, 2) and m[174:] == b"hi\0yo\0"
    for sub, (heads, build) in LISTS.items():
        size = len(build())
        msg = league_message(sub, records=[{}, {}])
        assert len(msg) == 2 + heads + 1 + 2 * size and msg[2 + heads] == 2, sub
    sizes = {24: 294, 25: 35, 26: 21, 27: 49, 28: 37, 29: 55, 30: 53, 31: 38, 32: 34, 33: 17, 34: 54, 35: 55}
    assert {s: len(b()) for s, (_, b) in LISTS.items()} == sizes
    assert len(_war_against()) == 43 and len(league_message(36, records=[{}] * 3)) == 8 + 3 * 43
    assert league_message(13, id=-1, kind=3) == bytes([MSG, 13, 255, 255, 255, 255, 3])
    assert league_message(2, records=[(2, 7)]) == bytes([MSG, 2, 2, 7, 0, 0, 0])
    assert len(league_message(7, names=["a"])) == 47 and len(league_message(1)) == 36
    try:
        league_message(37)
    except WireError:
        return 0
    raise AssertionError("sub-id 37 built")


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None, None)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
