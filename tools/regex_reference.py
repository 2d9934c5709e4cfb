#!/usr/bin/python3
"""Reference answers for the regular-expression tests, from Python's re.

One case per line on standard input: the pattern and the text, each in hex,
separated by a blank. Patterns and texts are bytes, so classes such as \\w
and \\s are ASCII. One answer per line:
- by default, "1" when re.search finds the pattern in the text, "0" when it
  does not, "error" when re cannot compile the pattern;
- with --groups, the captured groups of every match from left to right
  (finditer with DOTALL and MULTILINE: "." matches a newline and "$" every
  line end), each in hex ("-" for an empty group), separated by blanks; an
  empty line when nothing matched. This is the split of the layout markup
  reader.
"""
import re
import sys


def parse(line: str):
    parts = line.split(" ")
    pattern = bytes.fromhex(parts[0])
    text = bytes.fromhex(parts[1]) if len(parts) > 1 else b""
    return pattern, text


def answer(line: str) -> str:
    pattern, text = parse(line)
    try:
        compiled = re.compile(pattern)
    except re.error:
        return "error"
    return "1" if compiled.search(text) else "0"


def groups(line: str) -> str:
    pattern, text = parse(line)
    compiled = re.compile(pattern, re.DOTALL | re.MULTILINE)
    pieces = []
    for m in compiled.finditer(text):
        pieces.extend(g if g is not None else b"" for g in m.groups())
    return " ".join(p.hex() if p else "-" for p in pieces)


def main() -> int:
    fn = groups if "--groups" in sys.argv[1:] else answer
    for line in sys.stdin.read().splitlines():
        print(fn(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
