#!/usr/bin/python3
"""Draws coffer32's bitmap resources (lamps, sort arrows, toolbar strips) as 24-bit BMP files.

Run once from this folder when a picture changes; the .bmp files are kept in the repository.
Light grey (0xC0C0C0) is the background that the program replaces by the button face colour."""
import struct

BG = (0xC0, 0xC0, 0xC0)


def write_bmp(name, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):            # bottom-up rows
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name + '.bmp', 'wb') as f:
        f.write(header + info + data)


def lamp(name, size, colour):
    c = (size - 1) / 2.0
    r = size / 2.0 - 1

    def pixel(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        if d <= r - 1:
            # a small highlight towards the top left
            if ((x - c + r / 3) ** 2 + (y - c + r / 3) ** 2) ** 0.5 < r / 4:
                return tuple(min(255, v + 96) for v in colour)
            return colour
        if d <= r:
            return (0x40, 0x40, 0x40)
        return BG
    write_bmp(name, size, size, pixel)


def arrow(name, size, up):
    def pixel(x, y):
        yy = y if up else size - 1 - y
        half = yy // 2 + (1 if size > 8 else 0)
        mid = size // 2
        if 1 <= yy < size - 1 and mid - half <= x < mid + half:
            return (0x80, 0x80, 0x80)
        return BG
    write_bmp(name, size, size, pixel)


# One colour pair per button of the toolbar table (new, open, favor, prop, print, mail, hist,
# add, delarc, extra, view, scan, 2exe, uuenc, test, comment, check, config, help, wiz, exit).
BUTTON_COLOURS = [
    (0xFF, 0xFF, 0xFF), (0xE0, 0xC0, 0x40), (0xFF, 0xD0, 0x00), (0x40, 0x80, 0xC0),
    (0x60, 0x60, 0x60), (0xF0, 0xF0, 0xA0), (0x80, 0x40, 0x00), (0x00, 0xA0, 0x00),
    (0xC0, 0x00, 0x00), (0x00, 0x60, 0xC0), (0x00, 0xC0, 0xC0), (0xC0, 0x00, 0xC0),
    (0x80, 0x80, 0x00), (0x40, 0x40, 0xA0), (0x00, 0x80, 0x40), (0xA0, 0x60, 0x20),
    (0x20, 0xA0, 0xA0), (0x70, 0x70, 0x90), (0xFF, 0xFF, 0x60), (0xA0, 0x20, 0xA0),
    (0x90, 0x10, 0x10),
]


def strip(name, w, h):
    n = len(BUTTON_COLOURS)

    def pixel(x, y):
        i, xx = divmod(x, w)
        colour = BUTTON_COLOURS[i]
        # a framed card with a coloured band whose height tells the buttons apart
        left, right, top, bottom = w // 5, w - w // 5, h // 8, h - h // 8
        if not (left <= xx < right and top <= y < bottom):
            return BG
        if xx in (left, right - 1) or y in (top, bottom - 1):
            return (0, 0, 0)
        band = top + 1 + (i % 5) * (bottom - top - 2) // 6
        if band <= y < band + max(2, (bottom - top) // 4):
            return colour
        return (0xFF, 0xFF, 0xFF) if i else (0xE8, 0xE8, 0xE8)
    write_bmp(name, w * n, h, pixel)


lamp('red', 12, (0xE0, 0x00, 0x00))
lamp('green', 12, (0x00, 0xC0, 0x00))
lamp('dgray', 12, (0x80, 0x80, 0x80))
lamp('gray', 12, (0xA8, 0xA8, 0xA8))
lamp('redbig', 16, (0xE0, 0x00, 0x00))
lamp('greenbig', 16, (0x00, 0xC0, 0x00))
lamp('dgraybig', 16, (0x80, 0x80, 0x80))
arrow('up', 12, True)
arrow('dn', 12, False)
arrow('upsmall', 8, True)
arrow('dnsmall', 8, False)
strip('tbsmall', 20, 16)
strip('tblarge', 42, 35)
strip('tblarge16', 42, 28)
