#!/usr/bin/python3
"""Writes a cursor file (.cur) from the format: an icon directory of type 2
with one entry per size, each image a BITMAPINFOHEADER bitmap of twice the
height (colour rows then the 1-bit AND mask, rows bottom-up, padded to four
bytes).

usage: cursor_writer.py OUT --sizes 32[,16,...] --bpp N --hot X Y [--no-alpha]

Pixel pattern (the same for every size):
  colour   bpp 24/32: red = 8*x mod 256, green = 8*y mod 256, blue = 0x40
           bpp 1/4/8: palette index (x + y) mod colours, palette entry i =
                      (red 16*i mod 256, green 255 - 16*i mod 256, blue i)
  mask     the two left columns are transparent
  alpha    bpp 32: 0xFF on opaque pixels, 0 on masked ones (or 0 everywhere
           with --no-alpha, so the mask decides)

Prints, for the entry of the first size, one line per row (top row first)
of the expected 0xAARRGGBB pixels in hexadecimal, 8 digits each.
"""
import struct
import sys


def pixel(x, y, bpp, colours):
    """The expected 0xAARRGGBB of a pixel: the colour, opaque unless masked."""
    if bpp >= 24:
        r, g, b = (8 * x) % 256, (8 * y) % 256, 0x40
    else:
        i = (x + y) % colours
        r, g, b = (16 * i) % 256, (255 - 16 * i) % 256, i
    a = 0 if x < 2 else 0xFF
    return (a << 24) | (r << 16) | (g << 8) | b


def image(w, h, bpp, with_alpha):
    colours = 1 << bpp if bpp <= 8 else 0
    palette = b''
    for i in range(colours):
        palette += bytes([i, (255 - 16 * i) % 256, (16 * i) % 256, 0])   # B G R x
    stride = ((w * bpp + 31) // 32) * 4
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            masked = x < 2
            if bpp == 32:
                a = (0 if masked else 0xFF) if with_alpha else 0
                row[x * 4:x * 4 + 4] = bytes([0x40, (8 * y) % 256, (8 * x) % 256, a])
            elif bpp == 24:
                row[x * 3:x * 3 + 3] = bytes([0x40, (8 * y) % 256, (8 * x) % 256])
            else:
                i = (x + y) % colours
                bit = x * bpp
                row[bit // 8] |= i << (8 - bpp - bit % 8)
        rows.append(bytes(row))
    mask_stride = ((w + 31) // 32) * 4
    mask = []
    for y in range(h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(2):
            if x < w:
                row[x // 8] |= 0x80 >> (x % 8)
        mask.append(bytes(row))
    bits = b''.join(rows) + b''.join(mask)
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, bpp, 0, len(bits), 0, 0, colours, 0)
    return header + palette + bits, colours


def main():
    args = sys.argv[1:]
    out = args[0]
    sizes = [32]
    bpp = 32
    hot = (0, 0)
    with_alpha = True
    i = 1
    while i < len(args):
        if args[i] == '--sizes':
            sizes = [int(s) for s in args[i + 1].split(',')]
            i += 2
        elif args[i] == '--bpp':
            bpp = int(args[i + 1])
            i += 2
        elif args[i] == '--hot':
            hot = (int(args[i + 1]), int(args[i + 2]))
            i += 3
        elif args[i] == '--no-alpha':
            with_alpha = False
            i += 1
        else:
            raise SystemExit('unknown option ' + args[i])
    images = [image(s, s, bpp, with_alpha) for s in sizes]
    data = struct.pack('<HHH', 0, 2, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, (img, colours) in zip(sizes, images):
        data += struct.pack('<BBBBHHII', s % 256, s % 256, colours % 256, 0, hot[0], hot[1], len(img), offset)
        offset += len(img)
    data += b''.join(img for img, _ in images)
    with open(out, 'wb') as f:
        f.write(data)
    s = sizes[0]
    colours = 1 << bpp if bpp <= 8 else 0
    for y in range(s):
        print(''.join('%08X' % pixel(x, y, bpp, colours) for x in range(s)))


if __name__ == '__main__':
    main()
