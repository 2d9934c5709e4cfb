#!/usr/bin/python3
"""Independent reference for the NPC shop's unit price.

Reads lines on standard input:
    price PRICE LEVEL LEVEL_FACTOR_0 .. LEVEL_FACTOR_7 BASE PERCENT

and writes one line per price line: the unit price as a decimal number.

Model:
- PRICE is the goods row's "buysell_item_price" (any 32-bit signed value),
  LEVEL its "buysell_item_level"; the eight level factors, the shop's price
  base and the row's price percent come from the open-shop message (16 bits
  each, hundredths of a percent).
- The price is 0 when PRICE <= 0 or LEVEL is outside 0..7.
- Otherwise PRICE x factor[LEVEL] / 10000 x BASE / 10000 x PERCENT / 10000,
  evaluated from left to right as 64-bit signed integers, every division
  truncating toward zero.
- The display price the shop gives its description item is that price cut
  to a signed 32-bit value by saturation; "display" lines print it:
    display PRICE LEVEL LEVEL_FACTOR_0 .. LEVEL_FACTOR_7 BASE PERCENT
"""
import sys

INT64_MIN = -(1 << 63)
INT64_MAX = (1 << 63) - 1
INT32_MAX = (1 << 31) - 1
INT32_MIN = -(1 << 31)
FULL = 10000


def wrap64(v):
    v &= (1 << 64) - 1
    return v - (1 << 64) if v > INT64_MAX else v


def div_trunc(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def unit_price(price, level, factors, base, percent):
    if price <= 0 or not 0 <= level <= 7:
        return 0
    v = div_trunc(wrap64(price * factors[level]), FULL)
    v = div_trunc(wrap64(v * base), FULL)
    v = div_trunc(wrap64(v * percent), FULL)
    return v


def display(v):
    return max(INT32_MIN, min(INT32_MAX, v))


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] not in ("price", "display") or len(words) != 13:
            print("bad")
            continue
        n = [int(w) for w in words[1:]]
        v = unit_price(n[0], n[1], n[2:10], n[10], n[11])
        print(display(v) if words[0] == "display" else v)
    return 0


if __name__ == "__main__":
    sys.exit(main())
