#!/usr/bin/python3
"""The statuses' traffic, written from the wire layout, for the test peers.

Server to client (all fields little-endian, byte 0 the id):
  99  the statuses of an object (variable): object id u32, then entries of
      {instance id u32, template id i16}; the client reads (length - 5) / 6
      entries
  100 a status added (11): object id u32, instance id u32, template id i16
  101 a status of the own avatar (12): instance id u32, template id i16,
      elapsed i32, pile u8
  102 a status removed (9): object id u32, instance id u32
  103 a field of a status of the own avatar (10): instance id u32, field u8
      (0 elapsed, 1 pile), value i32

Client to server:
  the named request "RmvStatus" with one unsigned argument, the instance id

JSON form (the scripted server's message kind and the encode command):
  {"status": {"msg": 99, "id": N, "statuses": [[INSTANCE, TEMPLATE], ...]}}
  {"status": {"msg": 100, "id": N, "instance": I, "template": T}}
  {"status": {"msg": 101, "instance": I, "template": T, "elapsed": E, "pile": P}}
  {"status": {"msg": 102, "id": N, "instance": I}}
  {"status": {"msg": 103, "instance": I, "field": F, "value": V}}
"cut": N keeps the first N bytes, "extra": N appends N zero bytes (what a
faulty server would send). Instance ids may be given signed or unsigned.

Command line:
  status_codec.py encode     each line of standard input a message in the
                             JSON form -> its hex
  status_codec.py decode     each line a client message in hex -> JSON of a
                             "RmvStatus" request: {"request": "RmvStatus",
                             "instance": N} (N signed)
  A line that does not encode or decode answers "bad REASON".
  status_codec.py --selftest  the codec's own checks
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

JSON_KINDS = ("status",)

STATUS_LIST = 99
STATUS_ADD = 100
SELF_STATUS_SYNC = 101
STATUS_REMOVE = 102
SELF_STATUS_FIELD = 103
RMV_STATUS = "RmvStatus"


_u32 = game_wire.u32


def status_list(id, statuses=()) -> bytes:
    body = struct.pack("<BI", STATUS_LIST, _u32(id))
    for instance, template in statuses:
        body += struct.pack("<Ih", _u32(instance), template)
    return body


def status_add(id, instance, template) -> bytes:
    return struct.pack("<BIIh", STATUS_ADD, _u32(id), _u32(instance), template)


def self_status_sync(instance, template, elapsed=0, pile=0) -> bytes:
    return struct.pack("<BIhiB", SELF_STATUS_SYNC, _u32(instance), template, elapsed, pile)


def status_remove(id, instance) -> bytes:
    return struct.pack("<BII", STATUS_REMOVE, _u32(id), _u32(instance))


def self_status_field(instance, field, value) -> bytes:
    return struct.pack("<BIBi", SELF_STATUS_FIELD, _u32(instance), field, value)


BUILDERS = {STATUS_LIST: status_list, STATUS_ADD: status_add, SELF_STATUS_SYNC: self_status_sync,
            STATUS_REMOVE: status_remove, SELF_STATUS_FIELD: self_status_field}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "status", BUILDERS)


def rmv_status(instance) -> bytes:
    """The client's request to remove a status."""
    return game_wire.encode_request(RMV_STATUS, [("u", _u32(instance))])


def decode_rmv_status(body: bytes) -> int:
    """The instance id (signed) of a "RmvStatus" request; anything else,
    or other arguments, is an error."""
    name, values = game_wire.decode_request(body)
    if name != RMV_STATUS:
        raise WireError(f"request {name!r}, not {RMV_STATUS}")
    if len(values) != 1 or values[0][0] != "u":
        raise WireError(f"{RMV_STATUS} takes one unsigned argument, not {values!r}")
    value = values[0][1]
    return value - (1 << 32) if value >= (1 << 31) else value


def _describe_list(body: bytes) -> str:
    if len(body) < 5:
        raise WireError("shorter than 5 bytes")
    (obj,) = struct.unpack_from("<I", body, 1)
    entries = [struct.unpack_from("<Ih", body, 5 + 6 * k) for k in range((len(body) - 5) // 6)]
    return f"obj={obj} " + " ".join(f"{i}:{t}" for i, t in entries)


def _fixed(length, fmt, names):
    def describe(body: bytes) -> str:
        if len(body) != length:
            raise WireError(f"{len(body)} bytes, not {length}")
        values = struct.unpack_from(fmt, body, 1)
        return " ".join(f"{n}={v}" for n, v in zip(names, values))
    return describe


game_wire.register_server_message(STATUS_LIST, "status-list", _describe_list)
game_wire.register_server_message(STATUS_ADD, "status-add", _fixed(11, "<IIh", ("obj", "instance", "template")))
game_wire.register_server_message(SELF_STATUS_SYNC, "self-status",
                                  _fixed(12, "<IhiB", ("instance", "template", "elapsed", "pile")))
game_wire.register_server_message(STATUS_REMOVE, "status-remove", _fixed(9, "<II", ("obj", "instance")))
game_wire.register_server_message(SELF_STATUS_FIELD, "self-status-field",
                                  _fixed(10, "<IBi", ("instance", "field", "value")))


def _selftest() -> int:
    assert status_list(7, [(1, 2), (-1000, -1)]).hex() == "63" "07000000" "010000000200" "18fcffffffff"
    assert len(status_add(7, 1, 2)) == 11 and len(self_status_sync(1, 2, 3, 4)) == 12
    assert len(status_remove(7, 1)) == 9 and len(self_status_field(1, 0, 5)) == 10
    assert message_from_json({"status": {"msg": 99, "id": 7, "statuses": [[1, 2]], "extra": 1}})[-1:] == b"\0"
    assert len(message_from_json({"status": {"msg": 100, "id": 7, "instance": 1, "template": 2, "cut": 4}})) == 4
    assert decode_rmv_status(rmv_status(-1000)) == -1000
    for bad in (game_wire.encode_request(RMV_STATUS, [("i", 5)]), game_wire.encode_request("Other", [("u", 5)]),
                game_wire.encode_request(RMV_STATUS, [("u", 5), ("u", 6)])):
        try:
            decode_rmv_status(bad)
        except WireError:
            continue
        raise AssertionError(bad.hex())
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, message_from_json, None,
                               lambda raw: {"request": RMV_STATUS, "instance": decode_rmv_status(raw)})


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
