#!/usr/bin/python3
"""Reference answers for the encoder tests, from Python's standard library.

Reads one case per line on standard input (arguments and data in hex) and
writes one answer per line:

  encode        line: hex bytes        answer: base64 text, tab, MD5 upper hex
  decode        line: hex of a text    answer: "ok HEX" or "bad" (strict Base64)
"""
import base64
import binascii
import hashlib
import sys


def encode(data: bytes) -> str:
    return base64.b64encode(data).decode("ascii") + "\t" + hashlib.md5(data).hexdigest().upper()


def decode(text: bytes) -> str:
    try:
        return "ok " + base64.b64decode(text, validate=True).hex()
    except (binascii.Error, ValueError):
        return "bad"


def main() -> int:
    if len(sys.argv) != 2 or sys.argv[1] not in ("encode", "decode"):
        print("usage: encode_reference.py encode|decode < cases", file=sys.stderr)
        return 2
    answer = encode if sys.argv[1] == "encode" else decode
    for line in sys.stdin.read().splitlines():
        print(answer(bytes.fromhex(line.strip())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
