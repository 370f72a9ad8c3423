#!/usr/bin/python3
# Writes the item icons of the views into icons/ (16x16 and 32x32, 32 bits per pixel with an
# alpha mask): 140-151 and 154-155, as the file-type table numbers them (129 is the program's
# document icon). Run it again
# after changing a picture.
import struct

NAVY, YELLOW, WHITE, GREY, BLACK, GREEN, RED, TEAL = (
    (0, 0, 128), (240, 200, 40), (255, 255, 255), (160, 160, 160), (0, 0, 0), (0, 140, 0), (200, 0, 0), (0, 128, 128))


def sheet(x, y, accent):
    if 0.2 <= x <= 0.8 and 0.05 <= y <= 0.95:
        edge = x < 0.25 or x > 0.75 or y < 0.1 or y > 0.9
        if edge:
            return BLACK
        if 0.3 <= x <= 0.7 and y in () or (0.3 <= x <= 0.7 and int(y * 10) % 2 == 0 and 0.3 <= y <= 0.8):
            return accent
        return WHITE
    return None


def folder(x, y, open_):
    if 0.05 <= x <= 0.95 and 0.3 <= y <= 0.85:
        if open_ and y > 0.5 and x < 0.15 + (y - 0.5):
            return None
        return BLACK if x < 0.1 or x > 0.9 or y < 0.35 or y > 0.8 else YELLOW
    if 0.05 <= x <= 0.45 and 0.2 <= y < 0.3:
        return YELLOW
    return None


def picture(resource, x, y):
    if resource == 129:  # link: a sheet with an arrow
        if x < 0.45 and y > 0.55 and (abs(x - (1 - y)) < 0.08 or (y > 0.85 and x < 0.35) or (x < 0.1 and y > 0.6)):
            return BLACK
        return sheet(x, y, TEAL)
    if resource == 140:  # computer
        if 0.1 <= x <= 0.9 and 0.1 <= y <= 0.65:
            return BLACK if x < 0.15 or x > 0.85 or y < 0.15 or y > 0.6 else TEAL
        if 0.3 <= x <= 0.7 and 0.7 <= y <= 0.9:
            return GREY
        return None
    if resource == 141:  # document
        return sheet(x, y, GREY)
    if resource == 142:
        return folder(x, y, True)
    if resource == 143:
        return folder(x, y, False)
    if resource in (144, 145, 146, 147, 148, 149, 150):  # drives and places: a box with a colour
        colour = {144: GREY, 145: NAVY, 146: GREEN, 147: RED, 148: TEAL, 149: YELLOW, 150: BLACK}[resource]
        if 0.1 <= x <= 0.9 and 0.35 <= y <= 0.7:
            return BLACK if x < 0.15 or x > 0.85 or y < 0.4 or y > 0.65 else colour
        return None
    if resource == 151:  # program
        if 0.1 <= x <= 0.9 and 0.15 <= y <= 0.85:
            return NAVY if y < 0.3 else (BLACK if x < 0.15 or x > 0.85 or y > 0.8 else WHITE)
        return None
    if resource == 154:  # hidden item: a grey sheet
        return sheet(x, y, WHITE) and GREY
    if resource == 155:  # remote server
        if 0.25 <= x <= 0.75 and 0.05 <= y <= 0.95:
            return BLACK if x < 0.3 or x > 0.7 or y < 0.1 or y > 0.9 or int(y * 8) % 3 == 0 else GREY
        return None
    return None


def and_mask(rows, size):
    # The AND mask, bottom-up like the pixels: a set bit where the pixel is transparent. Lists
    # and screens that do not take the alpha channel draw by this mask.
    row_bytes = ((size + 31) // 32) * 4
    out = b''
    for y in range(size):
        bits = bytearray(row_bytes)
        for x in range(size):
            if rows[y * size + x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bytes(bits)
    return out

def image(resource, size):
    rows = []
    for py in range(size - 1, -1, -1):  # bottom-up
        for px in range(size):
            colour = picture(resource, (px + 0.5) / size, (py + 0.5) / size)
            rows.append(struct.pack('BBBB', 0, 0, 0, 0) if colour is None else
                        struct.pack('BBBB', colour[2], colour[1], colour[0], 255))
    pixels = b''.join(rows)
    mask = and_mask(rows, size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def write(resource):
    images = [image(resource, 16), image(resource, 32)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open('icons/%d.ico' % resource, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    for number in (140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 154, 155):
        write(number)
