#!/usr/bin/python3
"""Model of the random choices of the NPC client AI, written from their
description.

Reads one request a line from stdin and writes one answer a line:

  runrand SEED RANGE SX SY   ->  X Y STATE
      The point a random run around the spawn position (SX, SY) aims at, and
      the random state after it. Two draws d1, d2 in 0..RANGE-1 (none for a
      range of 0, both then 0); X = SX + d1 - RANGE/2, Y = SY + d2 - RANGE/2,
      the half truncated toward zero.
  side SEED                  ->  SIDE STATE
      The side of a run around an object: 1 when a percent draw is below 50,
      else 0.

The logic random state x advances as x = x * 134775813 + 1 (mod 2**32); a
draw in 0..n-1 is the high 32 bits of x * n (x unsigned), a percent draw the
high 32 bits of x * 100.
"""
import sys

MASK = 0xFFFFFFFF


def advance(state):
    return (state * 134775813 + 1) & MASK


def draw(state, n):
    """(value, state) of one draw in 0..n-1; no draw for n below 1."""
    if n < 1:
        return 0, state
    state = advance(state)
    return (state * n) >> 32, state


def half(n):
    return n // 2 if n >= 0 else -((-n) // 2)


def answer(words):
    if words[0] == "runrand" and len(words) == 5:
        state, rng, sx, sy = (int(w) for w in words[1:])
        state &= MASK
        d1, state = draw(state, rng)
        d2, state = draw(state, rng)
        return "%d %d %d" % (sx + d1 - half(rng), sy + d2 - half(rng), state)
    if words[0] == "side" and len(words) == 2:
        state = advance(int(words[1]) & MASK)
        return "%d %d" % (1 if (state * 100) >> 32 < 50 else 0, state)
    raise ValueError("bad request: " + " ".join(words))


def main():
    for line in sys.stdin:
        words = line.split()
        if words:
            print(answer(words))
    return 0


if __name__ == "__main__":
    sys.exit(main())
