#!/usr/bin/python3
"""Codec of the local player's feature traffic, for the test peers.

Written from the message formats, not from the client's code. Builds on
game_wire (frames, tagged values, named requests, the message registry).

Client to server:
  named requests of the player's features: each known name has a fixed
  argument list (tag and meaning of every value); decode_player_request
  checks a request against it.
  message 21, the system report (677 bytes): processor brand text (64
  bytes, the last one NUL), family, stepping, a zero word, memory in KB,
  system name text (64, the last NUL), minor, major and server-edition
  words (16 bits each), graphics description (512, the last NUL), two
  32-bit graphics values, the 6-byte hardware address of the first adapter.
  Every byte of it describes the machine: it is never written to a record
  (game_wire.recordable_hex hides it) and describe shows only its shape.

Server to client (all little-endian):
  17   achievement states: 512 bytes, one per achievement
  18   titles: records of 6 bytes {u16 id, i32 seconds left, -1 = no end}
  20   shortcut bar: 56 records of 9 bytes {byte type, 4 x u16 id}
  21   prayable skills: u16 list kind, i32 count, count x {u16 group, u16 id}
  23   world gifts: u32 value, byte count, count x 5 x i32
       {general, detail, particular, level, count}
  129  friend module; sub 3 treasure-bowl log: i32 count, count x {17-byte
       name (no NUL needed), u32 Unix time}; sub 4 friends served today:
       i32 count, count x 17-byte name
  132  rankings; sub 5 today's recharge ranking: byte count, i32, i32,
       count x {i32 rank, i32 value}; sub 6 history: byte count,
       count x {i32 rank, i32 Unix time, i32 voucher}; sub 7 cost ranking:
       byte count, u32 value, count x {u32 rank, 17-byte name,
       33-byte server name, u32 purchase}
  137  sign-up; sub 0: i32 month, byte sets-count flag, byte success flag,
       i32 times (a 0 ends the list)
  138  constellation; sub 0 fortune: byte wealth, byte love, 4 unused bytes,
       i32 refreshed, 3 bytes speed match; sub 1 speed match: three 28-byte
       records {byte profession, 3 unused, i32 level, 20-byte name (no NUL
       needed)}; sub 2 stamp state: u16 level, u16 used, u16 extra left,
       12 bytes stars, i32 cool-down end, byte sign, byte star; sub 3 stamp
       changes: records of 5 bytes {byte kind, i32 value}

Every builder takes plain values; counts may be given apart from the
records sent ("count") and any message may be cut ("cut": N bytes) or
lengthened ("extra": N zero bytes), so a test can send what a faulty or
hostile server would.

Command line (one case per line on standard input, one answer per line):
  decode-request   hex of a request body -> "ok NAME field=VALUE ..." |
                   "bad REASON" (unknown name, wrong tags or count)
  check-report     hex of a client message 21 -> "ok" | "bad REASON"
  decode-report    hex of a client message 21 -> "ok field=value ..."
                   (the test's own made-up machine facts only)
  encode           JSON message (kinds below or game_wire's) -> hex
  localtime        "ZONE UNIX" -> "YYYY-MM-DD hh:mm:ss WEEKDAY" (Monday 1 ..
                   Sunday 7) by time.localtime with TZ=ZONE
"""
import json
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

# ---------------------------------------------------------------- named requests

# name -> [(field, tags)]: the values in order; tags lists the tags a value
# may take ("iu" where the same request carries either form).
PLAYER_REQUESTS = {
    # actions
    "Revive": [("type", "i")],
    "LInst": [],
    "ReqTect": [],
    "ChgCnl": [("line", "u")],
    "ReqTrans": [("map", "u")],
    "Pick": [("object", "u")],
    "Dialg": [("npc", "u")],
    # The plain form sets with i 0; the task-value form says set (u 1) or
    # clear (u 0).
    "ReqSetNewroleFlag": [("bits", "i"), ("set", "iu")],
    "ReqSESVip": [("flag", "u")],
    "RespInvite": [("a", "u"), ("b", "u"), ("c", "u")],
    "ReqStopMovie": [],
    "MapLReady": [],
    # level-up, gifts, instances
    "ReqLvUp": [],
    "LvGfit": [("level", "i")],
    "ReqInstGTurn": [],
    "ReqInsGift": [],
    "AcptGift": [],
    "ReqWGift": [("n", "u")],
    "AcptWGift": [("n", "i")],
    # achievements and titles
    "RqAchRwd": [("id", "u")],
    "ReqSwtTitle": [("colour", "i"), ("id", "u")],
    # prayer
    "OfflinePray": [],
    "GainOfflineExp": [("type", "i")],
    "OflSet": [("n", "i")],
    "PrayBuy": [("n", "i")],
    "SiPray": [],
    "TwiPray": [("role", "u")],
    # shortcut bar and VIP services
    "SetShtct": [("slot", "i"), ("type", "u"), ("id0", "u"), ("id1", "u"), ("id2", "u"), ("id3", "u")],
    "ClrShtct": [("slot", "i")],
    "ReqOpenVip": [("n", "i")],
    "ReqVipGift": [("n", "i")],
    "VCardRcvT": [("task", "u")],
    "ReqFreeTrans": [("a", "i"), ("b", "i"), ("c", "i"), ("d", "i")],
    # treasure bowl
    "ReqSTB": [],
    "ReqTBFrd": [("name", "s")],
    "ReqTBG": [],
    # constellation
    "ReqSetBrd": [("year", "i"), ("month", "i"), ("day", "i")],
    "ReqRfFte": [],
    "ReqSM": [],
    "RepStampEx": [("sign", "i"), ("star", "i")],
    "ReqCSF": [("hours", "i")],
    # sign-up
    "ReqSignup": [],
    "ReqSignData": [("month", "u")],
    "ReqReceive": [("level", "i")],
    # league house
    "UpHouse": [("part", "i")],
    "ChgHouseN": [("name", "s")],
    "ChgHouseSign": [("text", "s")],
    "ClearHouseCD": [],
    # rankings
    "SrhSRR": [],
    "SrhRHI": [],
    "GainRA": [],
    "SrhSCR": [],
    # life-skill resource, vote, wedding
    "ReqHarvst": [],
    "Vote": [("kind", "i"), ("id", "u")],
    "CancelVote": [("kind", "i"), ("id", "u")],
    "ReqCloseWed": [],
}


def check_player_request(name: str, values) -> list:
    """[(field, value)] of a request of the player's features; WireError
    when the name is unknown or the values do not follow its list."""
    fields = PLAYER_REQUESTS.get(name)
    if fields is None:
        raise WireError(f"unknown request {name!r}")
    if len(values) != len(fields):
        raise WireError(f"{name} takes {len(fields)} values, got {len(values)}")
    out = []
    for (field, tags), value in zip(fields, values):
        if value[0] not in tags:
            raise WireError(f"{name} {field}: tag '{value[0]}', expected one of '{tags}'")
        out.append((field, value))
    return out


def decode_player_request(body: bytes):
    """(name, [(field, value)]) of a request body."""
    name, values = game_wire.decode_request(body)
    if game_wire.encode_request(name, values) != body:
        raise WireError("re-encoding differs")
    return name, check_player_request(name, values)


def format_player_request(name: str, fields) -> str:
    return " ".join([name] + [f"{f}={game_wire.format_value(v)}" for f, v in fields])


# ---------------------------------------------------------------- system report (client message 21)

C2S_SYSTEM_REPORT = 21
SYSTEM_REPORT_BYTES = 677
# (field, offset, size or struct format); texts end in a forced NUL.
SYSTEM_REPORT_TEXTS = (("cpu", 1, 64), ("os", 81, 64), ("gfx", 151, 512))
SYSTEM_REPORT_WORDS = (("family", 65, "<i"), ("stepping", 69, "<i"), ("zero", 73, "<i"),
                       ("memory_kb", 77, "<i"), ("minor", 145, "<H"), ("major", 147, "<H"),
                       ("server", 149, "<H"), ("gfx_a", 663, "<I"), ("gfx_b", 667, "<I"))


def decode_system_report(body: bytes) -> dict:
    if len(body) != SYSTEM_REPORT_BYTES or body[0] != C2S_SYSTEM_REPORT:
        raise WireError(f"system report of {len(body)} bytes (expected {SYSTEM_REPORT_BYTES})")
    out = {}
    for field, off, size in SYSTEM_REPORT_TEXTS:
        raw = body[off:off + size]
        if raw[-1] != 0:
            raise WireError(f"{field} text without its NUL")
        out[field] = game_wire.field_text(raw)
    for field, off, fmt in SYSTEM_REPORT_WORDS:
        out[field] = struct.unpack_from(fmt, body, off)[0]
    if out["zero"] != 0:
        raise WireError("reserved word not 0")
    if out["server"] not in (0, 1):
        raise WireError(f"server-edition word {out['server']}")
    out["mac"] = body[671:677].hex()
    return out


def system_report(cpu="", family=0, stepping=0, memory_kb=0, os_name="", minor=0, major=0, server=0,
                  gfx="", gfx_a=0, gfx_b=0, mac="000000000000") -> bytes:
    out = (bytes([C2S_SYSTEM_REPORT]) + game_wire.text_field(cpu, 64)
           + struct.pack("<iiii", family, stepping, 0, memory_kb) + game_wire.text_field(os_name, 64)
           + struct.pack("<HHH", minor, major, server) + game_wire.text_field(gfx, 512)
           + struct.pack("<II", gfx_a & 0xFFFFFFFF, gfx_b & 0xFFFFFFFF) + game_wire.raw_field(mac, 6))
    assert len(out) == SYSTEM_REPORT_BYTES
    return out


def _describe_system_report(body: bytes) -> str:
    decode_system_report(body)   # checks the shape; the values stay unsaid
    return f"{len(body)} bytes"


game_wire.register_client_message(C2S_SYSTEM_REPORT, "system-report", _describe_system_report,
                                  lambda body: ((1, len(body)),))

# ---------------------------------------------------------------- server messages


def _i32(v) -> bytes:
    return struct.pack("<i", v)


def _u32(v) -> bytes:
    return struct.pack("<I", v & 0xFFFFFFFF)


def _u16(v) -> bytes:
    return struct.pack("<H", v & 0xFFFF)


def _name(text, size: int) -> bytes:
    """A name field as a server may send it: a name of `size` characters or
    more fills the field without a NUL."""
    return game_wire.padded_text(text, size)


def _count(a: dict, records) -> int:
    return a["count"] if "count" in a else len(records)


def achievements(states=(), length=513) -> bytes:
    body = bytes([17]) + bytes(int(s) & 0xFF for s in states)[:512].ljust(512, b"\0")
    return body[:length].ljust(length, b"\0")


def titles(records=()) -> bytes:
    return bytes([18]) + b"".join(_u16(tid) + _i32(sec) for tid, sec in records)


def shortcuts(slots=()) -> bytes:
    """56 slots; missing ones are cleared (all zero)."""
    out = bytes([20])
    for i in range(56):
        kind, *ids = list(slots[i]) if i < len(slots) else [0, 0, 0, 0, 0]
        out += bytes([kind & 0xFF]) + b"".join(_u16(x) for x in (ids + [0, 0, 0, 0])[:4])
    assert len(out) == 505
    return out


def prayable_skills(skills=(), kind=1, count=None) -> bytes:
    n = len(skills) if count is None else count
    return (bytes([21]) + _u16(kind) + _u32(n)
            + b"".join(_u16(group) + _u16(sid) for group, sid in skills))


def world_gifts(gifts=(), value=0, count=None) -> bytes:
    n = len(gifts) if count is None else count
    return (bytes([23]) + _u32(value) + bytes([n & 0xFF])
            + b"".join(b"".join(_i32(x) for x in g) for g in gifts))


def tbowl_log(records=(), count=None) -> bytes:
    n = len(records) if count is None else count
    return bytes([129, 3]) + _u32(n) + b"".join(_name(name, 17) + _u32(t) for name, t in records)


def tbowl_names(names=(), count=None) -> bytes:
    n = len(names) if count is None else count
    return bytes([129, 4]) + _u32(n) + b"".join(_name(name, 17) for name in names)


def recharge_rank(records=(), first=0, second=0, count=None) -> bytes:
    n = len(records) if count is None else count
    return (bytes([132, 5, n & 0xFF]) + _i32(first) + _i32(second)
            + b"".join(_i32(rank) + _i32(value) for rank, value in records))


def recharge_history(records=(), count=None) -> bytes:
    n = len(records) if count is None else count
    return bytes([132, 6, n & 0xFF]) + b"".join(_i32(r) + _u32(t) + _i32(v) for r, t, v in records)


def cost_rank(records=(), value=0, count=None) -> bytes:
    n = len(records) if count is None else count
    return (bytes([132, 7, n & 0xFF]) + _u32(value)
            + b"".join(_u32(rank) + _name(name, 17) + _name(server, 33) + _u32(purchase)
                       for rank, name, server, purchase in records))


def signup_data(month=1, sets_count=0, success=0, times=()) -> bytes:
    return (bytes([137, 0]) + _i32(month) + bytes([sets_count & 0xFF, success & 0xFF])
            + b"".join(_u32(t) for t in times))


def fortune(wealth=0, love=0, refreshed=0, match=(255, 255, 255)) -> bytes:
    return (bytes([138, 0, wealth & 0xFF, love & 0xFF]) + b"\0\0\0\0" + _i32(refreshed)
            + bytes(m & 0xFF for m in (list(match) + [255, 255, 255])[:3]))


def speed_match(players=()) -> bytes:
    out = bytes([138, 1])
    for i in range(3):
        prof, level, name = players[i] if i < len(players) else (0, 0, "")
        out += bytes([prof & 0xFF, 0, 0, 0]) + _i32(level) + _name(name, 20)
    return out


def stamp_state(level=0, used=0, extra_left=0, stars=(), cd_end=0, ex_constell=0, ex_star=0) -> bytes:
    return (bytes([138, 2]) + _u16(level) + _u16(used) + _u16(extra_left)
            + bytes(s & 0xFF for s in stars)[:12].ljust(12, b"\0")
            + _i32(cd_end) + bytes([ex_constell & 0xFF, ex_star & 0xFF]))


def stamp_changes(changes=()) -> bytes:
    return bytes([138, 3]) + b"".join(bytes([kind & 0xFF]) + _i32(value) for kind, value in changes)


# kind -> builder taking the JSON object's members as keyword arguments.
PLAYER_MESSAGE_KINDS = {
    "achievements": achievements,
    "titles": titles,
    "shortcuts": shortcuts,
    "prayable_skills": prayable_skills,
    "world_gifts": world_gifts,
    "tbowl_log": tbowl_log,
    "tbowl_names": tbowl_names,
    "recharge_rank": recharge_rank,
    "recharge_history": recharge_history,
    "cost_rank": cost_rank,
    "signup_data": signup_data,
    "fortune": fortune,
    "speed_match": speed_match,
    "stamp_state": stamp_state,
    "stamp_changes": stamp_changes,
}


def player_message_from_json(desc: dict) -> bytes:
    """A feature message from {"KIND": {...}}, or any of game_wire's kinds.
    Besides the builder's own members: "cut" N keeps the first N bytes,
    "extra" N appends N zero bytes."""
    if len(desc) != 1:
        raise WireError(f"not one message: {desc!r}")
    (kind, a), = desc.items()
    if kind not in PLAYER_MESSAGE_KINDS:
        return game_wire.server_message_from_json(desc)
    a = dict(a or {})
    cut = a.pop("cut", None)
    extra = a.pop("extra", 0)
    body = PLAYER_MESSAGE_KINDS[kind](**a) + bytes(extra)
    return body if cut is None else body[:cut]


def _describe_titles(body: bytes) -> str:
    n = (len(body) - 1) // 6
    recs = [struct.unpack_from("<Hi", body, 1 + 6 * i) for i in range(n)]
    return " ".join(f"{tid}:{sec}" for tid, sec in recs) or "none"


def _describe_skills(body: bytes) -> str:
    if len(body) < 7:
        raise WireError(f"{len(body)} bytes")
    kind, n = struct.unpack_from("<Hi", body, 1)
    return f"kind={kind} count={n} bytes={len(body) - 7}"


def _describe_world_gifts(body: bytes) -> str:
    if len(body) < 6:
        raise WireError(f"{len(body)} bytes")
    return f"value={struct.unpack_from('<I', body, 1)[0]} count={body[5]} bytes={len(body) - 6}"


game_wire.register_server_message(17, "achievements", lambda b: f"{len(b)} bytes")
game_wire.register_server_message(18, "titles", _describe_titles)
game_wire.register_server_message(20, "shortcuts", lambda b: f"{len(b)} bytes")
game_wire.register_server_message(21, "prayable-skills", _describe_skills)
game_wire.register_server_message(23, "world-gifts", _describe_world_gifts)

# ---------------------------------------------------------------- local time


def local_time(zone: str, unix: int) -> str:
    """The local date and time of `unix` in `zone` and the weekday (Monday 1
    .. Sunday 7), by the C library's rules as Python's time module has them."""
    os.environ["TZ"] = zone
    time.tzset()
    t = time.localtime(unix)
    return (f"{t.tm_year:04d}-{t.tm_mon:02d}-{t.tm_mday:02d} "
            f"{t.tm_hour:02d}:{t.tm_min:02d}:{t.tm_sec:02d} {t.tm_wday + 1}")


# ---------------------------------------------------------------- command line

def _cmd_decode_request(line: str) -> str:
    try:
        name, fields = decode_player_request(bytes.fromhex(line))
    except WireError as e:
        return f"bad {e}"
    return "ok " + format_player_request(name, fields)


def _cmd_check_report(line: str) -> str:
    try:
        decode_system_report(bytes.fromhex(line))
    except WireError as e:
        return f"bad {e}"
    return "ok"


def _cmd_decode_report(line: str) -> str:
    try:
        f = decode_system_report(bytes.fromhex(line))
    except WireError as e:
        return f"bad {e}"
    return "ok " + " ".join(f"{k}={json.dumps(v) if isinstance(v, str) else v}" for k, v in f.items())


def _cmd_encode(line: str) -> str:
    try:
        return player_message_from_json(json.loads(line)).hex()
    except (WireError, KeyError, TypeError, ValueError, struct.error) as e:
        return f"bad {e}"


def _cmd_localtime(line: str) -> str:
    zone, unix = line.split()
    return local_time(zone, int(unix))


def main() -> int:
    return game_wire.run_line_commands("player_codec.py", {
        "decode-request": _cmd_decode_request,
        "check-report": _cmd_check_report,
        "decode-report": _cmd_decode_report,
        "encode": _cmd_encode,
        "localtime": _cmd_localtime,
    })

if __name__ == "__main__":
    sys.exit(main())
