#!/usr/bin/python3
"""Independent reference for the fixed-point lookup tables.

Writes the seven tables to standard output as little-endian signed 32-bit
integers, in this order:
  square roots    65,535 entries  (arguments 0 .. 65,534)
  sine            65,536 entries  (steps 0 .. 65,535, scaled by 65,536)
  cosine          65,536 entries
  tangent         65,536 entries
  half-turn tan   32,768 entries  (steps -16,384 .. 16,383)
  arcsine        131,072 entries  (arguments -65,536 .. 65,535 over 65,536)
  arccosine      131,072 entries

Every value is computed in double precision; f32() rounds to the nearest
32-bit float the way a single-precision store does, and a truncated result
outside the signed 32-bit range becomes -2,147,483,648.
"""
import array
import math
import struct
import sys

STEPS = 65536
SCALE = 65536
SQRT_COUNT = 65535
HALF_STEPS = 32768


def f32(v):
    try:
        return struct.unpack('<f', struct.pack('<f', v))[0]
    except OverflowError:
        return math.inf if v > 0 else -math.inf


# A full turn in radians, as the nearest 32-bit float, used as a double.
TURN = f32(2.0 * math.pi)
INT_MIN = -2147483648


def trunc32(v):
    if math.isnan(v) or not (-2147483649.0 < v < 2147483648.0):
        return INT_MIN
    return int(v)  # int() truncates towards zero


def tables():
    sqrt_tab = array.array('i', (math.isqrt(i) for i in range(SQRT_COUNT)))

    sin_tab = array.array('i')
    cos_tab = array.array('i')
    tan_tab = array.array('i')
    for i in range(STEPS):
        a = f32(i * TURN / STEPS)
        sin_tab.append(trunc32(f32(math.sin(a)) * SCALE))
        cos_tab.append(trunc32(f32(math.cos(a)) * SCALE))
        tan_tab.append(trunc32(f32(math.tan(a)) * SCALE))

    half_tab = array.array('i')
    for j in range(HALF_STEPS):
        a = f32((j - HALF_STEPS // 2) * TURN / STEPS)
        half_tab.append(trunc32(f32(math.tan(a)) * SCALE))

    factor = 65535 / TURN
    asin_tab = array.array('i')
    acos_tab = array.array('i')
    for i in range(-SCALE, SCALE):
        x = i / SCALE
        asin_tab.append(trunc32(f32(math.asin(x)) * factor))
        acos_tab.append(trunc32(f32(math.acos(x)) * factor))

    return [sqrt_tab, sin_tab, cos_tab, tan_tab, half_tab, asin_tab, acos_tab]


def main():
    out = sys.stdout.buffer
    for tab in tables():
        if sys.byteorder != 'little':
            tab.byteswap()
        out.write(tab.tobytes())
    out.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main())
