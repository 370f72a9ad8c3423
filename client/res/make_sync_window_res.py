#!/usr/bin/python3
# Writes the synchronize window's pictures: sync_toolbar.bmp (its six toolbar buttons, 16x15
# each, 4 bits per pixel on the light grey the toolbar maps to the button face, in the order of
# the TOOLBAR resource 265) and icons/264.ico (the window's icon: two sheets and two arrows,
# 16x16 and 32x32). Run it again after changing a picture.
import struct

from make_icons import and_mask

W, H, N = 16, 15, 6
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
GREY, BLACK, WHITE, NAVY, RED, GREEN, TEAL, MAROON = 7, 0, 15, 4, 9, 2, 6, 1


def box(x, y, x0, y0, x1, y1, fill, edge=BLACK):
    if x0 <= x <= x1 and y0 <= y <= y1:
        return edge if x in (x0, x1) or y in (y0, y1) else fill
    return None


def arrow_right(x, y, colour, top):
    if 2 <= x <= 8 and top + 1 <= y <= top + 2:
        return colour
    if x >= 9 and abs(y - (top + 1.5)) <= 13.5 - x and x <= 13:
        return colour
    return None


def arrow_left(x, y, colour, top):
    return arrow_right(15 - x, y, colour, top)


def picture(i, x, y):
    if i == 0:   # Toggle Log Window: a window with lines in its lower part
        frame = box(x, y, 1, 1, 14, 13, WHITE)
        if frame == WHITE and 3 <= x <= 12 and y in (9, 11):
            return NAVY
        if frame == WHITE and y == 7:
            return BLACK
        return frame
    if i == 1:   # Synchronize All: arrows both ways
        return arrow_right(x, y, NAVY, 3) or arrow_left(x, y, GREEN, 9)
    if i == 2:   # Upload: an arrow up out of a tray
        if 6 <= x <= 9 and 5 <= y <= 10:
            return NAVY
        if y <= 5 and abs(x - 7.5) <= y - 0.5 and y >= 1:
            return NAVY
        return BLACK if y == 13 and 2 <= x <= 13 else None
    if i == 3:   # Download: an arrow down into a tray
        if 6 <= x <= 9 and 1 <= y <= 6:
            return GREEN
        if 7 <= y <= 11 and abs(x - 7.5) <= 11.5 - y:
            return GREEN
        return BLACK if y == 13 and 2 <= x <= 13 else None
    if i == 4:   # Properties: a sheet with a hand-written line
        sheet = box(x, y, 3, 1, 12, 13, WHITE)
        if sheet == WHITE and 5 <= x <= 10 and y in (4, 7, 10):
            return BLACK
        return sheet
    if i == 5:   # Stop: a red disc
        return RED if (x - 7.5) ** 2 + (y - 7) ** 2 <= 36 else None
    return None


def write_toolbar():
    width = W * N
    row_bytes = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up rows
        row = []
        for x in range(width):
            colour = picture(x // W, x % W, y)
            row.append(GREY if colour is None else colour)
        packed = bytearray((row[i] << 4) | row[i + 1] for i in range(0, width, 2))
        pixels += packed + bytes(row_bytes - len(packed))
    header = struct.pack('<IiiHHIIiiII', 40, width, H, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + len(header) + len(palette)
    with open('sync_toolbar.bmp', 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset))
        f.write(header + palette + pixels)


def icon_colour(x, y):
    # Two sheets, an arrow from the left one to the right one above and back below.
    def sheet(x0):
        if x0 <= x <= x0 + 0.35 and 0.1 <= y <= 0.9:
            edge = x < x0 + 0.04 or x > x0 + 0.31 or y < 0.14 or y > 0.86
            return (0, 0, 0) if edge else (255, 255, 255)
        return None
    if 0.38 <= x <= 0.62 and abs(y - 0.35) <= 0.04:
        return (0, 0, 128)
    if 0.55 <= x <= 0.65 and abs(y - 0.35) <= 0.65 - x:
        return (0, 0, 128)
    if 0.38 <= x <= 0.62 and abs(y - 0.65) <= 0.04:
        return (0, 140, 0)
    if 0.35 <= x <= 0.45 and abs(y - 0.65) <= x - 0.35:
        return (0, 140, 0)
    return sheet(0.02) or sheet(0.63)




def icon_image(size):
    rows = []
    for py in range(size - 1, -1, -1):  # bottom-up
        for px in range(size):
            colour = icon_colour((px + 0.5) / size, (py + 0.5) / size)
            rows.append(struct.pack('BBBB', 0, 0, 0, 0) if colour is None else
                        struct.pack('BBBB', colour[2], colour[1], colour[0], 255))
    pixels = b''.join(rows)
    mask = and_mask(rows, size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def write_icon():
    images = [icon_image(16), icon_image(32)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open('icons/264.ico', 'wb') as f:
        f.write(out + b''.join(images))


write_toolbar()
write_icon()
