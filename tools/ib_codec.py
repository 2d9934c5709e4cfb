#!/usr/bin/python3
"""The cash shop's server message 133, written from its wire layout, for the
test peers. All fields little-endian; byte 0 is 133, byte 1 the sub-id.

  goods record (360 bytes): goods id u32 @0, name char[32] @4, template id
      4 x i32 @36, count i16 @52, tag u8 @54, cut u8 @55, price i32 @56,
      buy limit type u8 @60, total limit count i16 @61, left count i16 @63,
      buy limit time i32 @65, self count i16 @69, can-use-bind u8 @71, group
      text char[32] @72, content text char[256] @104
  sub 0 search result: the body after the two bytes is LZO1X-1 (raw, no
      length header) of: two unread bytes, a i16 @2, b i16 @4, count u8 @6,
      c u8 @7, list type u8 @8, then count goods records
  sub 1 / 2 offers: a i16 @2, b i16 @4, count u8 @6, c u8 @7, then count
      offers {id u32, money u32, ib price i32, is-self u32}
  sub 3 exact search: count u8 @2, a u8 @3, b u8 @4, c i32 @5, then count
      goods records

JSON form: {"ib": {"msg": 133, "sub": N, FIELD: VALUE, ...}}; "count"
overrides the count byte, "cut": N keeps the first N bytes, "extra": N
appends zero bytes, "corrupt": true damages a sub-0 body (what a faulty
server would send).

Command line:
  ib_codec.py encode      each line a message in the JSON form -> its hex
  ib_codec.py decode      each line a server message in hex -> its JSON
  ib_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

# Debian's python3-lzo, imported where a search result is packed or
# unpacked, so that the game server loads without it.

JSON_KINDS = ("ib",)

MSG = 133
RECORD = 360
SEARCH_HEADER = 9
SEARCH_BUFFER = 38889
LIMITS = {0: 108, 1: 12, 2: 12, 3: 10}

_u32 = game_wire.u32


def goods(id=1, name="", kind=(0, 0, 0, 0), count=1, tag=0, cut=100, price=0, limit_type=0, total=-1, left=-1,
          time=-1, self_count=0, bind=0, group="", content="") -> bytes:
    kind = list(kind) + [0] * (4 - len(kind))
    return (struct.pack("<I", _u32(id)) + game_wire.text_field(name, 32) + struct.pack("<4i", *kind[:4]) +
            struct.pack("<hBBiBhhihB", count, tag, cut, price, limit_type, total, left, time, self_count, bind) +
            game_wire.text_field(group, 32) + game_wire.text_field(content, 256))


def search_body(records=(), a=0, b=0, c=0, list_type=1, count=None) -> bytes:
    recs = b"".join(goods(**r) for r in records)
    n = len(records) if count is None else count
    return bytes(2) + struct.pack("<hhBBB", a, b, n, c, list_type) + recs


def ib_message(sub, records=(), offers=(), a=0, b=0, c=0, list_type=1, count=None, corrupt=False,
               raw_body=None) -> bytes:
    n = (len(offers) if sub in (1, 2) else len(records)) if count is None else count
    if sub == 0:
        import lzo
        body = bytes.fromhex(raw_body) if raw_body is not None else search_body(records, a, b, c, list_type, count)
        packed = lzo.compress(body, 1, False)
        if corrupt:
            # Cut inside the stream: the unpacker runs out of input after
            # having written part of the body.
            packed = packed[:max(1, len(packed) // 2)]
        return bytes([MSG, 0]) + packed
    if sub in (1, 2):
        offs = b"".join(struct.pack("<IIiI", _u32(o[0]), _u32(o[1]), o[2], _u32(o[3])) for o in offers)
        return bytes([MSG, sub]) + struct.pack("<hhBB", a, b, n, c) + offs
    if sub == 3:
        return bytes([MSG, 3, n, a & 0xFF, b & 0xFF]) + struct.pack("<i", c) + \
            b"".join(goods(**r) for r in records)
    return bytes([MSG, sub & 0xFF])


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "ib", {MSG: ib_message})


def _goods_fields(rec: bytes) -> dict:
    gid, = struct.unpack_from("<I", rec, 0)
    kind = list(struct.unpack_from("<4i", rec, 36))
    count, tag, cut, price, limit_type, total, left, time, self_count, bind = \
        struct.unpack_from("<hBBiBhhihB", rec, 52)
    return {"id": gid, "name": rec[4:36].split(b"\0")[0].decode("latin-1"), "kind": kind, "count": count,
            "tag": tag, "cut": cut, "price": price, "total": total, "left": left, "time": time,
            "self_count": self_count, "bind": bind}


def decode(body: bytes) -> dict:
    if len(body) < 2 or body[0] != MSG:
        raise WireError("not a cash shop message")
    sub = body[1]
    out = {"msg": MSG, "sub": sub}
    if sub == 0:
        import lzo
        try:
            data = lzo.decompress(body[2:], False, SEARCH_BUFFER)
        except lzo.error as e:
            raise WireError(f"body does not unpack: {e}")
        if len(data) < SEARCH_HEADER:
            raise WireError("search header cut short")
        out["a"], out["b"], n, out["c"], out["list_type"] = struct.unpack_from("<hhBBB", data, 2)
        at = SEARCH_HEADER
    elif sub in (1, 2):
        if len(body) < 8:
            raise WireError("offer header cut short")
        out["a"], out["b"], n, out["c"] = struct.unpack_from("<hhBB", body, 2)
        if n > LIMITS[sub] or 8 + 16 * n > len(body):
            raise WireError("offer count past the limit or the end")
        out["offers"] = [list(struct.unpack_from("<IIiI", body, 8 + 16 * i)) for i in range(n)]
        return out
    elif sub == 3:
        if len(body) < 9:
            raise WireError("exact header cut short")
        n, out["a"], out["b"], out["c"] = struct.unpack_from("<BBBi", body, 2)
        data, at = body, 9
    else:
        raise WireError(f"sub-id {sub}")
    if n > LIMITS[sub] or at + RECORD * n > len(data):
        raise WireError("record count past the limit or the end")
    out["records"] = [_goods_fields(data[at + RECORD * i:at + RECORD * (i + 1)]) for i in range(n)]
    return out


game_wire.register_server_message(MSG, "ib", lambda body: str(decode(body)))


def _selftest() -> int:
    g = goods(7, "Hat", (1, 2, 3, 4), 5, 3, 80, 1000, 2, -1, 9, 60, 4, 1, "1,2,3,4", "x")
    assert len(g) == RECORD and g[54] == 3 and g[55] == 80 and g[72:79] == b"1,2,3,4"
    m = ib_message(0, [{"id": 7, "price": 5}], a=-2, list_type=8)
    d = decode(m)
    assert d["a"] == -2 and d["list_type"] == 8 and d["records"][0]["price"] == 5
    assert decode(ib_message(1, offers=[[1, 2, -3, 0]]))["offers"] == [[1, 2, -3, 0]]
    assert decode(ib_message(3, [{"id": 4}], c=-1))["records"][0]["id"] == 4
    for bad in (ib_message(0, corrupt=True), ib_message(1, count=13), ib_message(3, [{}], count=2)):
        try:
            decode(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None, decode)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
