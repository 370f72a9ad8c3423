#!/usr/bin/python3
# Writes toolbar.bmp, the tool bar images of the sample program: seven 16x15
# pictures side by side, 4 bits per pixel, on the light grey that the tool bar
# control maps to the button face. Run it again after changing a picture.
import struct

W, H, N = 16, 15, 7
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
GREY, BLACK, WHITE, BLUE, RED, GREEN, YELLOW, NAVY = 7, 0, 15, 12, 9, 10, 11, 4

def picture(index, x, y):
    """Colour index of pixel (x, y) of picture `index` (y = 0 is the top row)."""
    if index == 0:  # New: a sheet with a folded corner
        if 3 <= x <= 12 and 1 <= y <= 13:
            edge = x in (3, 12) or y in (1, 13) or (x >= 9 and y <= 4 and x - 9 >= y - 1)
            return BLACK if edge else WHITE
    elif index == 1:  # Mark: a red tick
        if (x - 2 == y - 6 and 2 <= x <= 6) or (x + y == 17 and 6 <= x <= 13):
            return RED
    elif index == 2:  # List command: three blue lines
        if 2 <= x <= 13 and y in (3, 4, 7, 8, 11, 12):
            return BLUE
    elif index == 3:  # A command nobody handles: a hollow square
        if 3 <= x <= 12 and 2 <= y <= 11 and (x in (3, 12) or y in (2, 11)):
            return NAVY
    elif index == 4:  # Locked: a yellow padlock
        if 4 <= x <= 11 and 7 <= y <= 13:
            return YELLOW if not (x in (4, 11) or y in (7, 13)) else BLACK
        if y in (3, 4, 5, 6) and x in (5, 10) or (y == 2 and 6 <= x <= 9):
            return BLACK
    elif index == 5:  # Cascade: two overlapping windows
        for ox, oy in ((1, 1), (5, 5)):
            if ox <= x <= ox + 8 and oy <= y <= oy + 7:
                return NAVY if y == oy else (BLACK if x in (ox, ox + 8) or y == oy + 7 else WHITE)
    elif index == 6:  # Tile: two windows side by side
        for ox in (1, 8):
            if ox <= x <= ox + 6 and 2 <= y <= 12:
                return GREEN if y == 2 else (BLACK if x in (ox, ox + 6) or y == 12 else WHITE)
    return GREY

def main():
    width = W * N
    row_bytes = ((width * 4 + 31) // 32) * 4
    rows = []
    for y in reversed(range(H)):  # bottom-up
        nibbles = [picture(x // W, x % W, y) for x in range(width)]
        if len(nibbles) % 2:
            nibbles.append(0)
        data = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))
        rows.append(data + b"\0" * (row_bytes - len(data)))
    pixels = b"".join(rows)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, width, H, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    offset = 14 + len(header) + len(palette)
    filehead = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open("toolbar.bmp", "wb") as out:
        out.write(filehead + header + palette + pixels)

if __name__ == "__main__":
    main()
