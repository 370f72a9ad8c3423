#!/usr/bin/python3
"""Makes the programs' bitmaps and icons from the Tango icon set.

usage: make_art.py <output folder> <table>...

Each table names the pictures of one program (see quillon.txt and coffer32.txt beside this script).
imagemagick composes, scales and maps the colours; rsvg-convert draws the Tango SVGs where a picture
is larger than the set's biggest PNG (32 pixels). The files are written with the names the resource
scripts give them, under the output folder, which the resource compiler searches.

Table lines ('#' at the start of a line or after a blank starts a comment):
  strip <file> <cell width>x<height> <bits>     a toolbar strip; its cells follow, one a line,
      <layers>                                  indented, in the order of the images
  picture <file> <width>x<height> <bits> <layers>   one bitmap
  keyed <file> <width>x<height> <bits> <layers>     one bitmap whose light grey the program makes
                                                    transparent: hard-edged like a strip
  icon <file> <layers>                          an icon of 16x16 and 32x32 images, 32 bits with mask
Bits: 4 (the 16 standard VGA colours, dithered), 8 (256 colours: the VGA colours and the picture's
own) or 24. Bitmaps are drawn on light grey (192, 192, 192), the colour the toolbar control and the
programs replace by the button face.
Layers, drawn in order:
  <context>/<name>[{<option>=<value>;...}][@x,y,w,h]   a Tango icon, e.g. actions/edit-copy; the options
      are imagemagick's (modulate=100,100,33 turns red into green); x, y, w, h place it in sixteenths
      of the picture (whole picture when left out), fitted without changing its shape
  rect:#rrggbb@x,y,w,h                          a filled rectangle
  gradient:#rrggbb-#rrggbb                      the whole picture, top colour to bottom colour
  @NAME@                                        what "define NAME <layers>" gives; a cell line of only
                                                @NAME@ stands for the lines "define NAME" holds up to "end"
"""
import concurrent.futures
import itertools
import os
import re
import struct
import subprocess
import sys
import tempfile

TANGO = os.environ.get('TANGO_ICONS', '/usr/share/icons/Tango')
PNG_SIZES = (16, 22, 24, 32)
FACE = (192, 192, 192)
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
LAYER = re.compile(r'^([a-z]+/[A-Za-z0-9_.+-]+)(?:\{([^}]*)\})?(?:@(-?[\d.]+),(-?[\d.]+),([\d.]+),([\d.]+))?$')
RECT = re.compile(r'^rect:#([0-9a-fA-F]{6})@(-?[\d.]+),(-?[\d.]+),([\d.]+),([\d.]+)$')
GRADIENT = re.compile(r'^gradient:(#[0-9a-fA-F]{6})-(#[0-9a-fA-F]{6})$')


class ArtError(Exception):
    pass


def run(args, **kw):
    try:
        return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw).stdout
    except subprocess.CalledProcessError as e:
        raise ArtError('%s failed: %s' % (args[0], e.stderr.decode(errors='replace').strip()))


class Painter:
    """Draws pictures from layer lists into RGBA pixel rows, with a folder for its scratch files."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.numbers = itertools.count()

    def temp(self, suffix):
        return os.path.join(self.scratch, '%d%s' % (next(self.numbers), suffix))

    def source(self, name, size):
        """The Tango file to scale to `size` pixels: a PNG drawn for a size a little smaller (kept as
        drawn: crisper than a scaled one), else the smallest PNG at least that big, else the SVG."""
        for s in reversed(PNG_SIZES):
            path = os.path.join(TANGO, '%dx%d' % (s, s), name + '.png')
            if size - 8 <= s <= size + 1 and os.path.exists(path):
                return path, s
        for s in PNG_SIZES:
            path = os.path.join(TANGO, '%dx%d' % (s, s), name + '.png')
            if s >= size and os.path.exists(path):
                return path, s
        svg = os.path.join(TANGO, 'scalable', name + '.svg')
        if os.path.exists(svg):
            out = self.temp('.png')
            run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o', out, svg])
            return out, size
        for s in reversed(PNG_SIZES):
            path = os.path.join(TANGO, '%dx%d' % (s, s), name + '.png')
            if os.path.exists(path):
                return path, s
        raise ArtError('no Tango icon named %s' % name)

    def render(self, layers, width, height):
        """RGBA bytes (top-down rows) of the layers drawn over a transparent picture."""
        args = ['convert', '-size', '%dx%d' % (width, height), 'xc:none']
        for token in layers:
            m = GRADIENT.match(token)
            if m:
                args += ['(', '-size', '%dx%d' % (width, height), 'gradient:%s-%s' % m.groups(), ')',
                         '-geometry', '+0+0', '-composite']
                continue
            m = RECT.match(token)
            if m:
                x, y, w, h = self.place(m.groups()[1:], width, height)
                args += ['(', '-size', '%dx%d' % (w, h), 'xc:#' + m.group(1), ')',
                         '-geometry', '+%d+%d' % (x, y), '-composite']
                continue
            m = LAYER.match(token)
            if not m:
                raise ArtError('cannot read layer %r' % token)
            name, options = m.group(1), m.group(2)
            x, y, w, h = self.place(m.groups()[2:] if m.group(3) else ('0', '0', '16', '16'), width, height)
            size = min(w, h)
            path, native = self.source(name, size)
            args += ['(', path]
            for option in (options or '').split(';'):
                if option:
                    key, _, value = option.partition('=')
                    args += ['-' + key] + ([value] if value else [])
            if native > size + 1:       # a PNG one pixel too big keeps its size, cut to the place
                args += ['-filter', 'Lanczos', '-resize', '%dx%d' % (size, size)]
                native = size
            args += [')', '-geometry', '+%d+%d' % (x + (w - native) // 2, y + (h - native) // 2), '-composite']
        out = self.temp('.png')
        run(args + [out])
        data = run(['convert', out, '-depth', '8', 'rgba:-'])
        if len(data) != width * height * 4:
            raise ArtError('unexpected picture size from imagemagick')
        return data

    @staticmethod
    def place(values, width, height):
        x, y, w, h = (float(v) for v in values)
        return (round(x * width / 16), round(y * height / 16), max(1, round(w * width / 16)),
                max(1, round(h * height / 16)))

    def remap(self, rgb, width, height, palette, dither):
        """RGB bytes mapped to the palette's colours by imagemagick (Floyd-Steinberg when dithering)."""
        src, pal = self.temp('.ppm'), self.temp('.ppm')
        with open(src, 'wb') as f:
            f.write(b'P6 %d %d 255\n' % (width, height) + rgb)
        with open(pal, 'wb') as f:
            f.write(b'P6 %d 1 255\n' % len(palette) + b''.join(bytes(c) for c in palette))
        return run(['convert', src, '-dither', 'FloydSteinberg' if dither else 'None', '-remap', pal,
                    '-depth', '8', 'rgb:-'])

    def own_colours(self, rgb, width, height, count):
        """Up to `count` colours imagemagick picks for the picture."""
        src = self.temp('.ppm')
        with open(src, 'wb') as f:
            f.write(b'P6 %d %d 255\n' % (width, height) + rgb)
        data = run(['convert', src, '-dither', 'None', '-colors', str(count), '-unique-colors', '-depth', '8',
                    'rgb:-'])
        return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def flatten(rgba, background=FACE):
    """RGB over the background; the faint edges scaling leaves around a shape become background
    exactly, as the programs find their transparent parts by that colour."""
    out = bytearray()
    for i in range(0, len(rgba), 4):
        r, g, b, a = rgba[i:i + 4]
        if a < 32:
            out += bytes(background)
        elif a == 255:
            out += bytes((r, g, b))
        else:
            out += bytes(round((c * a + k * (255 - a)) / 255) for c, k in zip((r, g, b), background))
    return bytes(out)


def hard_mask(rgba, background=FACE):
    """RGB of a toolbar image: a pixel at least half opaque keeps its own colour, any other becomes
    the background exactly. The toolbar control knows only opaque and transparent: it draws a
    disabled button as an etched shape of every pixel that is neither the background nor white, and
    an enabled one over a button face that need not be the background grey, so a soft shadow or
    edge blended into the grey would show as a halo around the image and as specks around the
    etched shape."""
    near = bytes(background[:2]) + bytes((background[2] - 1,))   # an image pixel of that grey would be a hole
    out = bytearray()
    for i in range(0, len(rgba), 4):
        if rgba[i + 3] < 128:
            out += bytes(background)
        else:
            out += near if rgba[i:i + 3] == bytes(background) else rgba[i:i + 3]
    return bytes(out)


def nearest(colour, choices):
    return min(range(len(choices)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, choices[i])))


def masked_dither(rgb, width, palette, key):
    """Indices of an image on a transparent key colour: the key's pixels keep it, the others take
    the palette's other colours, Floyd-Steinberg dithered among the image's own pixels only (the
    error neither comes from nor goes into the transparent part, which stays free of specks).
    White is taken just where it is the nearest colour of the pixel itself, and such a pixel stays
    white: the toolbar leaves white out of a disabled image's etched shape, and white strewn by the
    dithering would riddle the shape with holes, other colours strewn in white areas with specks."""
    key_index = palette.index(key)
    white = palette.index((255, 255, 255))
    opaque = [i for i, c in enumerate(palette) if i != key_index]
    no_white = [i for i in opaque if i != white]
    pixels = [list(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]
    solid = [tuple(p) != key for p in pixels]
    cache = {}

    def pick(colour, among):
        k = (colour, len(among))
        if k not in cache:
            cache[k] = among[nearest(colour, [palette[i] for i in among])]
        return cache[k]

    out = [key_index] * len(pixels)
    for n, p in enumerate(pixels):
        if not solid[n]:
            continue
        if pick(tuple(rgb[3 * n:3 * n + 3]), opaque) == white:
            out[n] = white      # neither takes nor spreads error: no specks in a white area
            continue
        index = pick(tuple(max(0, min(255, round(c))) for c in p), no_white)
        out[n] = index
        error = [a - b for a, b in zip(p, palette[index])]
        x = n % width
        for dx, dy, share in ((1, 0, 7), (-1, 1, 3), (0, 1, 5), (1, 1, 1)):
            if 0 <= x + dx < width and n + dy * width + dx < len(pixels) and solid[n + dy * width + dx]:
                target = pixels[n + dy * width + dx]
                for c in range(3):
                    target[c] += error[c] * share / 16
    return out


def indexed(painter, rgb, width, height, bits, key=None):
    """(palette, one index a pixel) for a 4- or 8-bit bitmap. With a key colour (a transparent
    background), see masked_dither; without, imagemagick maps and dithers the whole picture."""
    if bits == 4:
        palette = list(VGA)
    else:
        palette = list(VGA)
        for c in painter.own_colours(rgb, width, height, 240):
            if c not in palette and c != key:
                palette.append(c)
        palette = palette[:256]
    if key is not None:
        return palette, masked_dither(rgb, width, palette, key)
    mapped = painter.remap(rgb, width, height, palette, dither=True)
    lookup = {c: i for i, c in reversed(list(enumerate(palette)))}
    try:
        return palette, [lookup[tuple(mapped[i:i + 3])] for i in range(0, len(mapped), 3)]
    except KeyError as e:
        raise ArtError('imagemagick gave a colour outside the palette: %s' % (e,))


def bmp_bytes(width, height, bits, rgb, palette=None, indices=None):
    rows = []
    for y in range(height - 1, -1, -1):        # bottom-up
        if bits == 24:
            row = b''.join(bytes(reversed(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3])) for x in range(width))
        elif bits == 8:
            row = bytes(indices[y * width:(y + 1) * width])
        else:
            line = indices[y * width:(y + 1) * width] + [0] * (width % 2)
            row = bytes((line[i] << 4) | line[i + 1] for i in range(0, len(line), 2))
        rows.append(row + bytes((4 - len(row) % 4) % 4))
    data = b''.join(rows)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in (palette or []))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(palette or []), 0)
    offset = 14 + len(info) + len(table)
    return struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset) + info + table + data


def write_bitmap(painter, path, width, height, bits, rgba, strip=False):
    """A strip (toolbar images) or a keyed picture is drawn with a hard edge on the background
    grey, which stays that colour exactly and is found nowhere in the images (see hard_mask and
    indexed)."""
    rgb = hard_mask(rgba) if strip else flatten(rgba)
    if bits == 24:
        data = bmp_bytes(width, height, 24, rgb)
    elif bits in (4, 8):
        palette, indices = indexed(painter, rgb, width, height, bits, FACE if strip else None)
        data = bmp_bytes(width, height, bits, rgb, palette, indices)
    else:
        raise ArtError('%s: %d bits per pixel is not offered' % (path, bits))
    write_file(path, data)


def icon_image(rgba, size):
    """One icon image: 32-bit BGRA rows bottom-up, then the AND mask (a set bit where transparent).
    The faint edges scaling leaves become fully transparent, so that the mask and the alpha
    channel agree on what is transparent: screens and lists that draw by the mask alone then show
    no stray pixels, and the ones that blend by alpha nothing where the mask says transparent."""
    pixels = bytearray()
    mask = bytearray()
    mask_row = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            if a < 32:
                pixels += bytes(4)
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                pixels += bytes((b, g, r, a))
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def write_icon(painter, path, layers):
    sizes = (16, 32)
    images = [icon_image(painter.render(layers, s, s), s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    write_file(path, out + b''.join(images))


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temp = path + '.new'
    with open(temp, 'wb') as f:
        f.write(data)
    os.replace(temp, path)


def size_of(text):
    m = re.match(r'^(\d+)x(\d+)$', text)
    if not m:
        raise ArtError('cannot read size %r' % text)
    return int(m.group(1)), int(m.group(2))


def strip_layers(cells, cell_w, cell_h, painter):
    """RGBA bytes of the cells side by side."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        images = list(pool.map(lambda layers: painter.render(layers, cell_w, cell_h), cells))
    row = bytearray()
    for y in range(cell_h):
        for image in images:
            row += image[y * cell_w * 4:(y + 1) * cell_w * 4]
    return bytes(row)


def read_table(table):
    """(line number, text) of each line that names a picture or a cell, comments taken out and the
    table's definitions put in: "define NAME layers" (one line) or "define NAME" followed by
    indented lines up to "end"; a word @NAME@ stands for the one-line form, a line holding only
    @NAME@ for the lines of the other."""
    lines = []
    with open(table, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = re.sub(r'(^|\s)#.*$', '', line.rstrip('\n')).rstrip()
            if text:
                lines.append((number, text))
    words, blocks, rest = {}, {}, []
    block = None
    for number, text in lines:
        if block is not None:
            if text.strip() == 'end':
                block = None
            else:
                blocks[block].append((number, text))
            continue
        parts = text.split()
        if parts[0] == 'define' and not text[0].isspace():
            if len(parts) < 2:
                raise ArtError('%s:%d: define without a name' % (table, number))
            if len(parts) == 2:
                block = parts[1]
                blocks[block] = []
            else:
                words[parts[1]] = ' '.join(parts[2:])
            continue
        rest.append((number, text))
    if block is not None:
        raise ArtError('%s: define %s has no end' % (table, block))
    out = []
    for number, text in rest:
        name = text.strip()
        if name.startswith('@') and name.endswith('@') and name[1:-1] in blocks:
            out += blocks[name[1:-1]]
            continue

        def word(m):
            if m.group(1) not in words:
                raise ArtError('%s:%d: nothing defined as %s' % (table, number, m.group(1)))
            return words[m.group(1)]
        out.append((number, re.sub(r'@([A-Z][A-Z0-9_]*)@', word, text)))
    return out


def make_table(table, out_dir, painter):
    """Writes every picture the table names; returns the files written."""
    written = []
    strip = None

    def finish_strip():
        if strip:
            path, cell_w, cell_h, bits, cells = strip
            if not cells:
                raise ArtError('%s has no cells' % path)
            rgba = strip_layers(cells, cell_w, cell_h, painter)
            write_bitmap(painter, path, cell_w * len(cells), cell_h, bits, rgba, strip=True)
            written.append(path)

    for number, line in read_table(table):
        text = line
        words = text.split()
        try:
            if line[0].isspace():
                if not strip:
                    raise ArtError('a cell outside a strip')
                strip[4].append(words)
                continue
            finish_strip()
            strip = None
            kind, name = words[0], os.path.join(out_dir, words[1])
            if kind == 'strip':
                w, h = size_of(words[2])
                strip = (name, w, h, int(words[3]), [])
            elif kind in ('picture', 'keyed'):
                w, h = size_of(words[2])
                write_bitmap(painter, name, w, h, int(words[3]), painter.render(words[4:], w, h),
                             strip=kind == 'keyed')
                written.append(name)
            elif kind == 'icon':
                write_icon(painter, name, words[2:])
                written.append(name)
            else:
                raise ArtError('unknown kind %r' % kind)
        except (ArtError, IndexError, ValueError) as e:
            raise ArtError('%s:%d: %s' % (table, number, e))
    finish_strip()
    return written


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out_dir = argv[1]
    try:
        with tempfile.TemporaryDirectory() as scratch:
            painter = Painter(scratch)
            for table in argv[2:]:
                make_table(table, out_dir, painter)
    except ArtError as e:
        sys.stderr.write('make_art: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
