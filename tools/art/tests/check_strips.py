#!/usr/bin/python3
"""Checks the toolbar strips (and the pictures keyed like them) the build drew against a fresh
drawing of their cells.

usage: check_strips.py <art folder> <table>...

The toolbar control knows only opaque and transparent (the light grey it turns into the button
face): it draws an enabled image over the face and a disabled one as an etched shape of every
pixel that is neither the grey nor white. So in every strip:
- the grey is exactly where the drawing is less than half opaque: a soft shadow or edge blended
  into it shows as a halo, dithering noise around an image as specks, and an image pixel that
  came out as the grey as a hole;
- a 16-colour strip is white only where white is the standard colour nearest to the drawn one:
  white strewn by dithering riddles the etched shape with holes.
Prints each fault with the strip, cell and pixel; exits 1 when there is any.
"""
import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import make_art  # noqa: E402

KEY = make_art.FACE
WHITE = (255, 255, 255)


def read_bmp(path):
    """(width, height, bits, rows of RGB tuples, top row first) of an uncompressed BMP."""
    with open(path, 'rb') as f:
        data = f.read()
    offset = struct.unpack_from('<I', data, 10)[0]
    size, width, height, _, bits, compression = struct.unpack_from('<IiiHHI', data, 14)
    if compression != 0 or height <= 0:
        raise ValueError('%s: not a plain bottom-up bitmap' % path)
    palette = []
    if bits <= 8:
        used = struct.unpack_from('<I', data, 14 + 32)[0] or 1 << bits
        palette = [tuple(reversed(data[14 + size + 4 * i:14 + size + 4 * i + 3])) for i in range(used)]
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height):
        line = data[offset + (height - 1 - y) * stride:offset + (height - y) * stride]
        if bits == 24:
            rows.append([tuple(reversed(line[3 * x:3 * x + 3])) for x in range(width)])
        elif bits == 8:
            rows.append([palette[line[x]] for x in range(width)])
        elif bits == 4:
            rows.append([palette[line[x // 2] >> 4 if x % 2 == 0 else line[x // 2] & 15] for x in range(width)])
        else:
            raise ValueError('%s: %d bits per pixel' % (path, bits))
    return width, height, bits, rows


def strips(table):
    """(file, cell width, cell height, bits, cells) of each strip and keyed picture the table names."""
    found = []
    for _, line in make_art.read_table(table):
        words = line.split()
        if line[0].isspace():
            if found and found[-1] is not None:
                found[-1][4].append(words)
            continue
        if words[0] == 'strip':
            w, h = make_art.size_of(words[2])
            found.append((words[1], w, h, int(words[3]), []))
        elif words[0] == 'keyed':      # a picture of one cell
            w, h = make_art.size_of(words[2])
            found.append((words[1], w, h, int(words[3]), [words[4:]]))
            found.append(None)
        else:
            found.append(None)
    return [s for s in found if s]


def nearest_is_white(colour):
    """Whether white is the standard colour nearest to an image's colour (the grey is not one)."""
    return min((c for c in make_art.VGA if c != KEY), key=lambda c: sum((a - b) ** 2 for a, b in zip(colour, c))) == WHITE


def check(art_dir, table, painter):
    faults = []
    for name, cell_w, cell_h, bits, cells in strips(table):
        width, height, file_bits, rows = read_bmp(os.path.join(art_dir, name))
        if (width, height, file_bits) != (cell_w * len(cells), cell_h, bits):
            faults.append('%s: %dx%d at %d bits, not %d cells of %dx%d at %d' %
                          (name, width, height, file_bits, len(cells), cell_w, cell_h, bits))
            continue
        for n, layers in enumerate(cells):
            drawn = painter.render(layers, cell_w, cell_h)
            for y in range(cell_h):
                for x in range(cell_w):
                    r, g, b, a = drawn[(y * cell_w + x) * 4:(y * cell_w + x) * 4 + 4]
                    pixel = rows[y][n * cell_w + x]
                    where = '%s cell %d (%s) pixel %d,%d' % (name, n, layers[0], x, y)
                    if (a < 128) != (pixel == KEY):
                        faults.append('%s: %s where the drawing is %d/255 opaque' %
                                      (where, 'the grey' if pixel == KEY else 'colour %s' % (pixel,), a))
                    elif bits == 4 and pixel == WHITE and not nearest_is_white((r, g, b)):
                        faults.append('%s: white for the colour %s' % (where, (r, g, b)))
    return faults


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        painter = make_art.Painter(scratch)
        for table in argv[2:]:
            faults += check(argv[1], table, painter)
    for fault in faults[:40]:
        print(fault)
    if len(faults) > 40:
        print('... %d faults in all' % len(faults))
    print('%d faults' % len(faults))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
