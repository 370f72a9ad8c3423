#!/usr/bin/python3
# Writes toolbar.bmp, the main frame's 32 toolbar pictures (16x15 each, side by side, 4 bits per
# pixel, on the light grey the toolbar control maps to the button face). The order is the order
# of the buttons in the toolbar command table. Run it again after changing a picture.
import struct

W, H, N = 16, 15, 32
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
GREY, BLACK, WHITE, NAVY, RED, GREEN, YELLOW, BLUE, TEAL, MAROON = 7, 0, 15, 4, 9, 2, 11, 12, 6, 1


def box(x, y, x0, y0, x1, y1, fill, edge=BLACK):
    if x0 <= x <= x1 and y0 <= y <= y1:
        return edge if x in (x0, x1) or y in (y0, y1) else fill
    return None


def arrow_down(x, y, colour):
    if 6 <= x <= 9 and 2 <= y <= 7:
        return colour
    if y >= 8 and abs(x - 7.5) <= 13 - y:
        return colour
    return None


def arrow_up(x, y, colour):
    return arrow_down(x, 14 - y, colour)


def sheet(x, y):
    return box(x, y, 3, 1, 12, 13, WHITE)


def folder(x, y):
    return box(x, y, 1, 4, 14, 12, YELLOW) or (BLACK if y == 3 and 2 <= x <= 6 else None)


def lines(x, y, colour):
    return colour if 2 <= x <= 13 and y in (3, 6, 9, 12) else None


def picture(i, x, y):
    if i == 0:    # Quick Connect: a lightning bolt
        return YELLOW if abs((x - 4) - (13 - y) // 2) <= 1 and 1 <= y <= 13 else None
    if i == 1:    # Connect: two plugs meeting
        return box(x, y, 1, 5, 6, 9, GREEN) or box(x, y, 9, 5, 14, 9, GREEN) or (BLACK if y == 7 else None)
    if i == 2:    # Reconnect: a green ring
        return GREEN if 16 <= (x - 7.5) ** 2 + (y - 7) ** 2 <= 36 else None
    if i == 3:    # Disconnect: two plugs apart with a red gap
        return box(x, y, 0, 5, 4, 9, GREEN) or box(x, y, 11, 5, 15, 9, GREEN) or (RED if x in (7, 8) else None)
    if i == 4:    # Copy: two sheets
        return box(x, y, 1, 1, 9, 10, WHITE) or box(x, y, 6, 4, 14, 14, WHITE)
    if i == 5:    # Paste: a clipboard
        return box(x, y, 5, 0, 10, 2, GREY) or box(x, y, 2, 2, 13, 14, YELLOW)
    if i == 6:    # Refresh: two arrows round
        return BLUE if 9 <= (x - 7.5) ** 2 + (y - 7) ** 2 <= 30 and not (6 <= x <= 9 and y < 7) else None
    if i == 7:    # Stop: a red disc
        return RED if (x - 7.5) ** 2 + (y - 7) ** 2 <= 36 else None
    if i == 8:    # Delete: a red cross
        return RED if abs(x - y - 0.5) <= 1 or abs(x + y - 14.5) <= 1 else None
    if i == 9:    # Properties: a sheet with lines
        return lines(x, y, NAVY) if 4 <= x <= 11 and y > 1 and y < 13 else sheet(x, y)
    if i == 10:   # Up One Level: a folder and an arrow
        return arrow_up(x, y, GREEN) if x > 5 and y < 9 else folder(x, y)
    if i == 11:   # Large Icons
        return box(x, y, 1, 1, 6, 6, BLUE) or box(x, y, 9, 1, 14, 6, BLUE) or box(x, y, 1, 8, 6, 13, BLUE) or box(x, y, 9, 8, 14, 13, BLUE)
    if i == 12:   # Small Icons
        return BLUE if x % 5 in (1, 2) and y % 5 in (1, 2) else None
    if i == 13:   # List
        return (BLUE if x in (1, 2) and y in (3, 6, 9, 12) else None) or (BLACK if 4 <= x <= 13 and y in (3, 6, 9, 12) else None)
    if i == 14:   # Details
        return lines(x, y, NAVY) if x < 6 else lines(x, y, BLACK)
    if i == 15:   # Quick Synchronize: two opposite arrows
        return arrow_up(x, y, BLUE) if x < 8 else arrow_down(x, y, RED)
    if i == 16:   # Help Topics: a question mark
        return NAVY if ((x - 7.5) ** 2 + (y - 4) ** 2 <= 12 and (x - 7.5) ** 2 + (y - 4) ** 2 >= 4 and y <= 5) or (x in (7, 8) and (6 <= y <= 9 or y >= 12)) else None
    if i == 17:   # Create Directory: a folder with a star
        return YELLOW if False else (RED if (x, y) in ((12, 1), (11, 2), (12, 2), (13, 2), (12, 3)) else folder(x, y))
    if i == 18:   # Open URL: a globe
        return (BLUE if (x - 7.5) ** 2 + (y - 7) ** 2 <= 36 else None) if not (x == 7 or y == 7) else (GREEN if (x - 7.5) ** 2 + (y - 7) ** 2 <= 36 else None)
    if i == 19:   # Download
        return arrow_down(x, y, GREEN)
    if i == 20:   # Manual Download: an arrow and a hand-drawn line
        return arrow_down(x, y, TEAL) or (BLACK if y == 14 else None)
    if i == 21:   # Resume: a play triangle
        return GREEN if 3 <= x <= 12 and abs(y - 7) <= (x - 3) * 0.7 and x - 3 < 11 and abs(y - 7) <= (12 - x) * 0.9 + 1 else None
    if i == 22:   # Copy URL: a chain link
        return TEAL if 4 <= (x - 5) ** 2 + (y - 7) ** 2 <= 12 or 4 <= (x - 10) ** 2 + (y - 7) ** 2 <= 12 else None
    if i == 23:   # Copy Path: a slash in a box
        return (MAROON if abs(x + y - 15) <= 0 and 3 <= x <= 12 else None) or box(x, y, 1, 1, 14, 13, WHITE)
    if i == 24:   # Select All: a dotted frame
        return BLACK if (x in (1, 14) or y in (1, 13)) and (x + y) % 2 == 0 and 1 <= x <= 14 and 1 <= y <= 13 else None
    if i == 25:   # Invert Selection: half filled
        return (NAVY if x < 8 else WHITE) if 1 <= x <= 14 and 2 <= y <= 12 else None
    if i == 26:   # Hide Dot Files: a dot struck out
        return RED if abs(x - y) <= 0 else (BLACK if (x - 7.5) ** 2 + (y - 7) ** 2 <= 5 else None)
    if i == 27:   # Global Configuration: a gear-like ring
        return GREY if (x - 7.5) ** 2 + (y - 7) ** 2 <= 4 else (NAVY if (x - 7.5) ** 2 + (y - 7) ** 2 <= 36 else None)
    if i == 28:   # Quote Command: a prompt
        return (BLACK if abs(y - 7) == x - 2 and 2 <= x <= 6 else None) or (BLACK if y == 11 and 8 <= x <= 13 else None)
    if i == 29:   # Cascade Windows
        return box(x, y, 1, 1, 9, 8, WHITE) or box(x, y, 5, 5, 14, 13, WHITE)
    if i == 30:   # Tile Windows (horizontally)
        return box(x, y, 1, 1, 14, 6, WHITE) or box(x, y, 1, 8, 14, 13, WHITE)
    if i == 31:   # Tile Windows (vertically)
        return box(x, y, 1, 1, 7, 13, WHITE) or box(x, y, 8, 1, 14, 13, WHITE)
    return None


def main():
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
    with open('toolbar.bmp', 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset))
        f.write(header + palette + pixels)


main()
