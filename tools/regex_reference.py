#!/usr/bin/python3
"""Reference answers for the regular-expression tests, from Python's re.

One case per line on standard input: the pattern and the text, each in hex,
separated by a blank. One answer per line: "1" when re.search finds the
pattern in the text, "0" when it does not, "error" when re cannot compile
the pattern. Patterns and texts are bytes, so classes such as \\w are ASCII.
"""
import re
import sys


def answer(line: str) -> str:
    parts = line.split(" ")
    pattern = bytes.fromhex(parts[0])
    text = bytes.fromhex(parts[1]) if len(parts) > 1 else b""
    try:
        compiled = re.compile(pattern)
    except re.error:
        return "error"
    return "1" if compiled.search(text) else "0"


def main() -> int:
    for line in sys.stdin.read().splitlines():
        print(answer(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
