#!/usr/bin/python3
"""Writes LZMA-alone streams (".lzma": 5 property bytes, an 8-byte
little-endian uncompressed size, the range-coded data) for the tests.

Usage:
  lzma_alone_writer.py IN OUT [--known-size] [--size N] [--truncate N]
                              [--flip N]
      packs the file IN into OUT. Python writes the size as all ones (the
      stream then ends with a marker); --known-size patches in the real
      size, --size N writes N instead. --truncate cuts the finished stream
      to N bytes, --flip N inverts the byte at offset N.
  lzma_alone_writer.py unpack IN OUT
      unpacks IN into OUT with Python's decoder.

Numbers accept 0x prefixes. Prints "packed_size N" and "size N".
"""

import lzma
import struct
import sys


def _options(args):
    opts = {}
    i = 0
    while i < len(args):
        key = args[i]
        if key == "--known-size":
            opts["known-size"] = "1"
            i += 1
            continue
        if not key.startswith("--") or i + 1 >= len(args):
            raise SystemExit("bad option " + key)
        opts[key[2:]] = args[i + 1]
        i += 2
    return opts


def main(argv):
    if len(argv) == 3 and argv[0] == "unpack":
        with open(argv[1], "rb") as f:
            data = lzma.decompress(f.read(), format=lzma.FORMAT_ALONE)
        with open(argv[2], "wb") as f:
            f.write(data)
        print("size", len(data))
        return 0
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    opts = _options(argv[2:])
    with open(argv[0], "rb") as f:
        data = f.read()
    packed = bytearray(lzma.compress(data, format=lzma.FORMAT_ALONE))
    if "size" in opts:
        packed[5:13] = struct.pack("<Q", int(opts["size"], 0) & 0xFFFFFFFFFFFFFFFF)
    elif "known-size" in opts:
        packed[5:13] = struct.pack("<Q", len(data))
    if "flip" in opts:
        at = int(opts["flip"], 0)
        packed[at] ^= 0xFF
    if "truncate" in opts:
        packed = packed[:int(opts["truncate"], 0)]
    with open(argv[1], "wb") as f:
        f.write(packed)
    print("packed_size", len(packed))
    print("size", len(data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
