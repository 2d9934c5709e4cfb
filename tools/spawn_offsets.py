#!/usr/bin/python3
"""Scatter offsets of the NPCs a map spawns on the client.

Usage: spawn_offsets.py STATE RANGE COUNT [RANGE COUNT ...]

Starting from the logic random generator's 32-bit STATE, prints one line
"dx dy" for each of COUNT NPCs of every (RANGE, COUNT) spawn row in order,
then a line "state S" with the generator's state afterwards.

The generator: each draw sets state = state * 134775813 + 1 (mod 2**32); a
draw from [0, k) is the upper 32 bits of the unsigned 64-bit product
state * k. One NPC's offset: a radius r from [0, range) (drawn only when the
range is above 0), then dy and dx from [0, r) (drawn only when r is above
0), then two sign draws from [0, 100), always taken: below 50 negates dy,
then dx.
"""

import sys

MASK32 = (1 << 32) - 1


class LogicRand:
    def __init__(self, state):
        self.state = state & MASK32

    def draw(self, k):
        self.state = (self.state * 134775813 + 1) & MASK32
        return (self.state * k) >> 32


def offset(gen, rng):
    dx = dy = 0
    r = gen.draw(rng) if rng > 0 else 0
    if r > 0:
        dy = gen.draw(r)
        dx = gen.draw(r)
    if gen.draw(100) < 50:
        dy = -dy
    if gen.draw(100) < 50:
        dx = -dx
    return dx, dy


def main(argv):
    if len(argv) < 2 or len(argv) % 2 != 0:
        sys.stderr.write(__doc__)
        return 2
    gen = LogicRand(int(argv[1]))
    pairs = [int(a) for a in argv[2:]]
    for rng, count in zip(pairs[0::2], pairs[1::2]):
        for _ in range(max(count, 0)):
            dx, dy = offset(gen, rng)
            print(dx, dy)
    print("state", gen.state)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
