#!/usr/bin/python3
"""Writes a motion file (.sct), versions 1 and 2, from a JSON description.

usage: sct_writer.py OUT [DESC]     (DESC is a JSON file; standard input
                                     when left out or "-")

The file (all integers little-endian):
  header        u32 version, u32 group count
  per group     64-byte NUL-padded name, u32 action record count, then the
                records
  record        64-byte NUL-padded action name, u32 body length, body
  body          u8 move mode, u8 byte-1 value, u8 path flag, u32 frame count
                (unaligned), u8 nibbles (upper: bits 4-7), u32 K, K key
                frames of 7 i32, u32 S, S segments of 12 i32, u32 H, H hit
                points of 566 bytes (version 2) or 546 bytes (version 1),
                u32 N, N u32 values

The description:
  {"version": 2,                      file header version (default 2)
   "group_count": N,                  optional: written instead of the real count
   "truncate": N,                     optional: keep only the first N bytes
   "groups": [{"name": "unarmed",
               "count": N,            optional: written instead of the real count
               "actions": [{"name": "stand",
                            "move_mode": 1, "byte1": 3, "path_flag": 0,
                            "frames": 10, "nibbles": 0,
                            "keys": [[frame, dx, dy, dz, a, b, c], ...],
                            "segments": [[12 integers], ...],
                            "hits": [{"i32": {"OFFSET": value, ...},
                                      "u8": {"OFFSET": value, ...}}, ...],
                            "values": [u32, ...],
                            "body_length": N,        optional override
                            "raw_body": "HEX"}]}]}  optional: body bytes as given
A hit point starts as zero bytes of the version's size; "i32" and "u8" put
values at byte offsets (offsets past the stored size are left out).
Names longer than 64 bytes are cut to 64 bytes without a NUL.
Prints the size of the file written.
"""
import json
import struct
import sys


def name_bytes(name):
    raw = name.encode("utf-8")[:64]
    return raw + b"\0" * (64 - len(raw))


def hit_bytes(hit, version):
    size = 566 if version == 2 else 546
    out = bytearray(size)
    for off, value in hit.get("i32", {}).items():
        off = int(off)
        if off + 4 <= size:
            out[off:off + 4] = struct.pack("<i", value)
    for off, value in hit.get("u8", {}).items():
        off = int(off)
        if off < size:
            out[off] = value & 0xFF
    return bytes(out)


def body_bytes(action, version):
    if "raw_body" in action:
        return bytes.fromhex(action["raw_body"])
    b = bytearray()
    b += struct.pack("<BBB", action.get("move_mode", 1) & 0xFF, action.get("byte1", 0) & 0xFF,
                     action.get("path_flag", 0) & 0xFF)
    b += struct.pack("<i", action.get("frames", 1))
    b += struct.pack("<B", action.get("nibbles", 0) & 0xFF)
    keys = action.get("keys", [])
    b += struct.pack("<I", len(keys))
    for key in keys:
        b += struct.pack("<7i", *(list(key) + [0] * (7 - len(key))))
    segments = action.get("segments", [])
    b += struct.pack("<I", len(segments))
    for seg in segments:
        b += struct.pack("<12i", *(list(seg) + [0] * (12 - len(seg))))
    hits = action.get("hits", [])
    b += struct.pack("<I", len(hits))
    for hit in hits:
        b += hit_bytes(hit, version)
    values = action.get("values", [])
    b += struct.pack("<I", len(values))
    for v in values:
        b += struct.pack("<I", v & 0xFFFFFFFF)
    return bytes(b)


def file_bytes(desc):
    version = desc.get("version", 2)
    groups = desc.get("groups", [])
    out = bytearray(struct.pack("<II", version & 0xFFFFFFFF, desc.get("group_count", len(groups)) & 0xFFFFFFFF))
    for group in groups:
        actions = group.get("actions", [])
        out += name_bytes(group.get("name", ""))
        out += struct.pack("<I", group.get("count", len(actions)) & 0xFFFFFFFF)
        for action in actions:
            body = body_bytes(action, version)
            out += name_bytes(action.get("name", ""))
            out += struct.pack("<I", action.get("body_length", len(body)) & 0xFFFFFFFF)
            out += body
    if "truncate" in desc:
        out = out[:desc["truncate"]]
    return bytes(out)


def main(argv):
    if len(argv) < 2 or len(argv) > 3:
        sys.stderr.write(__doc__)
        return 2
    source = argv[2] if len(argv) == 3 and argv[2] != "-" else None
    if source is None:
        desc = json.load(sys.stdin)
    else:
        with open(source, encoding="utf-8") as f:
            desc = json.load(f)
    data = file_bytes(desc)
    with open(argv[1], "wb") as f:
        f.write(data)
    print(len(data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
