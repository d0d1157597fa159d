"""A small RGB raster with the drawing primitives the skin generator needs, and writers for
24-bit and 8-bit Windows bitmaps and for cursor files. Standard library only."""
import struct


def mix(a, b, t):
    """The colour t of the way from a to b (0 <= t <= 1), rounded."""
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def shade(c, f):
    """c made lighter (f > 0) or darker (f < 0) by the fraction |f| towards white or black."""
    return mix(c, (255, 255, 255), f) if f >= 0 else mix(c, (0, 0, 0), -f)


class Raster:
    def __init__(self, width, height, fill=(0, 0, 0)):
        self.w = width
        self.h = height
        self.px = [tuple(fill)] * (width * height)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = tuple(c)

    def rect(self, x, y, w, h, c):
        for yy in range(max(y, 0), min(y + h, self.h)):
            row = yy * self.w
            for xx in range(max(x, 0), min(x + w, self.w)):
                self.px[row + xx] = tuple(c)

    def hline(self, x, y, w, c):
        self.rect(x, y, w, 1, c)

    def vline(self, x, y, h, c):
        self.rect(x, y, 1, h, c)

    def frame(self, x, y, w, h, c):
        self.hline(x, y, w, c)
        self.hline(x, y + h - 1, w, c)
        self.vline(x, y, h, c)
        self.vline(x + w - 1, y, h, c)

    def vgradient(self, x, y, w, h, top, bottom):
        for i in range(h):
            self.hline(x, y + i, w, mix(top, bottom, i / max(h - 1, 1)))

    def hgradient(self, x, y, w, h, left, right):
        for i in range(w):
            self.vline(x + i, y, h, mix(left, right, i / max(w - 1, 1)))

    def bevel(self, x, y, w, h, light, dark):
        """A raised edge: light top and left, dark bottom and right (light from the top left)."""
        self.hline(x, y, w - 1, light)
        self.vline(x, y, h - 1, light)
        self.hline(x, y + h - 1, w, dark)
        self.vline(x + w - 1, y, h, dark)

    def pattern(self, x, y, rows, c, on="#"):
        """Draws the cells of rows (strings) that equal on."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch == on:
                    self.set(x + i, y + j, c)

    def blit(self, src, sx, sy, w, h, dx, dy):
        for j in range(h):
            for i in range(w):
                self.set(dx + i, dy + j, src.get(sx + i, sy + j))

    def colours(self):
        return set(self.px)

    # ---- files ----

    def bmp24(self):
        stride = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for x in range(self.w):
                r, g, b = self.get(x, y)
                row += bytes((b, g, r))
            row += bytes(stride - len(row))
            data += row
        return _bmp_file(self.w, self.h, 24, b"", bytes(data))

    def bmp8(self):
        """An 8-bit bitmap with its own colour table; None when it has more than 256 colours."""
        palette = sorted(self.colours())
        if len(palette) > 256:
            return None
        index = {c: i for i, c in enumerate(palette)}
        table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
        stride = (self.w + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = bytes(index[self.get(x, y)] for x in range(self.w))
            data += row + bytes(stride - len(row))
        return _bmp_file(self.w, self.h, 8, table, bytes(data), len(palette))


def _bmp_file(w, h, bpp, table, data, colours_used=0):
    offset = 14 + 40 + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, 0, len(data), 2835, 2835,
                       colours_used, 0)
    return head + info + table + data


def cursor_file(image, hotspot):
    """A .cur file of one 32x32 image: image holds (r, g, b, a) per pixel, rows top-down."""
    size = 32
    xor = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        bits = 0
        row_mask = bytearray()
        for x in range(size):
            r, g, b, a = image[y][x]
            xor += bytes((b, g, r, a))
            bits = (bits << 1) | (0 if a else 1)
            if x % 8 == 7:
                row_mask.append(bits)
                bits = 0
        mask += row_mask  # 32 pixels: 4 bytes, already a multiple of 4
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0,
                       0, 0)
    body = info + bytes(xor) + bytes(mask)
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, hotspot[0], hotspot[1], len(body), 6 + 16)
    return header + entry + body
