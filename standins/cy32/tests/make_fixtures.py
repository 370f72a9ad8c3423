#!/usr/bin/python3
"""Fixture archives and expected results for the cy32.dll tests (Linux side).

Usage: make_fixtures.py <folder>

Makes, under <folder> (emptied first):
  src/, tsrc/            source trees with fixed contents, modes and times
  zip/<case>.zip         archives made by Debian's zip (and python3's zipfile where zip
                         cannot make the case: UTF-8 flag, DOS attributes, hostile names)
  zip/<case>.rows.tsv    the central directory as python3's zipfile reads it, one row per
                         entry, with the name the library must hand over in ANSI (hex)
  zip/<case>.end.hex     the 18 bytes after the end-of-central-directory signature
  zip/<case>.tree/       what "unzip -d" extracts
  gz/, z/, ms/           gzip, compress and Microsoft-compress files with <name>.expected
                         made by gzip -dc, compress -d and msexpand
  tar/<case>.tar         GNU, ustar and pax archives, and "big": files larger than the
                         library's 1 MB blocks, one starting inside a read block, one of
                         exactly 1 MB, between small ones; <case>.tree/ from "tar -x" and
                         <case>.members.tsv (type, name) from python3's tarfile
  long/                  zip, gzip and tar archives whose names reach the platform's path
                         limit (python3's zipfile, gzip and tarfile), long.txt the name length
  corpus/                the same expectations for the shared corpus samples
  bad/, bad.tsv          truncated and bit-flipped copies of good archives (fixed positions):
                         kind, how (cut, cut-silent where the format cannot tell, flip), path
  cases.tsv              one line per archive case for the table-driven tests

Everything is deterministic: contents come from fixed seeds, times are fixed, flips are at
fixed fractions of the file. The caller pins TZ (the zips store local DOS times).
"""
import codecs
import gzip
import hashlib
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import zipfile

OUT = os.path.abspath(sys.argv[1])
CORPUS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                       '../../../../shared/corpus/archives'))
ENV = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8')

# Characters without an ANSI form become '_', one per character, as WideCharToMultiByte does.
codecs.register_error('underscore', lambda e: ('_' * (e.end - e.start), e.end))

SUMMER = 1626344431   # 2021-07-15 10:20:31 UTC
WINTER = 1577934245   # 2020-01-02 03:04:05 UTC
OLD = 946782245       # 2000-01-02 03:04:05 UTC


def run(*args, cwd=OUT, stdin=None, stdout=None, check=True):
    return subprocess.run(args, cwd=cwd, env=ENV, input=stdin, stdout=stdout, check=check)


def noise(n, seed):
    """n pseudo-random bytes from a SHA-256 chain."""
    out = bytearray()
    block = seed.encode()
    while len(out) < n:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:n])


def text(n, seed):
    words = [b'archivo', b'carpeta', b'comprimido', b'zip', b'datos', b'prueba', b'linea', b'\n']
    h = noise(n, seed)
    out = bytearray()
    i = 0
    while len(out) < n:
        out += words[h[i % len(h)] % len(words)] + b' '
        i += 1
    return bytes(out[:n])


def write(path, data, mtime, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    os.chmod(path, mode)
    os.utime(path, (mtime, mtime))


def make_sources():
    s = os.path.join(OUT, 'src')
    write(f'{s}/readme.txt', text(2500, 'readme'), WINTER)
    write(f'{s}/empty.dat', b'', SUMMER)
    write(f'{s}/docs/guide.txt', text(300000, 'guide'), SUMMER + 2)
    write(f'{s}/docs/deep/deeper/note.md', b'# nota\n' * 40, WINTER + 60)
    write(f'{s}/bin/noise.bin', noise(600000, 'noise'), SUMMER + 3)
    write(f'{s}/bin/mixed.bin', text(100000, 'm1') + noise(100000, 'm2') + b'\0' * 50000, WINTER + 7)
    write(f'{s}/Spaces In Name.txt', b'espacios\r\n' * 10, SUMMER + 9)
    write(f'{s}/\u00f1and\u00fa.txt', 'ñandú\n'.encode(), WINTER + 11)
    write(f'{s}/readonly.txt', b'solo lectura\n', SUMMER + 13, 0o444)
    for d, t in [('docs/deep/deeper', WINTER), ('docs/deep', WINTER), ('docs', SUMMER), ('bin', SUMMER), ('', WINTER)]:
        os.utime(os.path.join(s, d), (t, t))

    t = os.path.join(OUT, 'tsrc')
    write(f'{t}/tdir/a.txt', text(5000, 'ta'), WINTER)
    write(f'{t}/tdir/ro.txt', b'read only\n', SUMMER, 0o444)
    write(f'{t}/tdir/big.bin', noise(70000, 'tbig'), SUMMER + 4)
    write(f'{t}/tdir/{"x" * 60}/{"y" * 70}.txt', b'long gnu name\n', WINTER + 5)
    os.makedirs(f'{t}/tdir/emptydir', exist_ok=True)
    os.symlink('a.txt', f'{t}/tdir/link')
    os.link(f'{t}/tdir/a.txt', f'{t}/tdir/hard.txt')
    write(f'{t}/pdir/{"q" * 110}.txt', b'pax path\n', SUMMER + 6)


# ---- zip ------------------------------------------------------------------------------------

def ansi_name(info):
    """The name cy32 must hand over, as cp1252 bytes (what the rules in names.h give)."""
    raw = info.orig_filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
    raw = raw.split(b'\0')[0]

    def to_ansi(s):
        return s.encode('cp1252', errors='underscore')

    if info.flag_bits & 0x800:
        return to_ansi(raw.decode('utf-8'))
    if info.create_system in (0, 6, 11, 14):
        return to_ansi(raw.decode('cp437'))
    if any(b >= 0x80 for b in raw):
        try:
            return to_ansi(raw.decode('utf-8'))
        except UnicodeDecodeError:
            pass
    return raw


def dos_words(date_time):
    y, mo, d, h, mi, s = date_time
    return ((y - 1980) << 9 | mo << 5 | d), (h << 11 | mi << 5 | s // 2)


def zip_oracle(path):
    base = os.path.splitext(path)[0]
    with zipfile.ZipFile(path) as z, open(base + '.rows.tsv', 'w') as out:
        for i, info in enumerate(z.infolist()):
            date, time = dos_words(info.date_time)
            out.write('\t'.join(str(v) for v in [
                i, ansi_name(info).hex(), info.create_system, info.create_version, info.extract_version,
                info.flag_bits, info.compress_type, date, time, info.CRC, info.compress_size, info.file_size,
                info.external_attr, info.volume]) + '\n')
    data = open(path, 'rb').read()
    at = data.rfind(b'PK\x05\x06')
    with open(base + '.end.hex', 'w') as out:
        out.write(data[at + 4:at + 22].hex() + '\n')


def unzip_tree(path, tree, password=None):
    args = ['unzip', '-q', '-o']
    if password:
        args += ['-P', password]
    run(*args, '-d', tree, path)


def make_zips(cases):
    z = os.path.join(OUT, 'zip')
    os.makedirs(z)

    def made(name, password=None, tree=True, oracle=True):
        path = f'{z}/{name}.zip'
        if oracle:
            zip_oracle(path)
        if tree:
            unzip_tree(path, f'{z}/{name}.tree', password)
        cases.append(('zip', name, path))

    run('zip', '-q', '-r', '-0', 'zip/stored.zip', 'src'); made('stored')
    run('zip', '-q', '-r', 'zip/deflated.zip', 'src'); made('deflated')
    run('zip', '-q', '-r', '-9', 'zip/best.zip', 'src'); made('best')
    run('zip', '-q', '-r', '-D', 'zip/nodirs.zip', 'src'); made('nodirs')
    run('zip', '-q', '-r', '-X', 'zip/noextra.zip', 'src'); made('noextra')
    run('zip', '-q', '-z', 'zip/comment.zip', 'src/readme.txt', stdin=b'Comentario del archivo\nsegunda linea\n')
    made('comment')
    # Through a pipe: zip cannot seek back, so it writes data descriptors.
    streamed = subprocess.run(['zip', '-q', '-r', '-', 'src'], cwd=OUT, env=ENV, stdout=subprocess.PIPE, check=True)
    open(f'{z}/stream.zip', 'wb').write(streamed.stdout)
    made('stream')
    run('zip', '-q', '-r', '-P', 'secreto', 'zip/crypt.zip', 'src/readme.txt', 'src/docs')
    made('crypt', password='secreto')

    # Names with the UTF-8 flag (python3's zipfile sets it for non-ASCII names).
    with zipfile.ZipFile(f'{z}/utf8.zip', 'w', zipfile.ZIP_DEFLATED) as w:
        w.writestr(zipfile.ZipInfo('música/ñandú.txt', (2021, 7, 15, 12, 20, 30)), 'ñandú\n'.encode() * 20)
        w.writestr(zipfile.ZipInfo('plain.txt', (2020, 1, 2, 4, 4, 6)), b'plain\n')
    made('utf8')
    # A name with no ANSI form: listed (and extracted) with '_' for each such character.
    with zipfile.ZipFile(f'{z}/unmappable.zip', 'w') as w:
        w.writestr(zipfile.ZipInfo('日本.txt', (2020, 1, 2, 4, 4, 8)), b'no ANSI form\n')
    made('unmappable', tree=False)

    # DOS attributes (host 0): read-only, hidden, system, archive, a folder.
    with zipfile.ZipFile(f'{z}/dosattr.zip', 'w') as w:
        for name, attr in [('ro.txt', 0x21), ('hidden.txt', 0x22), ('system.txt', 0x24), ('normal.txt', 0x20),
                           ('carpeta/', 0x10), ('carpeta/dentro.txt', 0x01)]:
            info = zipfile.ZipInfo(name, (2019, 5, 6, 7, 8, 10))
            info.create_system = 0
            info.external_attr = attr
            w.writestr(info, b'' if name.endswith('/') else name.encode())
    made('dosattr', tree=False)

    # Names that must not reach the file system as they are.
    with zipfile.ZipFile(f'{z}/hostile.zip', 'w') as w:
        for name in ['../evil1.txt', '..\\evil2.txt', '/abs.txt', 'C:/drive.txt', 'C:\\drive2.txt',
                     'sub/../../evil3.txt', 'sub\\..\\..\\evil4.txt', 'CON', 'nul.txt', 'sub/aux.c',
                     'x:y.txt', './dot/./ok.txt', 'ok/inside.txt', 'q?.txt', '.. /evil5.txt',
                     '.../evil6.txt', 'dir.. /evil7.txt', 'evil8.. ']:
            w.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), name.encode())
    made('hostile', tree=False)

    # Names far longer than any Windows path: every text the library sends stays within the
    # program's buffers.
    with zipfile.ZipFile(f'{z}/longnames.zip', 'w') as w:
        for name in ['a' * 1500 + '.txt', 'd/' * 400 + 'x.txt', 'corto.txt']:
            w.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), b'x')
    made('longnames', tree=False)

    # Self-extractors: a stub in front, with and without "zip -A" fixing the offsets.
    stub = b'MZ' + noise(4094, 'stub')
    for name in ('sfx', 'sfx_fixed'):
        with open(f'{z}/{name}.exe', 'wb') as f:
            f.write(stub + open(f'{z}/deflated.zip', 'rb').read())
    run('zip', '-q', '-A', 'zip/sfx_fixed.exe')
    for name in ('sfx', 'sfx_fixed'):
        zip_oracle(f'{z}/{name}.exe')
        cases.append(('zip', name, f'{z}/{name}.exe'))

    # A central-directory offset that is off by 7: the directory cannot be found, in a plain
    # file and behind an executable's stub.
    data = bytearray(open(f'{z}/deflated.zip', 'rb').read())
    at = data.rfind(b'PK\x05\x06')
    data[at + 16:at + 20] = (int.from_bytes(data[at + 16:at + 20], 'little') + 7).to_bytes(4, 'little')
    open(f'{z}/cdsize.zip', 'wb').write(data)
    open(f'{z}/cdsize.exe', 'wb').write(stub + data)

    # A split set: split.z01 ... split.zip.
    run('zip', '-q', '-r', '-s', '64k', 'zip/split.zip', 'src')
    zip_oracle(f'{z}/split.zip')
    # (Its contents are those of deflated.zip: the tests compare with deflated.tree.)
    cases.append(('zip', 'split', f'{z}/split.zip'))

    make_overlaps(z)

    # As many entries as an archive without zip64 holds: 65,535 empty stored files.
    open(f'{z}/full.zip', 'wb').write(empty_entries_zip(65535))

    # A zip64 archive (zip -fz: zip64 end records and 64-bit size fields) whose entry claims
    # more than 4 GB: the size field is raised afterwards, as 4 GB of real input would take
    # many seconds to compress on every run.
    run('zip', '-q', '-fz', 'zip/zip64.zip', 'src/readme.txt')
    data = bytearray(open(f'{z}/zip64.zip', 'rb').read())
    cd = data.find(b'PK\x01\x02')
    extra = cd + 46 + int.from_bytes(data[cd + 28:cd + 30], 'little')
    extra_end = extra + int.from_bytes(data[cd + 30:cd + 32], 'little')
    while extra < extra_end and int.from_bytes(data[extra:extra + 2], 'little') != 1:
        extra += 4 + int.from_bytes(data[extra + 2:extra + 4], 'little')
    assert extra < extra_end and data[cd + 24:cd + 28] == b'\xff' * 4, 'zip -fz wrote no 64-bit size'
    size = int.from_bytes(data[extra + 4:extra + 12], 'little')
    data[extra + 4:extra + 12] = (size + (1 << 32)).to_bytes(8, 'little')
    open(f'{z}/zip64.zip', 'wb').write(bytes(data))

    # One flipped byte inside an entry's data (stored: the CRC must catch it).
    for src, name, entry in [('stored', 'stored_flip', 'src/bin/noise.bin'),
                             ('deflated', 'deflated_flip', 'src/docs/guide.txt')]:
        data = bytearray(open(f'{z}/{src}.zip', 'rb').read())
        with zipfile.ZipFile(f'{z}/{src}.zip') as r:
            info = r.getinfo(entry)
        local = info.header_offset
        data_start = local + 30 + int.from_bytes(data[local + 26:local + 28], 'little') + \
            int.from_bytes(data[local + 28:local + 30], 'little')
        data[data_start + info.compress_size // 2] ^= 0x10
        open(f'{z}/{name}.zip', 'wb').write(data)
        with open(f'{z}/{name}.entry', 'w') as f:
            f.write(entry + '\n')


def stored_zip(entries):
    """A zip of stored entries laid out by hand: (name, data, where) with where None for the
    next free offset or the offset of an earlier local header's byte to put it at. Returns the
    archive; every CRC and size is right, only the layout is hostile."""
    import zlib
    out = bytearray()
    central = b''
    date, time = dos_words((2020, 1, 2, 3, 4, 6))
    for name, data in entries:
        name = name.encode()
        crc = zlib.crc32(data)
        offset = len(out)
        out += struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, 0, 0, time, date, crc, len(data), len(data), len(name), 0)
        out += name + data
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 0, 0, time, date, crc, len(data), len(data),
                               len(name), 0, 0, 0, 0, 0, offset) + name
    count = len(entries)
    return bytes(out) + central + struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, count, count, len(central), len(out), 0)


def empty_entries_zip(count):
    """A zip of `count` empty stored files e00000.txt ... (laid out here: zipfile takes seconds)."""
    date, time = dos_words((2020, 1, 2, 3, 4, 6))
    local, central = [], []
    offset = 0
    for i in range(count):
        name = b'e%05d.txt' % i
        header = struct.pack('<IHHHHHIIIHH', 0x04034B50, 10, 0, 0, time, date, 0, 0, 0, len(name), 0) + name
        central.append(struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 10, 0, 0, time, date, 0, 0, 0,
                                   len(name), 0, 0, 0, 0, 0, offset) + name)
        local.append(header)
        offset += len(header)
    directory = b''.join(central)
    return b''.join(local) + directory + struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, count, count, len(directory),
                                                     offset, 0)


def make_overlaps(z):
    """Archives whose central directory lies about where entries are or what they are called."""
    # Forty central entries, each under its own name, all pointing at one local header of 1 MB
    # of zeros (a zip bomb: 40 MB out of a few KB).
    with zipfile.ZipFile(f'{z}/bomb.zip', 'w', zipfile.ZIP_DEFLATED) as w:
        w.writestr(zipfile.ZipInfo('bomba.bin', (2020, 1, 2, 3, 4, 6)), b'\0' * (1 << 20))
    data = open(f'{z}/bomb.zip', 'rb').read()
    at = data.rfind(b'PK\x05\x06')
    cd_offset = int.from_bytes(data[at + 16:at + 20], 'little')
    record = data[cd_offset:at]
    fixed, name_len = record[:46], int.from_bytes(record[28:30], 'little')
    tail = record[46 + name_len:]
    central = b''
    for i in range(40):
        name = b'bomba%02d.bin' % i
        central += fixed[:28] + len(name).to_bytes(2, 'little') + fixed[30:] + name + tail
    end = bytearray(data[at:at + 22])
    end[8:12] = (40).to_bytes(2, 'little') * 2
    end[12:16] = len(central).to_bytes(4, 'little')
    open(f'{z}/bomb.zip', 'wb').write(data[:cd_offset] + central + bytes(end))

    # An entry whose data holds a whole second entry (local header and data): names and CRCs
    # agree, only the ranges overlap.
    inner = stored_zip([('dentro.txt', b'inner data\n' * 10)])
    inner = inner[:inner.find(b'PK\x01\x02')]
    outer_data = b'prefix ' * 20 + inner + b' suffix' * 20
    data = bytearray(stored_zip([('fuera.txt', outer_data), ('dentro.txt', b'inner data\n' * 10)]))
    # Point the second central entry at the copy inside the first entry's data, then drop the
    # real second local header's bytes from use (they stay, unreferenced).
    first_central = data.find(b'PK\x01\x02')
    second_central = data.find(b'PK\x01\x02', first_central + 4)
    inside = 30 + len('fuera.txt') + len(b'prefix ' * 20)
    data[second_central + 42:second_central + 46] = inside.to_bytes(4, 'little')
    open(f'{z}/nested.zip', 'wb').write(bytes(data))

    # One flipped bit raises the first or a middle file's compressed size in the central
    # directory of an archive made by zip: that entry's data now runs over the entries after
    # it, which stay intact. <name>.entry names the damaged entry, <name>.tree/ is what must
    # be extracted (deflated.zip's tree without it).
    with zipfile.ZipFile(f'{z}/deflated.zip') as r:
        files = [i for i in r.infolist() if not i.is_dir()]
    for name, info in [('sizeflip_first', files[0]), ('sizeflip_middle', files[len(files) // 2])]:
        data = bytearray(open(f'{z}/deflated.zip', 'rb').read())
        end = data.rfind(b'PK\x05\x06')
        at = data.find(b'PK\x01\x02', int.from_bytes(data[end + 16:end + 20], 'little'))
        while data[at + 46:at + 46 + len(info.orig_filename.encode())] != info.orig_filename.encode():
            at = data.find(b'PK\x01\x02', at + 4)
        assert info.compress_size & 0x10000 == 0
        data[at + 22] ^= 0x01  # bit 16 of the compressed size: 64 KB more
        open(f'{z}/{name}.zip', 'wb').write(data)
        with open(f'{z}/{name}.entry', 'w') as f:
            f.write(info.filename + '\n')
        shutil.copytree(f'{z}/deflated.tree', f'{z}/{name}.tree')
        os.remove(os.path.join(f'{z}/{name}.tree', info.filename))

    # An entry whose local extra field hides a second entry's local header, placed so that
    # both decode the same data: what the central directory gives (header, name, data) does
    # not reach the second header; only the extra-field length in the local header does.
    payload = b'compartido\n' * 20
    import zlib
    crc = zlib.crc32(payload)
    date, time = dos_words((2020, 1, 2, 3, 4, 6))

    def local(name, extra_len):
        return struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, 0, 0, time, date, crc, len(payload), len(payload),
                           len(name), extra_len) + name

    def central(name, offset):
        return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 0, 0, time, date, crc, len(payload),
                           len(payload), len(name), 0, 0, 0, 0, 0, offset) + name
    hidden = local(b'oculto.txt', 0)
    filler = len(payload) + 64  # more than the data: the old range check stops short of it
    extra = struct.pack('<HH', 0xCAFE, filler + len(hidden) - 4) + b'\0' * (filler - 4) + hidden
    out = local(b'visible.txt', len(extra)) + extra + payload
    second = 30 + len(b'visible.txt') + filler
    directory = central(b'visible.txt', 0) + central(b'oculto.txt', second)
    out += directory + struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 2, 2, len(directory), len(out), 0)
    open(f'{z}/extra_overlap.zip', 'wb').write(out)

    # A central name that differs from its local header's name (same length, so every offset
    # holds): "dos.txt" is called "d0s.txt" in the central directory only.
    data = bytearray(stored_zip([('uno.txt', b'uno\n'), ('dos.txt', b'dos\n')]))
    cd = data.find(b'PK\x01\x02')
    at = data.find(b'dos.txt', cd)
    data[at:at + 7] = b'd0s.txt'
    open(f'{z}/namediff.zip', 'wb').write(bytes(data))


# ---- gzip, compress, Microsoft compress ------------------------------------------------------

def make_single_files(cases):
    g = os.path.join(OUT, 'gz')
    os.makedirs(g)
    shutil.copy(f'{OUT}/src/readme.txt', f'{g}/readme.txt')
    shutil.copy(f'{OUT}/src/bin/mixed.bin', f'{g}/mixed.bin')
    os.utime(f'{g}/readme.txt', (WINTER, WINTER))
    run('gzip', '-k', '-9', 'gz/readme.txt')                       # stored name and time
    run('gzip', '-k', '-n', 'gz/mixed.bin')                        # no name, no time
    with open(f'{g}/multi.gz', 'wb') as f:                         # two members
        f.write(open(f'{g}/readme.txt.gz', 'rb').read() + open(f'{g}/mixed.bin.gz', 'rb').read())
    data = bytearray(open(f'{g}/readme.txt.gz', 'rb').read())
    data[-6] ^= 0x01                                               # damage the CRC
    open(f'{g}/badcrc.gz', 'wb').write(data)
    for name in ('readme.txt.gz', 'mixed.bin.gz', 'multi.gz'):
        with open(f'{g}/{name}.expected', 'wb') as f:
            run('gzip', '-dc', f'gz/{name}', stdout=f)
        cases.append(('gz', name, f'{g}/{name}'))
    os.remove(f'{g}/readme.txt')
    os.remove(f'{g}/mixed.bin')

    c = os.path.join(OUT, 'z')
    os.makedirs(c)
    # Compressible, then incompressible, then compressible again: the table fills and, in
    # block mode, compress clears it.
    payload = text(400000, 'z1') + noise(300000, 'z2') + text(400000, 'z3')
    open(f'{c}/payload', 'wb').write(payload)
    for bits in (10, 12, 13, 16):
        with open(f'{c}/b{bits}.Z', 'wb') as f:
            run('compress', '-c', '-b', str(bits), 'z/payload', stdout=f)
        with open(f'{c}/b{bits}.Z.expected', 'wb') as f:
            run('compress', '-d', '-c', f'z/b{bits}.Z', stdout=f)
        cases.append(('z', f'b{bits}.Z', f'{c}/b{bits}.Z'))
    # Not used: "compress -b 9" and "compress -C" (no block mode) make output that neither
    # Debian decoder (ncompress, gzip) reads back, so there is no reference for them.
    os.remove(f'{c}/payload')

    m = os.path.join(OUT, 'ms')
    os.makedirs(m)
    source = text(60000, 'ms1') + b' ' * 3000 + noise(5000, 'ms2')
    open(f'{m}/setup.dat', 'wb').write(source)
    run('mscompress', 'ms/setup.dat')                              # -> setup.dat_
    os.rename(f'{m}/setup.dat_', f'{m}/setup.da_')
    with open(f'{m}/setup.da_.expected', 'wb') as f:
        run('msexpand', stdin=open(f'{m}/setup.da_', 'rb').read(), stdout=f)
    cases.append(('ms', 'setup.da_', f'{m}/setup.da_'))
    lzss = open(f'{m}/setup.da_', 'rb').read()[14:]
    make_kwaj(m, source, lzss, cases)
    os.remove(f'{m}/setup.dat')


def kwaj_file(method, data, name=b'', ext=b'', size=None):
    flags = 0
    optional = b''
    if size is not None:
        flags |= 0x01
        optional += size.to_bytes(4, 'little')
    if name:
        flags |= 0x08
        optional += name + b'\0'
    if ext:
        flags |= 0x10
        optional += ext + b'\0'
    offset = 14 + len(optional)
    return b'KWAJ\x88\xf0\x27\xd1' + method.to_bytes(2, 'little') + offset.to_bytes(2, 'little') + \
        flags.to_bytes(2, 'little') + optional + data


def mszip_blocks(data):
    """MSZIP framing: [length]["CK"][raw deflate], 32 KB of output per block, each block
    compressed with the previous 32 KB as its dictionary; a zero length ends the blocks."""
    import zlib
    out = b''
    for at in range(0, len(data), 32768):
        history = data[max(0, at - 32768):at]
        c = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=history) if history else \
            zlib.compressobj(9, zlib.DEFLATED, -15)
        body = b'CK' + c.compress(data[at:at + 32768]) + c.flush()
        out += len(body).to_bytes(2, 'little') + body
    return out + b'\0\0'


def make_kwaj(m, source, lzss, cases):
    files = {
        'stored.kw_': kwaj_file(0, source, b'stored', b'dat', len(source)),
        'xor.kw_': kwaj_file(1, bytes(b ^ 0xFF for b in source), size=len(source)),
        'lzss.kw_': kwaj_file(2, lzss, b'lzss', b'dat'),
        'mszip.kw_': kwaj_file(4, mszip_blocks(source), b'mszip', b'dat', len(source)),
        'method3.kw_': kwaj_file(3, noise(500, 'm3'), b'm3', b'dat'),
    }
    for name, data in files.items():
        open(f'{m}/{name}', 'wb').write(data)
        if name != 'method3.kw_':
            open(f'{m}/{name}.expected', 'wb').write(source)
        cases.append(('ms', name, f'{m}/{name}'))


# ---- tar ------------------------------------------------------------------------------------

def tar_oracle(path, tree):
    os.makedirs(tree)
    run('tar', '-xf', path, '-C', tree)
    with tarfile.open(path) as t, open(path[:-4] + '.members.tsv', 'w') as out:
        for member in t.getmembers():
            kind = 'file' if member.isreg() else 'dir' if member.isdir() else 'other'
            out.write(f'{kind}\t{member.name}\n')


def make_tars(cases):
    t = os.path.join(OUT, 'tar')
    os.makedirs(t)
    for fmt in ('gnu', 'ustar'):
        run('tar', f'--format={fmt}', '-cf', f'{t}/{fmt}.tar', 'tdir', cwd=f'{OUT}/tsrc')
    run('tar', '--format=pax', '-cf', f'{t}/pax.tar', 'tdir', 'pdir', cwd=f'{OUT}/tsrc')
    big = os.path.join(OUT, 'bigsrc')
    for name, data in (('a.txt', b'small first\n' * 50), ('b.bin', noise(3 * 1048576 + 777, 'big')),
                       ('c.txt', b'small between\n'), ('d.bin', noise(1048576, 'mega')), ('e.txt', b'last\n')):
        os.makedirs(big, exist_ok=True)
        with open(os.path.join(big, name), 'wb') as f:
            f.write(data)
    run('tar', '--format=gnu', '-cf', f'{t}/big.tar', 'a.txt', 'b.bin', 'c.txt', 'd.bin', 'e.txt', cwd=big)
    shutil.rmtree(big)
    for fmt in ('gnu', 'ustar', 'pax', 'big'):
        tar_oracle(f'{t}/{fmt}.tar', f'{t}/{fmt}.tree')
        cases.append(('tar', fmt, f'{t}/{fmt}.tar'))


# ---- names that reach the platform's path limit ------------------------------------------------

# One path component this long: a target of 65,540 - LONG characters plus it makes a path of
# 65,536 + (target length - 65,540 + LONG + 6) bytes, which the platform's 16-bit length cuts
# back to a prefix of the target (the test pads its target so that the prefix names a sibling).
LONG = 65400


def make_long_paths():
    d = os.path.join(OUT, 'long')
    os.makedirs(d)
    when = (2020, 1, 2, 3, 4, 6)
    with zipfile.ZipFile(f'{d}/long.zip', 'w') as w:
        w.writestr(zipfile.ZipInfo('f' * LONG, when), b'file with a long name\n')
        w.writestr(zipfile.ZipInfo('g' * LONG + '/', when), b'')
        w.writestr(zipfile.ZipInfo('corto.txt', when), b'short\n')
    with open(f'{d}/long.gz', 'wb') as raw:
        with gzip.GzipFile(filename='f' * LONG, mode='wb', fileobj=raw, mtime=WINTER) as g:
            g.write(b'gzip with a long stored name\n')
    for fmt, name in ((tarfile.GNU_FORMAT, 'gnu'), (tarfile.PAX_FORMAT, 'pax')):
        with tarfile.open(f'{d}/long_{name}.tar', 'w', format=fmt) as t:
            for member, kind in (('f' * LONG, tarfile.REGTYPE), ('g' * LONG, tarfile.DIRTYPE),
                                 ('corto.txt', tarfile.REGTYPE)):
                info = tarfile.TarInfo(member)
                info.type = kind
                info.mtime = WINTER
                data = b'' if kind == tarfile.DIRTYPE else b'tar with a long name\n'
                info.size = len(data)
                t.addfile(info, io.BytesIO(data))
    with open(f'{d}/long.txt', 'w') as f:
        f.write(f'{LONG}\n')


# ---- corpus expectations --------------------------------------------------------------------

def make_corpus_oracles():
    c = os.path.join(OUT, 'corpus')
    os.makedirs(c)
    with open(f'{c}/gzip.tsv', 'w') as out:
        for name in sorted(os.listdir(f'{CORPUS}/gzip')):
            r = subprocess.run(['gzip', '-dc', f'{CORPUS}/gzip/{name}'], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=ENV)
            open(f'{c}/{name}.expected', 'wb').write(r.stdout)
            out.write(f'{name}\t{r.returncode}\n')
    with open(f'{c}/compress.tsv', 'w') as out:
        for name in sorted(os.listdir(f'{CORPUS}/compress')):
            r = subprocess.run(['compress', '-d', '-c', f'{CORPUS}/compress/{name}'], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=ENV)
            open(f'{c}/{name}.expected', 'wb').write(r.stdout)
            out.write(f'{name}\t{r.returncode}\n')
    with open(f'{c}/tar.tsv', 'w') as out:
        for name in sorted(os.listdir(f'{CORPUS}/tar')):
            tree = f'{c}/{name}.tree'
            os.makedirs(tree)
            r = subprocess.run(['tar', '-xf', f'{CORPUS}/tar/{name}', '-C', tree], stderr=subprocess.DEVNULL,
                               env=ENV)
            members = []
            try:
                with tarfile.open(f'{CORPUS}/tar/{name}') as t:
                    members = [m for m in t.getmembers() if m.isreg()]
            except (tarfile.TarError, ValueError):
                pass
            with open(f'{c}/{name}.members.tsv', 'w') as m:
                for member in members:
                    m.write(f'file\t{member.name}\t{member.size}\n')
            out.write(f'{name}\t{r.returncode}\n')


# ---- damaged copies -------------------------------------------------------------------------

def make_bad(cases):
    b = os.path.join(OUT, 'bad')
    os.makedirs(b)
    with open(f'{OUT}/bad.tsv', 'w') as out:
        for kind, name, path in cases:
            if name in ('split', 'hostile', 'method3.kw_'):
                continue
            data = open(path, 'rb').read()
            size = len(data)
            if size > 300000 and name not in ('deflated', 'b12.Z', 'multi.gz', 'gnu'):
                continue  # the big ones add time, not cases
            # A cut is detectable unless the format has neither a length nor an end mark:
            # compress streams and KWAJ files without the length field just stop.
            cut_kind = 'cut-silent' if kind == 'z' or name == 'lzss.kw_' else 'cut'
            for k in (1, 3, 5):                        # cuts off the end, never on a block boundary
                cut = size * k // 7 + 37 if size * k // 7 + 37 < size else size // 2
                dest = f'{b}/{kind}-{name}-cut{k}'
                open(dest, 'wb').write(data[:cut])
                out.write(f'{kind}\t{cut_kind}\t{dest}\n')
            for k in range(1, 8):                      # one flipped byte at fixed fractions
                pos = size * k // 8
                damaged = bytearray(data)
                damaged[pos] ^= 0x5A
                dest = f'{b}/{kind}-{name}-flip{k}'
                open(dest, 'wb').write(damaged)
                out.write(f'{kind}\tflip\t{dest}\n')


def main():
    if os.path.exists(OUT):
        for root, dirs, _ in os.walk(OUT):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(OUT)
    os.makedirs(OUT)
    make_sources()
    cases = []
    make_zips(cases)
    make_single_files(cases)
    make_tars(cases)
    make_long_paths()
    make_corpus_oracles()
    make_bad(cases)
    with open(f'{OUT}/cases.tsv', 'w') as out:
        for kind, name, path in cases:
            out.write(f'{kind}\t{name}\t{path}\n')


if __name__ == '__main__':
    main()
