#!/usr/bin/python3
"""The task module's traffic, written from the wire layout, for the test peers.

Server to client, message 127 (all fields little-endian; byte 0 is 127,
byte 1 the sub-id; texts end with a NUL, in the game's code page):
   0  the full task list: main-task progress u16, 4 bytes not read, 4,096
      done counts (byte k: task k+1), then records of 45 bytes {task id u32,
      parameters 0-4 i32, timers 0-4 i32, flags u8}
   1  a timer: task id u32, timer index u32, value i32
   2  an NPC's task state: NPC server id u32, state bits u8
   3  a fixed dialogue: value A u32, value B u32, the text, then option texts
   4  the dialogue closed: nothing more
   5  a say dialogue: value V i16, the text
   6  a say dialogue from the string table: value V i16, string id u16, then
      up to four argument texts
   7  a task accepted: task id u32
   8  a progress parameter: task id u32, index u8, value i32
   9  a task ended: task id u32, reason u8, done count u8
  10  ignored by the client
  11  a done count: task id u32, count u8
  12  an activity's state: task id u16, state u8
  13  a task value: index u16, value i32
  14  the force-completion mark: task id u32, flags u8

Client to server:
  18  sub-id 0 (6 bytes): NPC server id u32 (asks for that NPC's task state)
      sub-id 1 (3 bytes): a value u8 (asks for recommended tasks)
  named requests:
      "ReqSearchTA"     u task id
      "ReqRefreshRTsk"  nothing
      "ReqRcvRTsk"      u task id

JSON form (the scripted server's message kind and the encode command):
  {"task": {"msg": 127, "sub": 0, "progress": P, "done": [[TASK, COUNT], ...],
            "tasks": [[TASK, [P0..P4], [T0..T4], FLAGS], ...]}}
  {"task": {"msg": 127, "sub": 1, "task": T, "index": K, "value": V}}
  {"task": {"msg": 127, "sub": 2, "npc": N, "state": S}}
  {"task": {"msg": 127, "sub": 3, "a": A, "b": B, "text": "..", "options": [".."]}}
  {"task": {"msg": 127, "sub": 4}}
  {"task": {"msg": 127, "sub": 5, "value": V, "text": ".."}}
  {"task": {"msg": 127, "sub": 6, "value": V, "string": ID, "args": [".."]}}
  {"task": {"msg": 127, "sub": 7, "task": T}}
  {"task": {"msg": 127, "sub": 8, "task": T, "index": K, "value": V}}
  {"task": {"msg": 127, "sub": 9, "task": T, "reason": R, "done": D}}
  {"task": {"msg": 127, "sub": 11, "task": T, "done": D}}
  {"task": {"msg": 127, "sub": 12, "task": T, "state": S}}
  {"task": {"msg": 127, "sub": 13, "index": N, "value": V}}
  {"task": {"msg": 127, "sub": 14, "task": T, "flags": F}}
"cut": N keeps the first N bytes, "extra": N appends N zero bytes (what a
faulty server would send).

Command line:
  task_codec.py encode     each line of standard input a message in the JSON
                           form -> its hex; a line {"request": NAME, FIELD:
                           VALUE, ...} -> the hex of that request
  task_codec.py decode     each line a client message in hex -> JSON:
                           {"msg": 18, "sub": 0, "npc": N} or {"msg": 18,
                           "sub": 1, "value": V}, or {"request": NAME, ...}
  A line that does not encode or decode answers "bad REASON".
  task_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("task",)

TASK = 127
CLIENT_TASK = 18
DONE_COUNT_IDS = 4096
LIST_HEAD_BYTES = 2 + 2 + 4 + DONE_COUNT_IDS
LIST_RECORD_BYTES = 45

REQUESTS = {
    "ReqSearchTA": (("task", "u"),),
    "ReqRefreshRTsk": (),
    "ReqRcvRTsk": (("task", "u"),),
}

_u32 = game_wire.u32


def _text(s) -> bytes:
    data = s.encode("latin-1") if isinstance(s, str) else bytes(s)
    if b"\0" in data:
        raise WireError("a text holds a NUL")
    return data + b"\0"


def _head(sub) -> bytes:
    return bytes((TASK, sub))


def task_list(progress=0, done=(), tasks=()) -> bytes:
    counts = bytearray(DONE_COUNT_IDS)
    for task, count in done:
        if not 1 <= task <= DONE_COUNT_IDS:
            raise WireError(f"task {task} has no done count")
        counts[task - 1] = count
    body = _head(0) + struct.pack("<H", progress) + bytes(4) + bytes(counts)
    for task, params, timers, flags in tasks:
        if len(params) != 5 or len(timers) != 5:
            raise WireError("a record takes five parameters and five timers")
        body += struct.pack("<I5i5iB", _u32(task), *params, *timers, flags)
    return body


def timer(task, index, value) -> bytes:
    return _head(1) + struct.pack("<IIi", _u32(task), _u32(index), value)


def npc_state(npc, state) -> bytes:
    return _head(2) + struct.pack("<IB", _u32(npc), state)


def fix_dialogue(a, b, text, options=()) -> bytes:
    return _head(3) + struct.pack("<II", _u32(a), _u32(b)) + _text(text) + b"".join(_text(o) for o in options)


def close_dialogue() -> bytes:
    return _head(4)


def say(value, text) -> bytes:
    return _head(5) + struct.pack("<h", value) + _text(text)


def say_string(value, string, args=()) -> bytes:
    return _head(6) + struct.pack("<hH", value, string) + b"".join(_text(a) for a in args)


def accepted(task) -> bytes:
    return _head(7) + struct.pack("<I", _u32(task))


def param(task, index, value) -> bytes:
    return _head(8) + struct.pack("<IBi", _u32(task), index, value)


def ended(task, reason, done) -> bytes:
    return _head(9) + struct.pack("<IBB", _u32(task), reason, done)


def done_count(task, done) -> bytes:
    return _head(11) + struct.pack("<IB", _u32(task), done)


def activity(task, state) -> bytes:
    return _head(12) + struct.pack("<HB", task, state)


def task_value(index, value) -> bytes:
    return _head(13) + struct.pack("<Hi", index, value)


def force_mark(task, flags) -> bytes:
    return _head(14) + struct.pack("<IB", _u32(task), flags)


BUILDERS = {0: task_list, 1: timer, 2: npc_state, 3: fix_dialogue, 4: close_dialogue, 5: say, 6: say_string,
            7: accepted, 8: param, 9: ended, 11: done_count, 12: activity, 13: task_value, 14: force_mark}


def message_from_json(desc: dict) -> bytes:
    if not isinstance(desc, dict) or len(desc) != 1 or "task" not in desc:
        raise WireError(f"not a task message: {desc!r}")
    fields = dict(desc["task"])
    if fields.pop("msg", TASK) != TASK:
        raise WireError("the task messages have id 127")
    sub = fields.pop("sub", None)
    if sub not in BUILDERS:
        raise WireError(f"sub-id {sub!r} is not built")
    cut = fields.pop("cut", None)
    extra = fields.pop("extra", 0)
    try:
        body = BUILDERS[sub](**fields)
    except (TypeError, struct.error) as e:
        raise WireError(f"sub-id {sub}: {e}")
    body += bytes(extra)
    return body[:cut] if cut is not None else body


# ---------------------------------------------------------------- client side

def client_npc_state(npc) -> bytes:
    return struct.pack("<BBI", CLIENT_TASK, 0, _u32(npc))


def client_recommend(value) -> bytes:
    return struct.pack("<BBB", CLIENT_TASK, 1, value & 0xFF)


def decode_client_task(body: bytes) -> dict:
    if len(body) < 2 or body[0] != CLIENT_TASK:
        raise WireError("not a task message")
    if body[1] == 0:
        if len(body) != 6:
            raise WireError(f"sub-id 0 takes 6 bytes, not {len(body)}")
        return {"msg": CLIENT_TASK, "sub": 0, "npc": struct.unpack_from("<I", body, 2)[0]}
    if body[1] == 1:
        if len(body) != 3:
            raise WireError(f"sub-id 1 takes 3 bytes, not {len(body)}")
        return {"msg": CLIENT_TASK, "sub": 1, "value": body[2]}
    raise WireError(f"sub-id {body[1]} unknown")


def request(name, **fields) -> bytes:
    return game_wire.encode_layout_request(name, REQUESTS, fields, "a task")


def decode_request(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a task")


def decode_client(body: bytes) -> dict:
    if body and body[0] == CLIENT_TASK:
        return decode_client_task(body)
    return decode_request(body)


# ---------------------------------------------------------------- the record

def _describe_task(body: bytes) -> str:
    if len(body) < 2:
        raise WireError("shorter than 2 bytes")
    sub = body[1]
    if sub == 0:
        if len(body) < LIST_HEAD_BYTES:
            raise WireError(f"a task list of {len(body)} bytes")
        ids = [struct.unpack_from("<I", body, LIST_HEAD_BYTES + LIST_RECORD_BYTES * k)[0]
               for k in range((len(body) - LIST_HEAD_BYTES) // LIST_RECORD_BYTES)]
        return "list " + " ".join(str(i) for i in ids)
    return f"sub={sub} " + body[2:].hex()


game_wire.register_server_message(TASK, "task", _describe_task)
game_wire.register_client_message(CLIENT_TASK, "task", lambda b: " ".join(
    f"{k}={v}" for k, v in decode_client_task(b).items() if k != "msg"))


# ---------------------------------------------------------------- checks

def _expect_error(fn, *args, **kw):
    try:
        fn(*args, **kw)
    except WireError:
        return
    raise AssertionError(f"{fn.__name__}{args!r} did not fail")


def _selftest() -> int:
    # Byte vectors worked out by hand from the layouts above.
    lst = task_list(3, [[1, 2], [4096, 9]], [[7, [1, 2, 3, 4, 5], [-3, -3, -3, -3, 60], 1]])
    assert len(lst) == LIST_HEAD_BYTES + LIST_RECORD_BYTES
    assert lst[:4].hex() == "7f00" "0300"
    assert lst[8] == 2 and lst[8 + 4095] == 9
    assert lst[LIST_HEAD_BYTES:LIST_HEAD_BYTES + 8].hex() == "07000000" "01000000"
    assert lst[-5:].hex() == "3c000000" "01"
    assert timer(7, 4, -2).hex() == "7f01" "07000000" "04000000" "feffffff"
    assert npc_state(0x01020304, 5).hex() == "7f02" "04030201" "05"
    assert fix_dialogue(1, 0, "Hi", ["Yes", ""]).hex() == "7f03" "01000000" "00000000" "486900" "59657300" "00"
    assert close_dialogue().hex() == "7f04"
    assert say(-1, "A").hex() == "7f05" "ffff" "4100"
    assert say_string(2, 900, ["a", "b"]).hex() == "7f06" "0200" "8403" "6100" "6200"
    assert accepted(7).hex() == "7f07" "07000000"
    assert param(7, 2, -5).hex() == "7f08" "07000000" "02" "fbffffff"
    assert ended(7, 1, 3).hex() == "7f09" "07000000" "01" "03"
    assert done_count(7, 3).hex() == "7f0b" "07000000" "03"
    assert activity(300, 1).hex() == "7f0c" "2c01" "01"
    assert task_value(25, -1).hex() == "7f0d" "1900" "ffffffff"
    assert force_mark(7, 1).hex() == "7f0e" "07000000" "01"
    assert len(message_from_json({"task": {"msg": 127, "sub": 7, "task": 1, "cut": 4}})) == 4
    assert message_from_json({"task": {"sub": 4, "extra": 2}}) == b"\x7f\x04\0\0"
    _expect_error(message_from_json, {"task": {"msg": 127, "sub": 10}})
    _expect_error(task_list, 0, [[4097, 1]])
    _expect_error(say, 0, "a\0b")

    assert client_npc_state(0x0A0B0C0D).hex() == "1200" "0d0c0b0a"
    assert client_recommend(0x1234).hex() == "1201" "34"
    assert decode_client(client_npc_state(5)) == {"msg": 18, "sub": 0, "npc": 5}
    assert decode_client(client_recommend(9)) == {"msg": 18, "sub": 1, "value": 9}
    _expect_error(decode_client_task, client_npc_state(5)[:5])
    _expect_error(decode_client_task, client_recommend(5) + b"\0")
    _expect_error(decode_client_task, bytes((18, 2)))

    search = request("ReqSearchTA", task=40)
    assert search == b"\0" + b"ReqSearchTA".ljust(32, b"\0") + b"u" + struct.pack("<I", 40)
    assert decode_request(search) == {"request": "ReqSearchTA", "task": 40}
    assert decode_request(request("ReqRefreshRTsk")) == {"request": "ReqRefreshRTsk"}
    assert decode_request(request("ReqRcvRTsk", task=3)) == {"request": "ReqRcvRTsk", "task": 3}
    for bad in (game_wire.encode_request("ReqSearchTA", [("i", 40)]),
                game_wire.encode_request("ReqRefreshRTsk", [("u", 1)]),
                game_wire.encode_request("ReqRmvSkill", [("u", 5)])):
        _expect_error(decode_request, bad)
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, request, decode_client)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
