#!/usr/bin/python3
"""Code-page conversions by Python's own codecs, for the UI text tests.

    codepage_reference.py decode CODEC [replace|ignore|strict] < HEX
        the bytes given in hexadecimal, decoded; prints the UTF-16LE units in
        hexadecimal ("ERR" when strict decoding fails)
    codepage_reference.py encode CODEC < HEX
        UTF-16LE units given in hexadecimal, encoded; prints the bytes in
        hexadecimal, or "ERR" when a character has no place in the page
    codepage_reference.py sample CODEC COUNT SEED
        COUNT characters drawn (seeded) from ASCII letters and the CJK block
        that the page can hold; prints their bytes in the page, in hexadecimal
"""
import random
import sys


def main(argv):
    mode, codec = argv[1], argv[2]
    if mode == "decode":
        errors = argv[3] if len(argv) > 3 else "strict"
        data = bytes.fromhex(sys.stdin.read().strip())
        try:
            text = data.decode(codec, errors)
        except UnicodeDecodeError:
            print("ERR")
            return 0
        print(text.encode("utf-16-le").hex())
    elif mode == "encode":
        text = bytes.fromhex(sys.stdin.read().strip()).decode("utf-16-le", "surrogatepass")
        try:
            print(text.encode(codec).hex())
        except UnicodeEncodeError:
            print("ERR")
    elif mode == "sample":
        count, seed = int(argv[3]), int(argv[4])
        rng = random.Random(seed)
        out = []
        while len(out) < count:
            if rng.random() < 0.3:
                c = rng.choice("abcdefghijklmnopqrstuvwxyz0123456789 |<>=")
            else:
                c = chr(rng.randint(0x4E00, 0x9FA5))
            try:
                c.encode(codec)
            except UnicodeEncodeError:
                continue
            out.append(c)
        print("".join(out).encode(codec).hex())
    else:
        print("unknown mode", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
