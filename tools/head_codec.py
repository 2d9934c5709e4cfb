#!/usr/bin/python3
"""The head information's traffic, written from the wire layout, for the
test peers.

Server to client (all fields little-endian, byte 0 the id):
  37  the two head values of an object (13): object id u32, first value
      i32, second value i32

Client to server:
  the named request "ReqSwFight" without arguments (the local player's
  avatar switches its fight stance)

JSON form (the scripted server's message kind and the encode command):
  {"head": {"msg": 37, "id": N, "first": A, "second": B}}
"cut": N keeps the first N bytes, "extra": N appends N zero bytes (what a
faulty server would send). Ids may be given signed or unsigned.

Command line:
  head_codec.py encode     each line of standard input a message in the
                           JSON form -> its hex
  head_codec.py decode     each line a client message in hex -> JSON of the
                           request: {"request": "ReqSwFight"}
  A line that does not encode or decode answers "bad REASON".
  head_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("head",)

HEAD_VALUES = 37
HEAD_VALUES_LENGTH = 13
REQ_SW_FIGHT = "ReqSwFight"

_u32 = game_wire.u32


def head_values(id, first=100, second=100) -> bytes:
    return struct.pack("<BIii", HEAD_VALUES, _u32(id), first, second)


BUILDERS = {HEAD_VALUES: head_values}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "head", BUILDERS)


def req_sw_fight() -> bytes:
    return game_wire.encode_request(REQ_SW_FIGHT, [])


def decode_client(body: bytes) -> dict:
    """A "ReqSwFight" request; any other request, or one with arguments, is
    an error."""
    name, values = game_wire.decode_request(body)
    if name != REQ_SW_FIGHT:
        raise WireError(f"request {name!r}, not {REQ_SW_FIGHT}")
    if values:
        raise WireError(f"{REQ_SW_FIGHT} takes no arguments, not {values!r}")
    return {"request": REQ_SW_FIGHT}


def _describe_head_values(body: bytes) -> str:
    if len(body) != HEAD_VALUES_LENGTH:
        raise WireError(f"{len(body)} bytes, not {HEAD_VALUES_LENGTH}")
    obj, first, second = struct.unpack_from("<Iii", body, 1)
    return f"obj={obj} first={first} second={second}"


game_wire.register_server_message(HEAD_VALUES, "head-values", _describe_head_values)


def _selftest() -> int:
    assert head_values(7, 40, -1).hex() == "25" "07000000" "28000000" "ffffffff"
    assert len(head_values(-1)) == HEAD_VALUES_LENGTH
    assert message_from_json({"head": {"msg": 37, "id": 7, "first": 1, "second": 2, "cut": 9}}) == \
        head_values(7, 1, 2)[:9]
    assert message_from_json({"head": {"msg": 37, "id": 7, "extra": 2}})[-2:] == b"\0\0"
    assert decode_client(req_sw_fight()) == {"request": REQ_SW_FIGHT}
    assert _describe_head_values(head_values(7, 1, 2)) == "obj=7 first=1 second=2"
    for bad in (game_wire.encode_request(REQ_SW_FIGHT, [("i", 5)]), game_wire.encode_request("Other", []),
                req_sw_fight()[:-1]):
        try:
            decode_client(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None, decode_client)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
