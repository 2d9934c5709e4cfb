#!/usr/bin/python3
"""The activities' traffic (sign-up, star signs, the quiz, duels, the first
gift and the server-open and festival task rewards), written from the wire
layouts, for the test peers.

Server to client (all fields little-endian, byte 0 the id, byte 1 the
sub-id):
  137/0  sign-up month: i32 month, byte sets-count flag, byte success flag,
         then i32 sign-up times (a 0 ends the list)
  138/0  fortune: byte wealth, byte love, 4 unused bytes, i32 refreshed,
         3 bytes speed match
  138/1  speed match: three 28-byte records {byte profession, 3 unused,
         i32 level, 20-byte name (no NUL needed)}
  138/2  stamp state: u16 level, u16 used, u16 extra left, 12 bytes stars,
         i32 cool-down end, byte sign, byte star
  138/3  stamp changes: records of 5 bytes {byte kind, i32 value}
  140/0  quiz state: u32 question id, byte question index, byte ranking
         count n, i32 elapsed seconds, 4 bytes choice order (places 0..3),
         then n records of 21 bytes {17-byte name (no NUL needed), i32
         score}
(137 and 138 are built by player_codec, which the player features share.)

Client to server, named requests (u unsigned, i signed, s text):
  ReqOpnAns u state, u question index     ReqAns u index, u choice
  ReqUsP u prop, u index                  ReqFight u role id
  ReqFightN s name                        RpyIvtFight s name, u answer
  ReqGetGift                              SOTReqRA u task id, i group
  FTReqRA u festival id, i sub-task

JSON form (the scripted server's message kind and the encode command):
  {"activity": {"msg": KIND, ...}} with KIND one of "signup", "fortune",
  "speed_match", "stamp_state", "stamp_changes", "quiz_state" and the
  builder's members (quiz_state: id, index, elapsed, order [4], ranks
  [[name, score], ...], count to send another count than the records).
  "cut": N keeps the first N bytes, "extra": N appends N zero bytes (what a
  faulty server would send).
  {"request": NAME, FIELD: VALUE, ...} encodes a request of the list above.

Command line:
  activity_codec.py encode     each line a JSON message or request -> hex
  activity_codec.py decode     each line a client message in hex -> JSON
                               {"request": NAME, FIELD: VALUE, ...}
  A line that does not encode or decode answers "bad REASON".
  activity_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
import player_codec  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("activity",)

MSG_SIGNUP = 137
MSG_CONSTELLATION = 138
MSG_QUIZ = 140
QUIZ_HEAD = 16
QUIZ_RECORD = 21
QUIZ_NAME = 17

# name -> [(field, tag)] in order.
REQUESTS = {
    "ReqOpnAns": [("state", "u"), ("index", "u")],
    "ReqAns": [("index", "u"), ("choice", "u")],
    "ReqUsP": [("prop", "u"), ("index", "u")],
    "ReqFight": [("id", "u")],
    "ReqFightN": [("name", "s")],
    "RpyIvtFight": [("name", "s"), ("answer", "u")],
    "ReqGetGift": [],
    "SOTReqRA": [("id", "u"), ("group", "i")],
    "FTReqRA": [("id", "u"), ("sub", "i")],
}


def _name(text, size: int) -> bytes:
    raw = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    return raw[:size].ljust(size, b"\0")


def quiz_state(id=0, index=0, elapsed=0, order=(0, 1, 2, 3), ranks=(), count=None) -> bytes:
    n = len(ranks) if count is None else count
    out = struct.pack("<BBIBBi", MSG_QUIZ, 0, game_wire.u32(id), index & 0xFF, n & 0xFF, elapsed)
    out += bytes(o & 0xFF for o in (list(order) + [0, 0, 0, 0])[:4])
    for name, score in ranks:
        out += _name(name, QUIZ_NAME) + struct.pack("<i", score)
    return out


BUILDERS = {
    "signup": player_codec.signup_data,
    "fortune": player_codec.fortune,
    "speed_match": player_codec.speed_match,
    "stamp_state": player_codec.stamp_state,
    "stamp_changes": player_codec.stamp_changes,
    "quiz_state": quiz_state,
}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "activity", BUILDERS)


def request(name: str, /, **fields) -> bytes:
    layout = REQUESTS.get(name)
    if layout is None:
        raise WireError(f"unknown request {name!r}")
    if set(fields) != {f for f, _ in layout}:
        raise WireError(f"{name} takes {[f for f, _ in layout]}, got {sorted(fields)}")
    values = []
    for field, tag in layout:
        v = fields[field]
        values.append((tag, v if tag != "s" else str(v).encode("latin-1")))
    return game_wire.encode_request(name, values)


def decode_client(body: bytes) -> dict:
    """A request of the list, its values by field name; another request, a
    missing or extra value or another tag is an error."""
    name, values = game_wire.decode_request(body)
    layout = REQUESTS.get(name)
    if layout is None:
        raise WireError(f"unknown request {name!r}")
    if len(values) != len(layout):
        raise WireError(f"{name} takes {len(layout)} values, got {len(values)}")
    out = {"request": name}
    for (field, tag), (got, value) in zip(layout, values):
        if got != tag:
            raise WireError(f"{name} {field}: tag '{got}', expected '{tag}'")
        out[field] = value.decode("latin-1") if tag == "s" else value
    if game_wire.encode_request(name, values) != body:
        raise WireError("re-encoding differs")
    return out


def decode_quiz_state(body: bytes) -> dict:
    """The fields of a whole 140/0 message; a message cut anywhere, or whose
    count does not match its records, is an error."""
    if len(body) < QUIZ_HEAD or body[0] != MSG_QUIZ or body[1] != 0:
        raise WireError(f"quiz state of {len(body)} bytes")
    qid, index, n, elapsed = struct.unpack_from("<IBBi", body, 2)
    if len(body) != QUIZ_HEAD + n * QUIZ_RECORD:
        raise WireError(f"{n} records in {len(body) - QUIZ_HEAD} bytes")
    ranks = []
    for i in range(n):
        at = QUIZ_HEAD + i * QUIZ_RECORD
        ranks.append([game_wire.field_text(body[at:at + QUIZ_NAME - 1]),
                      struct.unpack_from("<i", body, at + QUIZ_NAME)[0]])
    return {"id": qid, "index": index, "elapsed": elapsed, "order": list(body[12:16]), "ranks": ranks}


def _describe_quiz(body: bytes) -> str:
    d = decode_quiz_state(body)
    return f"question={d['id']} index={d['index']} elapsed={d['elapsed']} ranks={len(d['ranks'])}"


def _describe_sub(body: bytes) -> str:
    if len(body) < 2:
        raise WireError(f"{len(body)} bytes")
    return f"sub={body[1]} bytes={len(body) - 2}"


game_wire.register_server_message(MSG_SIGNUP, "signup", _describe_sub)
game_wire.register_server_message(MSG_CONSTELLATION, "constellation", _describe_sub)
game_wire.register_server_message(MSG_QUIZ, "quiz", _describe_quiz)


def _expect_bad(fn, *args, **kwargs):
    try:
        fn(*args, **kwargs)
    except WireError:
        return
    raise AssertionError(f"{fn.__name__}{args} was accepted")


def _selftest() -> int:
    m = quiz_state(id=0x01020304, index=3, elapsed=-2, order=(3, 2, 1, 0), ranks=[("Ann", 7)])
    assert m[:16].hex() == "8c00" "04030201" "03" "01" "feffffff" "03020100", m.hex()
    assert len(m) == QUIZ_HEAD + QUIZ_RECORD
    assert m[16:33] == b"Ann".ljust(17, b"\0") and m[33:] == struct.pack("<i", 7)
    assert decode_quiz_state(m)["ranks"] == [["Ann", 7]]
    # A 17-character name fills its field; the reader keeps 16 of it.
    long_name = quiz_state(ranks=[("A" * 20, 1)])
    assert long_name[16:33] == b"A" * 17 and decode_quiz_state(long_name)["ranks"][0][0] == "A" * 16
    _expect_bad(decode_quiz_state, quiz_state(ranks=[("A", 1)], count=2))
    _expect_bad(decode_quiz_state, m[:-1])
    assert message_from_json({"activity": {"msg": "quiz_state", "ranks": [["B", 2]], "cut": 20}}) == \
        quiz_state(ranks=[("B", 2)])[:20]
    assert message_from_json({"activity": {"msg": "signup", "month": 3, "times": [5]}}) == \
        bytes([137, 0, 3, 0, 0, 0, 0, 0, 5, 0, 0, 0])
    assert message_from_json({"activity": {"msg": "stamp_changes", "changes": [[4, 9]], "extra": 1}}) == \
        bytes([138, 3, 4, 9, 0, 0, 0, 0])
    _expect_bad(message_from_json, {"activity": {"msg": "nothing"}})
    for name, fields in (("ReqAns", {"index": 3, "choice": 1}), ("ReqGetGift", {}),
                         ("RpyIvtFight", {"name": "Bob", "answer": 1}), ("SOTReqRA", {"id": 7, "group": -1})):
        assert decode_client(request(name, **fields)) == {"request": name, **fields}
    assert request("ReqFight", id=5)[33:].hex() == "75" "05000000"
    _expect_bad(request, "ReqAns", index=1)
    _expect_bad(request, "Nothing")
    _expect_bad(decode_client, game_wire.encode_request("ReqAns", [("i", 1), ("u", 2)]))
    _expect_bad(decode_client, game_wire.encode_request("ReqFightN", []))
    _expect_bad(decode_client, game_wire.encode_request("ReqFightN", [("s", b"A"), ("u", 1)]))
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, request, decode_client)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
