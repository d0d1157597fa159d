#!/usr/bin/env python3
"""Draws the program icon (a disc with a play triangle) and writes it as a .ico file.

Usage: make_icon.py OUTPUT.ico
Images: 16x16 and 32x32, 32-bit BGRA with an AND mask, as every Windows version reads them.
"""
import math
import struct
import sys


def pixel(x, y, size):
    """Colour (b, g, r, a) of the pixel whose centre is at (x + 0.5, y + 0.5), top-down."""
    c = size / 2.0
    px, py = x + 0.5 - c, y + 0.5 - c
    r = math.hypot(px, py)
    outer = size / 2.0 - 0.5
    if r > outer:
        return (0, 0, 0, 0)
    # A triangle pointing right, centred slightly right of the middle.
    t = size * 0.22
    tx, ty = px - size * 0.05, py
    if tx >= -t and abs(ty) <= (t - tx) * 0.58 and tx <= t:
        return (255, 255, 255, 255)
    # Blue disc, darker towards the rim, with a thin light rim.
    if r > outer - max(1.0, size / 16.0):
        return (255, 210, 160, 255)
    shade = 1.0 - 0.45 * (r / outer)
    return (int(200 * shade), int(110 * shade), int(30 * shade), 255)


def image(size):
    rows = []
    mask_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):  # bottom-up
        row = bytearray()
        bits = bytearray(mask_stride)
        for x in range(size):
            b, g, r, a = pixel(x, y, size)
            row += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(bits))
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0,
                         size * size * 4 + mask_stride * size, 0, 0, 0, 0)
    return header + b''.join(rows) + b''.join(mask_rows)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_icon.py OUTPUT.ico')
    sizes = (16, 32)
    images = [image(s) for s in sizes]
    out = bytearray(struct.pack('<HHH', 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
