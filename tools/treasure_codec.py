#!/usr/bin/python3
"""The treasure link and welfare house messages of the item module, and the
named requests of the paid draws and the welfare house, written from their
wire layouts for the test peers. All fields little-endian; byte 0 is the id.

  120 treasure links   text in 17 bytes @1 (NUL-padded), value A u8 @18,
                       record count n u8 @19, value B u8 @20, then n link
                       records of 256 bytes (a NUL-terminated text each)
  121 welfare items    entry count n u8 @1, then n entries of 12 bytes:
                       position u8, gain type i8, two unread bytes, received
                       flag i32, row index i32

Requests (named, 'i' arguments):
  ReqTrea (area, type)            ReqLottery (panel, page, draws, option)
  ReqTurnOver (position)          ReqIDR (general, detail, particular,
  ReqDDR (amount)                         level, count)
  ReqGetReward (position)

JSON form: {"treasure": {"msg": ID, FIELD: VALUE, ...}} with the keyword
arguments of the builders below ("count" overrides the count byte, so a
message may name records it does not carry); "cut": N keeps the first N
bytes, "extra": N appends N zero bytes. A request line is
{"request": NAME, "args": [n, ...]}.

Command line:
  treasure_codec.py encode      each line a message or request -> its hex
  treasure_codec.py decode      each line a server message in hex -> its JSON
  A line that does not encode or decode answers "bad REASON".
  treasure_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("treasure",)

LINKS = 120
WELFARE = 121
LINK_HEAD = 21
LINK_TEXT = 17
LINK_RECORD = 256
LINKS_KEPT = 50
WELFARE_ENTRY = 12
WELFARE_POSITIONS = 30

REQUESTS = {"ReqTrea": 2, "ReqLottery": 4, "ReqTurnOver": 1, "ReqIDR": 5, "ReqDDR": 1, "ReqGetReward": 1}


def _text(value: str, size: int) -> bytes:
    raw = value.encode("latin-1")
    if len(raw) > size:
        raise WireError(f"text of {len(raw)} bytes in a field of {size}")
    return raw.ljust(size, b"\0")


def treasure_links(text="", a=0, b=0, links=(), count=None) -> bytes:
    n = len(links) if count is None else count
    if not 0 <= n <= 255:
        raise WireError(f"link count {n}")
    body = struct.pack("<B", LINKS) + _text(text, LINK_TEXT) + struct.pack("<BBB", a & 0xFF, n, b & 0xFF)
    return body + b"".join(_text(link, LINK_RECORD) for link in links)


def welfare_items(entries=(), count=None) -> bytes:
    """entries: [position, gain type, received, row] each."""
    n = len(entries) if count is None else count
    if not 0 <= n <= 255:
        raise WireError(f"entry count {n}")
    body = struct.pack("<BB", WELFARE, n)
    for position, gain, received, row in entries:
        body += struct.pack("<Bb2xii", position, gain, received, row)
    return body


BUILDERS = {LINKS: treasure_links, WELFARE: welfare_items}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "treasure", BUILDERS)


def request(name: str, args=()) -> bytes:
    if name not in REQUESTS:
        raise WireError(f"{name} is not a request of this codec")
    if len(args) != REQUESTS[name]:
        raise WireError(f"{name} takes {REQUESTS[name]} arguments")
    return game_wire.encode_request(name, [("i", int(v)) for v in args])


def decode(body: bytes) -> dict:
    """The fields of a message; one that does not carry every record its
    count names is an error (the client drops it whole)."""
    if not body:
        raise WireError("empty message")
    msg = body[0]
    if msg == LINKS:
        if len(body) < LINK_HEAD:
            raise WireError(f"treasure links under {LINK_HEAD} bytes")
        a, n, b = body[18], body[19], body[20]
        if LINK_HEAD + n * LINK_RECORD > len(body):
            raise WireError(f"{n} link records do not fit in {len(body)} bytes")
        kept = [game_wire.field_text(body[LINK_HEAD + LINK_RECORD * k:LINK_HEAD + LINK_RECORD * (k + 1) - 1])
                for k in range(min(n, LINKS_KEPT))]
        return {"msg": msg, "text": game_wire.field_text(body[1:LINK_TEXT]), "a": a, "b": b, "count": n,
                "links": kept}
    if msg == WELFARE:
        if len(body) < 2:
            raise WireError("welfare items without a count")
        n = body[1]
        if 2 + n * WELFARE_ENTRY > len(body):
            raise WireError(f"{n} welfare entries do not fit in {len(body)} bytes")
        entries = [list(struct.unpack_from("<Bb2xii", body, 2 + WELFARE_ENTRY * k))
                   for k in range(min(n, WELFARE_POSITIONS))]
        return {"msg": msg, "count": n, "entries": entries}
    raise WireError(f"message {msg} is not a treasure or welfare message")


def _describe(body: bytes) -> str:
    d = decode(body)
    return " ".join(f"{k}={v}" for k, v in d.items() if k != "msg")


for _id in BUILDERS:
    game_wire.register_server_message(_id, "treasure", _describe)


def _selftest() -> int:
    m = treasure_links("hi", 7, 9, ["a", "b"])
    assert len(m) == 21 + 512 and m[1:3] == b"hi" and m[18] == 7 and m[19] == 2 and m[20] == 9 and m[21] == 97
    d = decode(m)
    assert d["links"] == ["a", "b"] and d["text"] == "hi" and d["count"] == 2
    assert len(decode(treasure_links(links=["x"] * 60))["links"]) == LINKS_KEPT
    long_text = decode(treasure_links("T" * 17, links=["L" * 256]))
    assert long_text["text"] == "T" * 16 and long_text["links"] == ["L" * 255]
    for bad in (treasure_links(links=["a"], count=2), treasure_links()[:20], welfare_items([[1, 0, 0, 0]], 2),
                welfare_items()[:1]):
        try:
            decode(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    w = welfare_items([[4, -1, 1, 7], [31, 2, 0, -3]])
    assert w.hex() == "7902" "04ff0000" "01000000" "07000000" "1f020000" "00000000" "fdffffff"
    assert decode(w)["entries"] == [[4, -1, 1, 7], [31, 2, 0, -3]]
    assert len(decode(welfare_items([[0, 0, 0, 0]] * 35))["entries"]) == WELFARE_POSITIONS
    r = request("ReqLottery", [0, 1, 3, -1])
    name, values = game_wire.decode_request(r)
    assert name == "ReqLottery" and [v[1] for v in values] == [0, 1, 3, -1]
    for bad in (("ReqTrea", [1]), ("ReqNothing", [])):
        try:
            request(*bad)
        except WireError:
            continue
        raise AssertionError(bad)
    assert len(message_from_json({"treasure": {"msg": 121, "entries": [[1, 0, 0, 0]], "cut": 5}})) == 5
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, request, decode)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
