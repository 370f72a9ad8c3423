#!/usr/bin/python3
"""Draws the in-window drag's cursors as 32x32 monochrome .cur files: DRPFIL_SINGLE (an arrow
with one page), DRPFIL_MULTIPLE (an arrow with a stack of pages) and DRPFIL_NOTALLOWED (a
circle with a bar). Hot spot at the arrow's tip (the circle's centre for the last).

Run once from this folder when a picture changes; the .cur files are kept in the repository."""
import struct

SIZE = 32
T, B, W = ' ', 'B', 'W'   # transparent, black, white

ARROW = [
    "B",
    "BB",
    "BWB",
    "BWWB",
    "BWWWB",
    "BWWWWB",
    "BWWWWWB",
    "BWWWWWWB",
    "BWWWWWWWB",
    "BWWWWWWWWB",
    "BWWWWWBBBBB",
    "BWWBWWB",
    "BWB BWWB",
    "BB  BWWB",
    "B    BWWB",
    "     BWWB",
    "      BB",
]


def blank():
    return [[T] * SIZE for _ in range(SIZE)]


def put_arrow(g):
    for y, row in enumerate(ARROW):
        for x, c in enumerate(row):
            if c != ' ':
                g[y][x] = c


def put_page(g, left, top, width=10, height=12):
    for y in range(top, top + height):
        for x in range(left, left + width):
            edge = y in (top, top + height - 1) or x in (left, left + width - 1)
            g[y][x] = B if edge else W
    for y in range(top + 3, top + height - 2, 2):   # lines of text
        for x in range(left + 2, left + width - 2):
            g[y][x] = B


def not_allowed(g):
    c = (SIZE - 1) / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            bar = abs((x - c) - (y - c)) <= 2.2 and d <= 11
            if 9 <= d <= 12 or bar:
                g[y][x] = B
            elif 8 <= d <= 13 or (abs((x - c) - (y - c)) <= 3.2 and d <= 12):
                g[y][x] = W


def write_cur(name, g, hot):
    row_bytes = SIZE // 8
    xor, and_ = bytearray(), bytearray()
    for y in range(SIZE - 1, -1, -1):            # bottom-up rows
        xb, ab = bytearray(row_bytes), bytearray(row_bytes)
        for x in range(SIZE):
            bit = 0x80 >> (x % 8)
            if g[y][x] == T:
                ab[x // 8] |= bit
            elif g[y][x] == W:
                xb[x // 8] |= bit
        xor += xb
        and_ += ab
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 1, 0, len(xor) + len(and_), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + bytes(xor) + bytes(and_)
    header = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    with open(name + '.cur', 'wb') as f:
        f.write(header + entry + image)


g = blank()
put_arrow(g)
put_page(g, 14, 16)
write_cur('drpfil_single', g, (0, 0))

g = blank()
put_arrow(g)
put_page(g, 18, 14)
put_page(g, 16, 16)
put_page(g, 14, 18)
write_cur('drpfil_multiple', g, (0, 0))

g = blank()
not_allowed(g)
write_cur('drpfil_notallowed', g, (15, 15))
