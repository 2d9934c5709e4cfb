#!/usr/bin/python3
"""The verification picture for the test peers, written from its formats:
the server's message 141, the player's named requests, and reference
models of the picture conversions.

  server message 141 sub 0 (the picture): byte 0 141, byte 1 0, byte 2 a
      value V, then 4,096 grey levels of a 128 x 32 picture, 128 a row, the
      bottom row first.
  requests: ReqOpenVer (i value, s text), ReqCloseVer, ReqChgBmp,
      ReqVer (u a, u b, u c, u d).

JSON form of a message: {"verify": {"msg": 141, "value": V, "pattern": P}}
with the grey level of pixel x of message row r being (x * 2 + r * 5 + P)
% 256; "cut": N keeps the first N bytes, "extra": N appends zero bytes.

Reference models (one JSON object a line, answered in hex):
  argb   {"width": W, "height": H, "grey": HEX}: the grey levels (bottom row
         first) as opaque ARGB pixels from the top row, each a little-endian
         u32, converted by Pillow.
  noise  {"seed": S, "percent": P, "chars": N, "distortions": D, "params": K}
         (K the glyph parameters given, N when left out): the 4,096
         noise bytes of a rendered picture (0 where the draw hits P percent,
         else 255), then two bytes per distortion: the character chosen and
         0 for a shear in x, 1 in y. The draws come from a 32-bit linear
         congruential state (x 214013 + 2531011), each its bits 16 to 30.

Command line:
  verify_reference.py encode           JSON lines -> hex (messages, or
                                       {"request": NAME, FIELD: VALUE})
  verify_reference.py decode           hex of a request -> its JSON
  verify_reference.py argb | noise     reference models, see above
  verify_reference.py --selftest       the peer's own checks
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import game_wire  # noqa: E402
from PIL import Image  # noqa: E402

MSG_VERIFY = 141
# The sample server sends these messages by this JSON kind.
JSON_KINDS = ("verify",)
WIDTH = 128
HEIGHT = 32
PIXELS = WIDTH * HEIGHT
MAX_CHARS = 4
MAX_DISTORTIONS = 2

REQUESTS = {
    "ReqOpenVer": [("value", "i"), ("text", "s")],
    "ReqCloseVer": [],
    "ReqChgBmp": [],
    "ReqVer": [("a", "u"), ("b", "u"), ("c", "u"), ("d", "u")],
}


def grey_pattern(pattern: int) -> bytes:
    return bytes((x * 2 + r * 5 + pattern) % 256 for r in range(HEIGHT) for x in range(WIDTH))


def picture(value: int = 0, pattern: int = 0) -> bytes:
    return bytes([MSG_VERIFY, 0, value & 0xFF]) + grey_pattern(pattern)


def message_from_json(desc) -> bytes:
    return game_wire.built_message_from_json(desc, "verify", {MSG_VERIFY: picture})


def request(name: str, **fields) -> bytes:
    return game_wire.encode_layout_request(name, REQUESTS, fields, "a verification")


def decode(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a verification")


def argb(width: int, height: int, grey: str) -> bytes:
    data = bytes.fromhex(grey)
    img = Image.frombytes("L", (width, height), data).transpose(Image.Transpose.FLIP_TOP_BOTTOM)
    out = bytearray()
    for r, g, b, a in img.convert("RGBA").getdata():
        out += ((a << 24) | (r << 16) | (g << 8) | b).to_bytes(4, "little")
    return bytes(out)


class Lcg:
    def __init__(self, seed: int):
        self.state = seed & 0xFFFFFFFF

    def draw(self) -> int:
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def hit(self, percent: int) -> bool:
        return self.draw() % 100 < percent


def noise(seed: int, percent: int, chars: int, distortions: int, params: int = None) -> bytes:
    rng = Lcg(seed)
    out = bytearray(0 if rng.hit(percent) else 255 for _ in range(PIXELS))
    n = min(chars, MAX_CHARS)
    for _ in range(max(0, min(distortions, MAX_DISTORTIONS, n if params is None else params))):
        c = rng.draw() % n
        out += bytes([c, 0 if rng.hit(50) else 1])
    return bytes(out)


def selftest() -> int:
    # The first draws from seed 42 (worked out by hand: 42 x 214013 +
    # 2531011 = 11519557, bits 16 to 30 give 175).
    rng = Lcg(42)
    assert [rng.draw() for _ in range(3)] == [175, 400, 17869]
    m = message_from_json({"verify": {"msg": 141, "value": 9, "pattern": 1}})
    assert len(m) == 4099 and m[:3] == bytes([141, 0, 9]) and m[3] == 1 and m[3 + 128] == 6
    assert len(message_from_json({"verify": {"msg": 141, "cut": 4098}})) == 4098
    # Bottom row first in, top row first out.
    px = argb(2, 2, "01020304")
    assert px == bytes.fromhex("030303ff" "040404ff" "010101ff" "020202ff")
    assert noise(42, 0, 1, 0) == bytes([255]) * PIXELS
    assert noise(42, 100, 1, 0) == bytes(PIXELS)
    r = request("ReqVer", a=1, b=2, c=3, d=4294967295)
    assert decode(r) == {"request": "ReqVer", "a": 1, "b": 2, "c": 3, "d": 4294967295}
    assert decode(request("ReqOpenVer", value=-2, text="x")) == {"request": "ReqOpenVer", "value": -2, "text": "x"}
    print("ok")
    return 0


def main() -> int:
    return game_wire.codec_main(sys.argv[1:], __doc__, selftest, message_from_json, request, decode,
                                {"argb": argb, "noise": noise})


if __name__ == "__main__":
    sys.exit(main())
