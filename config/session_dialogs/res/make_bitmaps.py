#!/usr/bin/python3
"""Draws the session dialogs' bitmaps (24-bit BMP): the wizard's page picture and the Connect
dialog's toolbar strip of eleven 16x15 images. Run once; the outputs are checked in."""
import math
import struct
import sys


def write_bmp(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def wizard(x, y):
    # Sky gradient, a globe with meridians, and a server tower in front of it.
    r, g, b = 20 + y // 3, 60 + y // 2, 140 + y // 2
    cx, cy, rad = 40, 52, 28
    d = math.hypot(x - cx, y - cy)
    if d <= rad:
        r, g, b = 40, 140, 90
        if abs(x - cx) < 2 or abs(y - cy) < 2 or abs(d - rad * 0.6) < 1.2:
            r, g, b = 220, 230, 240
    if 46 <= x <= 70 and 84 <= y <= 132:
        r, g, b = 190, 190, 200
        if x in (46, 70) or y in (84, 132):
            r, g, b = 60, 60, 70
        elif (y - 92) % 10 == 0 and 50 <= x <= 66:
            r, g, b = 80, 80, 90
        elif y == 124 and x in (64, 65):
            r, g, b = 40, 220, 40
    return r, g, b


# Toolbar images: connect, new session, cut, copy, paste, delete, edit, new folder, import,
# shortcut, help. Simple shapes in 16x15 cells on the button-face grey (mapped to the face).
FACE = (192, 192, 192)


def cell(index, x, y):
    def box(x0, y0, x1, y1):
        return x0 <= x <= x1 and y0 <= y <= y1

    def frame(x0, y0, x1, y1):
        return box(x0, y0, x1, y1) and (x in (x0, x1) or y in (y0, y1))

    if index == 0:  # connect: a plug
        if box(2, 6, 7, 9) or box(8, 5, 10, 10) or box(11, 6, 14, 6) or box(11, 9, 14, 9):
            return (0, 100, 0)
    elif index == 1:  # new session: a computer with a star
        if frame(2, 4, 11, 10):
            return (0, 0, 128)
        if box(5, 11, 8, 12):
            return (0, 0, 128)
        if (x, y) in ((13, 1), (12, 2), (13, 2), (14, 2), (13, 3)):
            return (255, 200, 0)
    elif index == 2:  # cut: scissors
        if abs(x - y) <= 0 and 2 <= x <= 9 or abs(x + y - 11) <= 0 and 2 <= x <= 9:
            return (0, 0, 0)
        if frame(1, 9, 4, 12) or frame(7, 9, 10, 12):
            return (0, 0, 0)
    elif index == 3:  # copy: two pages
        if frame(2, 1, 9, 10) or frame(6, 4, 13, 13):
            return (0, 0, 0)
        if box(7, 5, 12, 12):
            return (255, 255, 255)
    elif index == 4:  # paste: clipboard
        if frame(2, 2, 12, 13):
            return (96, 64, 0)
        if box(3, 3, 11, 12):
            return (200, 160, 80)
        if box(6, 1, 8, 3):
            return (80, 80, 80)
    elif index == 5:  # delete: a red cross
        if abs(x - y) <= 1 and 2 <= x <= 12 or abs(x + y - 14) <= 1 and 2 <= x <= 12:
            return (200, 0, 0)
    elif index == 6:  # edit: a pencil
        if abs(x + y - 15) <= 1 and 2 <= x <= 12:
            return (200, 160, 0)
        if (x, y) in ((2, 12), (3, 12), (2, 11)):
            return (0, 0, 0)
    elif index == 7:  # new folder
        if box(1, 5, 12, 12):
            return (230, 200, 60)
        if box(1, 3, 5, 4):
            return (230, 200, 60)
        if (x, y) in ((13, 1), (12, 2), (13, 2), (14, 2), (13, 3)):
            return (255, 255, 255)
    elif index == 8:  # import: an arrow into a tray
        if box(2, 10, 13, 12):
            return (0, 0, 128)
        if box(7, 1, 8, 7) or abs(x - 7.5) <= 9 - y and 5 <= y <= 9:
            return (0, 128, 0)
    elif index == 9:  # desktop shortcut: a monitor with an arrow
        if frame(1, 2, 14, 11):
            return (0, 0, 0)
        if box(2, 3, 13, 10):
            return (0, 128, 128)
        if box(4, 6, 8, 6) or box(8, 4, 8, 6) or (x, y) in ((6, 4), (7, 4)):
            return (255, 255, 255)
    elif index == 10:  # help: a question mark
        if box(5, 2, 10, 3) or box(9, 3, 10, 6) or box(7, 6, 9, 7) or box(7, 8, 8, 9) or box(7, 11, 8, 12):
            return (0, 0, 160)
    return FACE


def main(folder):
    write_bmp(folder + "/wizard.bmp", 80, 140, wizard)
    write_bmp(folder + "/connect_toolbar.bmp", 16 * 11, 15, lambda x, y: cell(x // 16, x % 16, y))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
