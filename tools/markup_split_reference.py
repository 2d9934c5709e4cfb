#!/usr/bin/python3
"""Reference splits for the layout markup reader, from Python's re.

One case per line on standard input: the pattern and the text, each in hex,
separated by a blank. One answer per line: the captured groups of every match
from left to right (re.findall with DOTALL and MULTILINE, groups flattened in
order), each in hex, separated by blanks; an empty line when nothing matched.
Patterns and texts are bytes, so \\s is ASCII white space.
"""
import re
import sys


def answer(line: str) -> str:
    parts = line.split(" ")
    pattern = bytes.fromhex(parts[0])
    text = bytes.fromhex(parts[1]) if len(parts) > 1 else b""
    compiled = re.compile(pattern, re.DOTALL | re.MULTILINE)
    pieces = []
    for m in compiled.finditer(text):
        pieces.extend(g if g is not None else b"" for g in m.groups())
    return " ".join(p.hex() if p else "-" for p in pieces)


def main() -> int:
    for line in sys.stdin.read().splitlines():
        print(answer(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
