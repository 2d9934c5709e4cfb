#!/usr/bin/python3
"""The auction house's and the game-master questions' messages, written from
their wire layouts, for the test peers. All integers little-endian.

Server message 131 (byte 1 the sub-id):
  0 offer list    a i16 @2, b i16 @4, count u8 @6, c u8 @7, then count
                  offers of 506 bytes: record id i32 @0, seller char[17] @4,
                  the 473-byte item net record @21 (item_records.net),
                  compete price i32 @494, one-time price i32 @498, seconds
                  left u32 @502
  1 request list  a i16 @2, b i16 @4, count u8 @6, c u8 @7, then count
                  requests of 96 bytes: record id i32 @0, name char[17] @4,
                  item kind text char[64] @21 ("g,d,p,l"), quality u8 @85,
                  seconds left u32 @86, price i32 @90, count u8 @94, locked
                  u8 @95
Server message 135 sub-id 0 (question list): a i16 @2, b i16 @4, count u8
  @6, then count questions of 529 bytes: id i32 @0, type i32 @4, question
  text char[260] @8, answer text char[260] @268, assessment u8 @528

Client message 20 (byte 1 the sub-id; exact lengths):
  0 search offers (100): a u16 @2, b u16 @4, c u8 @6, d u16 @7, e u16 @9,
    kind 4 x i32 @11, text char[32] @27, first name char[17] @59, second
    name char[17] @76, i u16 @93, j u16 @95, f u8 @97, g u8 @98, h u8 @99
  1 sell (18): item id, bid, one-time price, duration, each i32 from @2
  2 buy / 3 bid (10): record id i32 @2, price i32 @6
  4 cancel / 9 unlock / 10 lock (6): record id i32 @2
  5 search requests (84): as 0 up to the first name, then i u16 @76, j u16
    @78, 0xFF @80, f u8 @81, g u8 @82, h u8 @83
  6 post request (38): kind 4 x i32 @2, values u8 @18 @19 @20, price i32
    @21, count u8 @25, duration i32 @26, -1 i32 @30, -1 i32 @34
  7 sell to request (11): item id i32 @2, request id i32 @6, count u8 @10
Named requests: ReqCmtQue (u type, s text), ReqGetQue (u value),
  ReqAssess (u question id, i rating).

JSON form:
  {"auction": {"msg": 131, "sub": 0, "a": A, "b": B, "c": C, "offers": [
      {"id": N, "seller": S, "item": {NET FIELDS}, "compete": P, "once": P, "seconds": T}, ...]}}
  {"auction": {"msg": 131, "sub": 1, ..., "requests": [
      {"id": N, "name": S, "kind": "g,d,p,l", "quality": Q, "seconds": T, "price": P, "cnt": K,
       "locked": L}, ...]}}
  {"gm": {"msg": 135, "a": A, "b": B, "questions": [
      {"id": N, "type": T, "question": S, "answer": S, "assess": R}, ...]}}
"count" overrides the count byte, "cut": N keeps the first N bytes, "extra":
N appends N zero bytes (what a faulty server would send). A request line:
{"request": NAME, FIELD: VALUE, ...}.

Command line:
  auction_codec.py encode      each line a message or request in the JSON form -> hex
  auction_codec.py decode      each line a message in hex (131, 135, client 20
                               or a named request) -> its JSON
  A line that does not encode or decode answers "bad REASON".
  auction_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
import item_records  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("auction", "gm")

AUCTION = 131
GM = 135
CLIENT = 20
HEADER = 8
OFFER = 506
REQUEST = 96
GM_HEADER = 7
QUESTION = 529
MAX_RECORDS = 7
MAX_QUESTIONS = 10

_u32 = game_wire.u32
# Texts fill their fields without a forced NUL: a text as long as its field
# is sent whole (what a careless server would send).
_text = game_wire.padded_text


def _i32(v) -> int:
    v = _u32(v)
    return v - (1 << 32) if v >= (1 << 31) else v


def offer(id=0, seller="", item=None, compete=0, once=0, seconds=0) -> bytes:
    rec = struct.pack("<i", _i32(id)) + _text(seller, 17) + item_records.net(**dict(item or {}))
    rec += struct.pack("<iiI", _i32(compete), _i32(once), _u32(seconds))
    assert len(rec) == OFFER
    return rec


def request(id=0, name="", kind="", quality=0, seconds=0, price=0, cnt=0, locked=0) -> bytes:
    rec = struct.pack("<i", _i32(id)) + _text(name, 17) + _text(kind, 64)
    rec += struct.pack("<BIiBB", quality, _u32(seconds), _i32(price), cnt, locked)
    assert len(rec) == REQUEST
    return rec


def auction_message(sub, a=0, b=0, c=0, offers=(), requests=(), count=None) -> bytes:
    if sub == 0:
        recs = [offer(**o) for o in offers]
    elif sub == 1:
        recs = [request(**r) for r in requests]
    else:
        return bytes([AUCTION, sub & 0xFF])
    n = len(recs) if count is None else count
    return struct.pack("<BBhhBB", AUCTION, sub, a, b, n, c) + b"".join(recs)


def question(id=0, type=0, question="", answer="", assess=0) -> bytes:
    rec = struct.pack("<ii", _i32(id), _i32(type)) + _text(question, 260) + _text(answer, 260)
    rec += bytes([assess & 0xFF])
    assert len(rec) == QUESTION
    return rec


def gm_message(sub=0, a=0, b=0, questions=(), count=None) -> bytes:
    if sub != 0:
        return bytes([GM, sub & 0xFF])
    recs = [question(**q) for q in questions]
    n = len(recs) if count is None else count
    return struct.pack("<BBhhB", GM, 0, a, b, n) + b"".join(recs)


def message_from_json(desc: dict) -> bytes:
    if isinstance(desc, dict) and len(desc) == 1 and "gm" in desc:
        return game_wire.built_message_from_json(desc, "gm", {GM: gm_message})
    return game_wire.built_message_from_json(desc, "auction", {AUCTION: auction_message})


# ---------------------------------------------------------------- decoding

def _field(raw: bytes) -> str:
    return raw.split(b"\0", 1)[0].decode("latin-1")


def _decode_lists(body: bytes) -> dict:
    sub = body[1]
    if sub not in (0, 1):
        raise WireError(f"auction sub-id {sub}")
    if len(body) < HEADER:
        raise WireError("list header cut short")
    a, b, n, c = struct.unpack_from("<hhBB", body, 2)
    size = OFFER if sub == 0 else REQUEST
    if n > MAX_RECORDS or HEADER + size * n > len(body):
        raise WireError("record count past the limit or the end")
    out = {"msg": AUCTION, "sub": sub, "a": a, "b": b, "c": c}
    recs = []
    for k in range(n):
        at = HEADER + size * k
        if sub == 0:
            rid, = struct.unpack_from("<i", body, at)
            g, d, p, lv = struct.unpack_from("<BHHH", body, at + 23)
            compete, once, secs = struct.unpack_from("<iiI", body, at + 494)
            recs.append({"id": rid, "seller": _field(body[at + 4:at + 21]), "item_kind": [g, d, p, lv],
                         "compete": compete, "once": once, "seconds": secs})
        else:
            rid, = struct.unpack_from("<i", body, at)
            quality, secs, price, cnt, locked = struct.unpack_from("<BIiBB", body, at + 85)
            recs.append({"id": rid, "name": _field(body[at + 4:at + 21]), "kind": _field(body[at + 21:at + 85]),
                         "quality": quality, "seconds": secs, "price": price, "cnt": cnt, "locked": locked})
    out["offers" if sub == 0 else "requests"] = recs
    return out


def _decode_questions(body: bytes) -> dict:
    if body[1] != 0:
        raise WireError(f"question sub-id {body[1]}")
    if len(body) < GM_HEADER:
        raise WireError("question header cut short")
    a, b, n = struct.unpack_from("<hhB", body, 2)
    if n > MAX_QUESTIONS or GM_HEADER + QUESTION * n > len(body):
        raise WireError("question count past the limit or the end")
    qs = []
    for k in range(n):
        at = GM_HEADER + QUESTION * k
        qid, qtype = struct.unpack_from("<ii", body, at)
        qs.append({"id": qid, "type": qtype, "question": _field(body[at + 8:at + 264]),
                   "answer": _field(body[at + 268:at + 524]), "assess": body[at + 528]})
    return {"msg": GM, "sub": 0, "a": a, "b": b, "questions": qs}


CLIENT_LENGTHS = {0: 100, 1: 18, 2: 10, 3: 10, 4: 6, 5: 84, 6: 38, 7: 11, 9: 6, 10: 6}


def _search_head(body: bytes) -> dict:
    a, b, c, d, e = struct.unpack_from("<HHBHH", body, 2)
    return {"a": a, "b": b, "c": c, "d": d, "e": e, "kind": list(struct.unpack_from("<4i", body, 11)),
            "text": _field(body[27:59]), "name1": _field(body[59:76])}


def decode_client(body: bytes) -> dict:
    if len(body) < 2 or body[0] != CLIENT:
        raise WireError("not an auction request")
    sub = body[1]
    want = CLIENT_LENGTHS.get(sub)
    if want is None:
        raise WireError(f"no auction sub-id {sub}")
    if len(body) != want:
        raise WireError(f"sub-id {sub} needs {want} bytes, has {len(body)}")
    out = {"msg": CLIENT, "sub": sub}
    if sub == 0:
        out.update(_search_head(body))
        out["name2"] = _field(body[76:93])
        out["i"], out["j"], out["f"], out["g"], out["h"] = struct.unpack_from("<HHBBB", body, 93)
        for k in range(27 + len(out["text"]), 59):
            if body[k]:
                raise WireError("text field not zero-filled")
    elif sub == 5:
        out.update(_search_head(body))
        out["i"], out["j"], mark, out["f"], out["g"], out["h"] = struct.unpack_from("<HHBBBB", body, 76)
        if mark != 0xFF:
            raise WireError("byte 80 is not 0xFF")
    elif sub == 1:
        out["item"], out["bid"], out["once"], out["duration"] = struct.unpack_from("<iiii", body, 2)
    elif sub in (2, 3):
        out["id"], out["price"] = struct.unpack_from("<ii", body, 2)
    elif sub in (4, 9, 10):
        out["id"], = struct.unpack_from("<i", body, 2)
    elif sub == 6:
        out["kind"] = list(struct.unpack_from("<4i", body, 2))
        out["values"] = list(body[18:21])
        out["price"], out["cnt"], out["duration"], x, y = struct.unpack_from("<iBiii", body, 21)
        if (x, y) != (-1, -1):
            raise WireError("the last two values are not -1")
    elif sub == 7:
        out["item"], out["id"], out["cnt"] = struct.unpack_from("<iiB", body, 2)
    return out


def decode(body: bytes) -> dict:
    if not body:
        raise WireError("empty message")
    if body[0] == game_wire.C2S_REQUEST:
        return decode_gm_request(body)
    if body[0] == CLIENT:
        return decode_client(body)
    if len(body) < 2:
        raise WireError("message cut short")
    if body[0] == AUCTION:
        return _decode_lists(body)
    if body[0] == GM:
        return _decode_questions(body)
    raise WireError(f"message {body[0]} is neither an auction nor a question message")


def _describe(body: bytes) -> str:
    d = decode(body)
    return " ".join(f"{k}={v}" for k, v in d.items() if k != "msg")


game_wire.register_server_message(AUCTION, "auction", _describe)
game_wire.register_server_message(GM, "gm", _describe)
game_wire.register_client_message(CLIENT, "auction", _describe)


# ---------------------------------------------------------------- named requests

REQUESTS = {
    "ReqCmtQue": (("type", "u"), ("text", "s")),
    "ReqGetQue": (("value", "u"),),
    "ReqAssess": (("id", "u"), ("rating", "i")),
}


def gm_request(request, **fields) -> bytes:
    return game_wire.encode_layout_request(request, REQUESTS, fields, "a game-master")


def decode_gm_request(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a game-master")


def _selftest() -> int:
    o = auction_message(0, a=-1, b=2, c=3, offers=[{"id": 9, "seller": "Aldric", "item": {"general": 1, "detail": 2},
                                                    "compete": 10, "once": 20, "seconds": 7200}])
    assert len(o) == HEADER + OFFER and o[6] == 1 and o[8] == 9 and o[12:18] == b"Aldric"
    assert o[8 + 21 + 2] == 1 and o[8 + 494] == 10
    d = decode(o)
    assert d["a"] == -1 and d["offers"][0]["item_kind"] == [1, 2, 0, 0] and d["offers"][0]["once"] == 20
    r = auction_message(1, requests=[{"id": 4, "name": "Bo", "kind": "1,2,3,4", "quality": 2, "price": -5, "cnt": 9,
                                      "locked": 1}])
    assert len(r) == HEADER + REQUEST and r[8 + 94] == 9 and r[8 + 95] == 1 and r[8 + 21:8 + 28] == b"1,2,3,4"
    assert decode(r)["requests"][0]["price"] == -5
    q = gm_message(a=1, b=-2, questions=[{"id": 3, "type": 1, "question": "Why?", "answer": "So.", "assess": 2}])
    assert len(q) == GM_HEADER + QUESTION and q[6] == 1 and q[7 + 528] == 2
    assert decode(q)["questions"][0]["answer"] == "So."
    for bad in (o[:-1], auction_message(0, count=8), r[:50], q[:-1], gm_message(count=11), bytes([131])):
        try:
            decode(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    buy = struct.pack("<BBii", CLIENT, 2, 5, 100)
    assert decode(buy) == {"msg": CLIENT, "sub": 2, "id": 5, "price": 100}
    post = struct.pack("<BB4iBBBiBiii", CLIENT, 6, 1, 2, 3, 4, 7, 8, 9, 50, 3, 86400, -1, -1)
    assert len(post) == 38 and decode(post)["cnt"] == 3
    for bad in (buy[:-1], bytes([CLIENT, 8, 0, 0, 0, 0])):
        try:
            decode(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    assert decode(gm_request("ReqAssess", id=3, rating=-1)) == {"request": "ReqAssess", "id": 3, "rating": -1}
    assert decode(gm_request("ReqCmtQue", type=2, text="Hi"))["text"] == "Hi"
    try:
        decode(game_wire.encode_request("ReqGetQue", [("i", 0)]))
        raise AssertionError("ReqGetQue with an 'i' value")
    except WireError:
        pass
    assert len(message_from_json({"gm": {"msg": 135, "questions": [{}], "cut": 10}})) == 10
    assert request(name="N" * 20)[4:21] == b"N" * 17
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, gm_request, decode)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
