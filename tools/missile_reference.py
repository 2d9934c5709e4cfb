#!/usr/bin/python3
"""Independent reference for the missiles a skill cast makes on the client.

Written from the cast rules, not from the C++ code: the missile id, the
pseudo-random spreads of a hit point's missile slot (which must equal the
server's bit for bit: 32-bit two's-complement arithmetic, divisions that
truncate toward zero, remainders with the sign of the dividend), the start
and direction of a slot's missile, and the four volley forms.

Reads one command per line on standard input and writes one answer line per
command (numbers separated by single spaces):

  id SERIAL HITPOINT SLOT TARGETID
      -> the 32-bit missile id (unsigned)
  spread HITPOINT SLOT SERIAL ELAPSED HEADING SX SY SZ SPITCH SHEADING
      -> N DX DY DZ DHEADING DPITCH
  slot HITPOINT SLOT SERIAL ELAPSED BASEHEADING CASTERHEADING PITCH
       CX CY CZ SCALE PITCHAF OX SX OY SY OZ SZ HOFF HSPREAD POFF PSPREAD
      -> X Y Z HEADING PITCH DIRX DIRY DIRZ
  volley FORM COUNT WAIT GEN GENEX HEADING CX CY CZ TANGENT KIND VALUE
      -> per missile "CREATE X Y Z DIRX DIRY DIRZ DELAY", missiles separated
         by " ; " (an empty line for no missiles)

--selftest checks the worked examples of the rules and exits.
"""
import functools
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import math_reference  # noqa: E402  (the fixed-point tables, computed independently)

MASK32 = 0xFFFFFFFF


def s32(v):
    """The signed 32-bit value that v wraps to."""
    v &= MASK32
    return v - (1 << 32) if v >= (1 << 31) else v


def cdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def crem(a, b):
    """Remainder with the sign of the dividend."""
    return a - cdiv(a, b) * b


def table_index(angle):
    """Entry of an angle in the 65,536-entry tables: a non-negative angle
    reads angle mod 65,536, a negative one (angle rem 65,536) + 65,535."""
    if angle >= 0:
        return angle % 65536
    return crem(angle, 65536) + 65535


@functools.lru_cache(maxsize=None)
def _entry(fn, index):
    a = math_reference.f32(index * math_reference.TURN / math_reference.STEPS)
    return math_reference.trunc32(math_reference.f32(fn(a)) * math_reference.SCALE)


def sin(angle):
    return _entry(math.sin, table_index(angle))


def cos(angle):
    return _entry(math.cos, table_index(angle))


def tan(angle):
    return _entry(math.tan, table_index(angle))


# ------------------------------------------------------------------ id

def missile_id(serial, hit_point, slot, target_id):
    return ((serial << 16) | ((hit_point & 31) << 11) | ((slot & 15) << 5) | (target_id & 127)) & MASK32


# ------------------------------------------------------------------ spreads

def spread(hit_point, slot, serial, elapsed, heading, sx, sy, sz, spitch, sheading):
    n = s32(7 * hit_point + 13 * slot + 9 * serial + 5 * elapsed + heading)
    m = cdiv(n, 3)

    def form_x(sp):
        if sp == 0:
            return 0
        total = s32(n + cdiv(s32(n * n), 3) + cdiv(s32(n * sp), 10))
        return crem(total, sp) - cdiv(sp, 2)

    def form(sp):
        if sp == 0:
            return 0
        total = s32(m + n + cdiv(s32(n * sp), 8))
        return crem(total, sp) - cdiv(sp, 2)

    return n, form_x(sx), form(sy), form(sz), form(sheading), form(spitch)


# ------------------------------------------------------------------ slot start

def rotate3d(roll, x, y, z, heading, pitch):
    s, c = sin(roll), cos(roll)
    y1 = cdiv(y * c - z * s, 65536)
    z1 = cdiv(z * c + y * s, 65536)
    s, c = sin(pitch), cos(pitch)
    x2 = cdiv(x * c + z1 * s, 65536)
    z2 = cdiv(z1 * c - x * s, 65536)
    s, c = sin(heading), cos(heading)
    x3 = cdiv(x2 * c - y1 * s, 65536)
    y3 = cdiv(y1 * c + x2 * s, 65536)
    return x3, y3, z2


def slot_launch(hit_point, slot, serial, elapsed, base_heading, caster_heading, pitch,
                cx, cy, cz, scale, pitch_af, ox, sx, oy, sy, oz, sz, hoff, hspread, poff, pspread):
    heading = base_heading + hoff
    if heading > 65535:
        heading -= 65535
    _, dx, dy, dz, dh, dp = spread(hit_point, slot, serial, elapsed, heading, sx, sy, sz, pspread, hspread)
    x = cdiv((ox + dx) * scale, 100)
    y = cdiv((oy + dy) * scale, 100)
    z = cdiv((oz + dz) * scale, 100)
    start = (cx, cy, cz)
    if x or y or z:
        rx, ry, rz = rotate3d(0, x, y, z, caster_heading, 65535 - pitch)
        start = (cx + rx, cy + ry, cz + rz)
    p = pitch - poff
    if p > 65535:
        p -= 65535
    elif p < 0:
        p += 65535
    heading = (heading + dh) % 65536
    p = (p + dp) % 65536
    direction = (cos(heading), sin(heading), tan(p) if pitch_af else 0)
    return start + (heading, p) + direction


# ------------------------------------------------------------------ volleys

def volley(form, count, wait, gen, genex, heading, cx, cy, cz, tangent, kind, value):
    out = []
    h = heading
    for i in range(max(count, 0)):
        t = tangent
        if form == 1:
            c, s = cos(h), sin(h)
            p = h + 16383
            if p >= 65535:
                p -= 65535
            x, y = cx, cy
            if gen != 0:
                x, y, t = kind, value, 0
            x += (c * 32) >> 16
            y += (s * 32) >> 16
            # first missile (n - 1) x 16 back along p, then 32 further each,
            # accumulated in 1/65,536 units
            acc_x = -(count - 1) * 16 * cos(p)
            acc_y = -(count - 1) * 16 * sin(p)
            for _ in range(i):
                acc_x += 32 * cos(p)
                acc_y += 32 * sin(p)
            out.append((1, x + (acc_x >> 16), y + (acc_y >> 16), cz, c, s, t, i * wait))
        elif form == 2:
            x, y = cx, cy
            if gen != 0:
                x += (cos(h) * gen) >> 16
                y += (sin(h) * gen) >> 16
            out.append((1, x, y, cz, cos(h), sin(h), t, i * wait))
        elif form == 3:
            s0 = gen * (1 - count) + 2 * gen * i
            a = crem(cdiv(s0, 2), 65536)
            if 16385 <= abs(a) <= 49151:
                t = -t
            hh = h + a
            if hh < 0:
                hh += 65535
            elif hh > 65534:
                hh -= 65535
            x = cx + ((cos(hh) * genex) >> 16)
            y = cy + ((sin(hh) * genex) >> 16)
            out.append((1 if x >= 0 and y >= 0 else 0, x, y, cz, cos(hh), sin(hh), t, wait))
        elif form == 4:
            off = cdiv(i * 65535, count)
            if 16385 <= off <= 49151:
                t = -t
            hh = h + off
            x = cx + ((cos(hh) * gen) >> 16)
            y = cy + ((sin(hh) * gen) >> 16)
            out.append((1, x, y, cz, cos(hh), sin(hh), t, wait))
    return out


# ------------------------------------------------------------------ driver

def answer(words):
    cmd, args = words[0], [int(w) for w in words[1:]]
    if cmd == 'id':
        return str(missile_id(*args))
    if cmd == 'spread':
        return ' '.join(str(v) for v in spread(*args))
    if cmd == 'slot':
        return ' '.join(str(v) for v in slot_launch(*args))
    if cmd == 'volley':
        return ' ; '.join(' '.join(str(v) for v in m) for m in volley(*args))
    raise ValueError('unknown command ' + cmd)


def selftest():
    assert missile_id(5, 1, 2, 0x101) == (5 << 16) | (1 << 11) | (2 << 5) | 1
    assert missile_id(65535, 0, 0, 0) == 0xFFFF0000
    assert s32(0x80000000) == -2147483648 and cdiv(-7, 2) == -3 and crem(-7, 2) == -1
    assert table_index(-1) == 65534 and table_index(65536) == 0
    assert cos(0) == 65536 and sin(16384) == 65536
    # a ring of three: offsets 0, 21,845 and 43,690
    ring = volley(4, 3, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0)
    assert [(m[4], m[5]) for m in ring] == [(cos(o), sin(o)) for o in (0, 21845, 43690)]
    # a row of one starts 32 units ahead on the heading line
    assert volley(1, 1, 0, 0, 0, 0, 1000, 1000, 5, 0, 0, 0)[0][1:4] == (1032, 1000, 5)
    # a fan of three facing -x from x = 200: the middle one would start at
    # x = -800 and is not made
    fan = volley(3, 3, 0, 16384, 1000, 32768, 200, 5000, 0, 0, 0, 0)
    assert [m[0] for m in fan] == [1, 0, 1]
    # no spread: nothing added
    assert spread(1, 2, 3, 4, 5, 0, 0, 0, 0, 0)[1:] == (0, 0, 0, 0, 0)
    # N wraps: serial and elapsed large enough to pass 2^31
    n = spread(0, 0, 65535, 500000000, 0, 0, 0, 0, 0, 0)[0]
    assert n == s32(9 * 65535 + 5 * 500000000) and n < 0
    print('missile_reference selftest ok')


def main():
    if '--selftest' in sys.argv[1:]:
        selftest()
        return 0
    out = []
    for line in sys.stdin:
        words = line.split()
        if words:
            out.append(answer(words))
    sys.stdout.write('\n'.join(out) + ('\n' if out else ''))
    return 0


if __name__ == '__main__':
    sys.exit(main())
