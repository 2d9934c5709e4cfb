#!/usr/bin/python3
"""Reference models of the script API's global functions.

  luaapi_reference.py rand SEED RANGE COUNT
      COUNT draws of the logic random generator from state SEED: one line per
      draw, "result state". A range of 0 draws nothing and answers 0.

  luaapi_reference.py monthday TZ
      Reads lines "now m1 d1 m2 d2" from standard input and writes one line
      per case, 1 when the Unix time `now` lies in the yearly range from
      month m1, day d1 at 00:00:00 to month m2, day d2 at 23:59:00, local time
      of zone TZ (daylight saving time off for both ends), else 0.
"""
import os
import sys
import time

MASK32 = 0xFFFFFFFF


def draw(state, rng):
    if rng == 0:
        return 0, state
    state = (state * 134775813 + 1) & MASK32
    # high half of the 64-bit product of the unsigned state and signed range
    return (state * rng) >> 32, state


def local_seconds(year, month, day, hour, minute):
    return int(time.mktime((year, month, day, hour, minute, 0, 0, 0, 0)))


def in_range(now, m1, d1, m2, d2):
    today = time.localtime(now)
    year, month, day = today.tm_year, today.tm_mon, today.tm_mday
    start_year = end_year = year
    if m1 > m2:
        if month >= m1:
            end_year = year + 1
        elif month <= m2:
            start_year = year - 1
    if m1 == m2 and d1 > d2:
        if month > m1 or (month == m1 and day >= d1):
            end_year = year + 1
        elif month < m1 or (month == m1 and day <= d2):
            start_year = year - 1
    start = local_seconds(start_year, m1, d1, 0, 0) & MASK32
    end = local_seconds(end_year, m2, d2, 23, 59) & MASK32
    return 1 if start <= (now & MASK32) <= end else 0


def main(argv):
    if argv[1] == "rand":
        state, rng, count = int(argv[2]), int(argv[3]), int(argv[4])
        for _ in range(count):
            result, state = draw(state, rng)
            print(result, state)
        return 0
    if argv[1] == "monthday":
        os.environ["TZ"] = argv[2]
        time.tzset()
        for line in sys.stdin:
            parts = line.split()
            if parts:
                print(in_range(*(int(p) for p in parts)))
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
