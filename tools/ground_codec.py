#!/usr/bin/python3
"""The ground objects' server messages, written from the wire layout.

  124  add:    id u32, template i16, owner u32, x y z i32, colour u8,
               type (upper 4 bits) and mode (lower 4 bits) u8, name (up to
               32 bytes, NUL-terminated when shorter)
  125  remove: id u32, reason u8 (4 = picked), picker u32

JSON form for the scripted game server:
  {"ground": {"msg": 124, "id": N, "template": T, "owner": O, "x": X, "y": Y,
              "z": Z, "color": C, "type": 1, "mode": 0, "name": "gold"}}
  {"ground": {"msg": 125, "id": N, "reason": 4, "picker": P}}
"cut": N keeps the first N bytes (a short message), "extra": N appends N zero
bytes.

  ground_codec.py < MESSAGES.json    the hex of each message of a JSON list,
                                     one line each
"""
import struct

import game_wire
from game_wire import WireError

JSON_KINDS = ("ground",)

ADD_OBJ = 124
REMOVE_OBJ = 125
NAME_SIZE = 32


def add_obj(id, template=0, owner=0, x=0, y=0, z=0, color=0, type=1, mode=0, name="") -> bytes:
    if not 0 <= type <= 15 or not 0 <= mode <= 15:
        raise WireError(f"type {type} or mode {mode} does not fit 4 bits")
    raw = name.encode("utf-8")[:NAME_SIZE]
    if len(raw) < NAME_SIZE:
        raw += b"\0"
    return struct.pack("<BIhIiiiBB", ADD_OBJ, id, template, owner, x, y, z, color, (type << 4) | mode) + raw


def remove_obj(id, reason=0, picker=0) -> bytes:
    return struct.pack("<BIBI", REMOVE_OBJ, id, reason, picker)


BUILDERS = {ADD_OBJ: add_obj, REMOVE_OBJ: remove_obj}


def message_from_json(desc: dict) -> bytes:
    return game_wire.built_message_from_json(desc, "ground", BUILDERS)


def main() -> int:
    """Reads a JSON list of messages on standard input and writes the hex of
    each body on a line of its own."""
    import json
    import sys
    try:
        for desc in json.load(sys.stdin):
            print(message_from_json(desc).hex())
    except (WireError, ValueError, struct.error) as e:
        print(f"ground_codec: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
