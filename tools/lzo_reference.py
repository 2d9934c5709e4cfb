#!/usr/bin/python3
"""Reference LZO1X peer for the compressor tests (Debian's python3-lzo).

Raw LZO1X streams, without python-lzo's own 5-byte header. One case per
line on standard input, one answer per line:

  compress      line: hex bytes                 answer: hex of the LZO1X-1 stream
  decompress    line: hex stream, space, size   answer: "ok HEX" or "bad"
"""
import sys

import lzo


def compress(line: str) -> str:
    return lzo.compress(bytes.fromhex(line), 1, False).hex()


def decompress(line: str) -> str:
    stream, size = line.split()
    try:
        return "ok " + lzo.decompress(bytes.fromhex(stream), False, int(size)).hex()
    except lzo.error:
        return "bad"


def main() -> int:
    if len(sys.argv) != 2 or sys.argv[1] not in ("compress", "decompress"):
        print("usage: lzo_reference.py compress|decompress < cases", file=sys.stderr)
        return 2
    answer = compress if sys.argv[1] == "compress" else decompress
    for line in sys.stdin.read().splitlines():
        print(answer(line.strip()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
