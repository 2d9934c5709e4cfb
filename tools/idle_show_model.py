#!/usr/bin/python3
"""Model of the idle-show choice, written from its description.

Usage: idle_show_model.py SEED FIRST SECOND PREVIOUS...

The logic random state x advances as x = x * 134775813 + 1 (mod 2**32); a
percent test passes when the high 32 bits of x * 100 are below the percent.
For two candidates the first is taken with 25 percent after a show of 98 or
105, 50 percent after 256 (none) and 75 percent after anything else. One
line per previous show: the chosen action; the state carries over.
"""
import sys


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    state = int(argv[0]) & 0xFFFFFFFF
    first, second = int(argv[1]), int(argv[2])
    for prev in (int(a) for a in argv[3:]):
        if prev in (98, 105):
            chance = 25
        elif prev == 256:
            chance = 50
        else:
            chance = 75
        state = (state * 134775813 + 1) & 0xFFFFFFFF
        roll = (state * 100) >> 32
        print(first if roll < chance else second)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
