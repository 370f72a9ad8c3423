#!/usr/bin/python3
# Writes the wizard's side pictures: wizside256b.bmp (164x314, 8 bits, for large fonts),
# wizside256.bmp (128x262, 8 bits) and wizside16.bmp (128x262, 4 bits, the standard 16 colours):
# a night-blue gradient with an archive box and a descending arrow. The About box's pictures are
# the same drawing: aboutw256b.bmp (96x180, 8 bits, for large fonts), aboutw256.bmp (72x140),
# aboutw16.bmp (72x140, 4 bits) and the classic box's about.bmp (64x64, 8 bits, drawn stretched).
# Run it again after a change.
import struct

VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def picture(x, y, w, h):
    """The colour (r, g, b) of a pixel; y grows downwards."""
    bx0, bx1 = w * 0.2, w * 0.8
    by0, by1 = h * 0.55, h * 0.8
    if bx0 <= x <= bx1 and by0 <= y <= by1:
        if abs(x - (bx0 + bx1) / 2) < w * 0.04:
            return (255, 255, 0)     # the zipper
        edge = x - bx0 < 2 or bx1 - x < 2 or y - by0 < 2 or by1 - y < 2
        return (0, 0, 0) if edge else (192, 128, 0)
    ax = (bx0 + bx1) / 2
    if h * 0.2 <= y <= h * 0.4 and abs(x - ax) < w * 0.08:
        return (255, 255, 255)       # the arrow's shaft
    if h * 0.4 < y <= h * 0.5 and abs(x - ax) < (h * 0.5 - y) * w / h * 2.2:
        return (255, 255, 255)       # its head
    t = y / h
    return (0, int(40 + 60 * t), int(96 + 140 * t))


def nearest(colour, palette):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def write_bmp(path, w, h, bits):
    if bits == 4:
        palette = VGA
    else:
        palette = [(0, g, b) for g in range(0, 256, 16) for b in range(0, 256, 32)][:128]
        palette += VGA + [(192, 128, 0)]
        palette += [(0, 0, 0)] * (256 - len(palette))
    rows = []
    for y in range(h - 1, -1, -1):
        idx = [nearest(picture(x, y, w, h), palette) for x in range(w)]
        if bits == 4:
            if len(idx) % 2:
                idx.append(0)
            row = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2))
        else:
            row = bytes(idx)
        row += b'\0' * ((4 - len(row) % 4) % 4)
        rows.append(row)
    data = b''.join(rows)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    offset = 14 + len(info) + len(table)
    head = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    with open(path, 'wb') as f:
        f.write(head + info + table + data)


if __name__ == '__main__':
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(here, 'wizside256b.bmp'), 164, 314, 8)
    write_bmp(os.path.join(here, 'wizside256.bmp'), 128, 262, 8)
    write_bmp(os.path.join(here, 'wizside16.bmp'), 128, 262, 4)
    write_bmp(os.path.join(here, 'aboutw256b.bmp'), 96, 180, 8)
    write_bmp(os.path.join(here, 'aboutw256.bmp'), 72, 140, 8)
    write_bmp(os.path.join(here, 'aboutw16.bmp'), 72, 140, 4)
    write_bmp(os.path.join(here, 'about.bmp'), 64, 64, 8)
