#!/usr/bin/python3
"""Independent reference for the conversions between world coordinates and
the coordinates of the large map and the minimap.

Reads one case a line on standard input:
    to_world   scale picture_offset world_offset coord
    to_picture scale picture_offset world_offset coord
(the minimap's picture offset is 0) and writes one result a line:

    to_world:   world_offset + floor(scale * (coord - picture_offset) / 1024)
    to_picture: picture_offset + trunc((coord - world_offset) * 1024 / scale)

Python integers do not overflow, so the values are exact; a scale of 0
gives 0, and a result outside the signed 32-bit range is clamped to its
nearest end.
"""
import sys

INT_MIN = -(1 << 31)
INT_MAX = (1 << 31) - 1


def clamp(v):
    return max(INT_MIN, min(INT_MAX, v))


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def to_world(scale, picture_offset, world_offset, coord):
    if scale == 0:
        return 0
    # >> on a negative Python integer rounds toward minus infinity, as an
    # arithmetic shift does.
    return clamp(world_offset + ((scale * (coord - picture_offset)) >> 10))


def to_picture(scale, picture_offset, world_offset, coord):
    if scale == 0:
        return 0
    return clamp(picture_offset + trunc_div((coord - world_offset) * 1024, scale))


def main():
    ops = {'to_world': to_world, 'to_picture': to_picture}
    out = []
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        op = ops[parts[0]]
        out.append(str(op(*(int(p) for p in parts[1:5]))))
    sys.stdout.write('\n'.join(out) + ('\n' if out else ''))


if __name__ == '__main__':
    main()
