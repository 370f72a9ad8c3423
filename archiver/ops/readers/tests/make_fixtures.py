#!/usr/bin/python3
"""Test archives for coffer32's header readers and the rows the native listers show (Linux side).

Usage: make_fixtures.py <folder>

Makes, under <folder> (emptied first):
  src/                   a small tree with fixed contents and times
  <kind>/<case>          archives made by Debian's arj, arc, tar (gnu, ustar, posix, v7),
                         bsdtar, gzip, compress and mscompress, and LZH archives of header
                         levels 0, 1 and 2 from the generator below (stored data), checked
                         with lhasa
  <kind>/<case>.rows     the rows of the native lister (arj v, nomarch -lv, tar tvf
                         --full-time, lhasa v; for gzip, compress and SZDD the name the native
                         expander writes), one tab-separated line per row:
                         name, original size, packed size, time, CRC, attributes; "-" where
                         the native tool does not show the field. Time: "dos:Y-M-D h:m:s",
                         "dosmin:Y-M-D h:m" (minutes only) or "unix:<seconds>".
  cases.tsv              kind, lister type, archive path (relative), expected result:
                         "ok", "fail:<message>" or "text"
  types.tsv              file (relative), expected type by content and by extension

TZ is pinned by the caller (Europe/Madrid); tar's local times are turned back into seconds
with the same zone.
"""
import datetime
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib
from zoneinfo import ZoneInfo

OUT = os.path.abspath(sys.argv[1])
CORPUS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                       '../../../../../shared/corpus/archives'))
ENV = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8', TZ='Europe/Madrid')
ZONE = ZoneInfo('Europe/Madrid')
SUMMER = 1626344431   # 2021-07-15 10:20:31 UTC
WINTER = 1577934245   # 2020-01-02 03:04:05 UTC

cases = []
types = []


def run(*args, cwd=None, stdin=subprocess.DEVNULL, check=True):
    return subprocess.run(args, cwd=cwd or OUT, env=ENV, stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, check=check).stdout.decode('latin-1')


def write(path, data, mtime=SUMMER):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    os.utime(path, (mtime, mtime))


def make_tree():
    src = os.path.join(OUT, 'src')
    write(f'{src}/a.txt', b'hello\n')
    write(f'{src}/b.bin', bytes((i * 7 + i // 13) & 0xFF for i in range(5000)), WINTER)
    write(f'{src}/sub/c.txt', b'xx' * 300)
    write(f'{src}/big.bin', bytes((i * 31 + (i >> 9)) & 0xFF for i in range(200000)))
    os.utime(f'{src}/sub', (SUMMER, SUMMER))
    return src


def save_rows(path, rows):
    with open(path + '.rows', 'w', encoding='latin-1') as f:
        for r in rows:
            f.write('\t'.join(str(x) for x in r) + '\n')


# ---- ARJ: arj v. Entry lines "NNN) name", then "rev host original packed ratio YY-MM-DD
# hh:mm:ss attributes GUA BPMGS"; '*' or '<' at the end marks a part continued from a volume
# before (no row).
def arj_rows(archive):
    out = run('arj', 'v', archive).splitlines()
    rows = []
    for i, line in enumerate(out):
        if len(line) > 5 and line[:3].isdigit() and line[3:5] == ') ':
            name = line[5:]
            f = out[i + 1].split()
            if out[i + 1].rstrip().endswith(('*', '<')):
                continue
            yy, mo, dd = f[5].split('-')
            year = int(yy) + (1900 if int(yy) >= 80 else 2000)
            crc = '-'
            src_file = os.path.join(OUT, 'src', name)
            if os.path.isfile(src_file) and f[3] != '0' and name != 'big.bin':
                crc = '%08x' % (zlib.crc32(open(src_file, 'rb').read()) & 0xFFFFFFFF)
            when = f'dos:{year}-{mo}-{dd} {f[6]}'
            if f[1] == 'UNIX':   # ARJ of Unix hosts stores Unix times; arj v shows them in local time
                local = datetime.datetime.strptime(when[4:], '%Y-%m-%d %H:%M:%S').replace(tzinfo=ZONE)
                when = f'unix:{int(local.timestamp())}'
            rows.append((name, f[2], f[3], when, crc, '-'))
    return rows


def make_arj(src):
    d = os.path.join(OUT, 'arj')
    os.makedirs(d)
    run('arj', 'a', '-y', '../arj/plain.arj', 'a.txt', 'b.bin', 'sub/c.txt', cwd=src)
    run('arj', 'a', '-y', '-m0', '../arj/stored.arj', 'a.txt', 'b.bin', cwd=src)
    run('arj', 'a', '-y', '-gsecret', '../arj/garbled.arj', 'a.txt', cwd=src)
    run('arj', 'a', '-y', '-m0', '-v50k', '../arj/multi.arj', 'big.bin', 'a.txt', cwd=src)
    for name in ('plain.arj', 'stored.arj', 'garbled.arj', 'multi.arj', 'multi.a04'):
        save_rows(f'{d}/{name}', arj_rows(f'{d}/{name}'))
        cases.append(('arj', 3, f'arj/{name}', 'ok'))
    # The middle volumes hold only parts of big.bin continued from the volume before.
    cases.append(('arj', 3, 'arj/multi.a02', 'fail:1433'))
    # Damaged copies: the first entry's header (after the main header) with its id changed, a
    # byte of its basic header flipped, or cut short.
    data = open(f'{d}/plain.arj', 'rb').read()
    first = 4 + struct.unpack('<H', data[2:4])[0] + 4 + 2
    damaged = {'bad-id.arj': (data[:first] + b'\x61' + data[first + 1:], 'fail:407'),
               'bad-crc.arj': (data[:first + 14] + bytes([data[first + 14] ^ 0x20]) + data[first + 15:], 'fail:409'),
               'cut.arj': (data[:first + 10], 'fail:408')}
    for name, (bytes_, result) in damaged.items():
        write(f'{d}/{name}', bytes_)
        cases.append(('arj', 3, f'arj/{name}', result))
    for name in os.listdir(f'{CORPUS}/arj'):
        path = f'{CORPUS}/arj/{name}'
        rows = arj_rows(path)
        if rows:
            save_rows(f'{d}/corpus-{name}', rows)
            shutil.copy(path, f'{d}/corpus-{name}')
            cases.append(('arj', 3, f'arj/corpus-{name}', 'ok'))


# ---- ARC: nomarch -lv: name, method, original, packed, "YYYY-MM-DD hh:mm", CRC-16.
def arc_rows(archive):
    # nomarch shows names in lower case; arc v shows them as stored.
    names = [line.split()[0] for line in run('arc', 'v', archive).splitlines()
             if line and not line.startswith(('Name', '====', 'Total', ' '))]
    rows = []
    for line in run('nomarch', '-lv', archive).splitlines():
        name, rest = line.split('\t', 1)
        f = rest.split()
        # "2 (Stored)" or "8 (Crunched)": the method's number, its word, then the sizes.
        sizes = [x for x in f if x.isdigit()]
        rows.append((names[len(rows)], sizes[2], sizes[1], f'dosmin:{f[-3]} {f[-2]}', '%04x' % int(f[-1], 16), '-'))
    return rows


def make_arc(src):
    d = os.path.join(OUT, 'arc')
    os.makedirs(d)
    run('arc', 'a', '../arc/made.arc', 'a.txt', 'b.bin', 'big.bin', cwd=src)
    save_rows(f'{d}/made.arc', arc_rows(f'{d}/made.arc'))
    cases.append(('arc', 4, 'arc/made.arc', 'ok'))
    for name in os.listdir(f'{CORPUS}/arc'):
        shutil.copy(f'{CORPUS}/arc/{name}', f'{d}/corpus-{name}')
        save_rows(f'{d}/corpus-{name}', arc_rows(f'{d}/corpus-{name}'))
        cases.append(('arc', 4, f'arc/corpus-{name}', 'ok'))


# ---- tar: GNU tar tvf --full-time; regular files only ('-'), local time back to seconds.
def tar_rows(archive):
    rows = []
    for line in run('tar', 'tvf', archive, '--full-time').splitlines():
        if not line.startswith('-'):
            continue
        f = line.split(None, 5)
        when = datetime.datetime.strptime(f'{f[3]} {f[4]}', '%Y-%m-%d %H:%M:%S').replace(tzinfo=ZONE)
        rows.append((f[5], f[2], f[2], f'unix:{int(when.timestamp())}', '-', '-'))
    return rows


def make_tar(src):
    d = os.path.join(OUT, 'tar')
    os.makedirs(d)
    long_dir = 'sub/' + 'd' * 90 + '/' + 'e' * 40
    os.makedirs(f'{src}/{long_dir}')
    write(f'{src}/{long_dir}/long-file-name.txt', b'long\n')
    too_long = 'f' * 200 + '/' + 'g' * 70
    members = ['a.txt', 'b.bin', 'sub']
    for fmt in ('gnu', 'ustar', 'posix', 'v7'):
        # v7 holds names of at most 100 characters.
        run('tar', f'--format={fmt}', '-cf', f'../tar/{fmt}.tar', *(members if fmt != 'v7' else ['a.txt', 'sub/c.txt']),
            cwd=src)
        save_rows(f'{d}/{fmt}.tar', tar_rows(f'{d}/{fmt}.tar'))
        cases.append(('tar', 5, f'tar/{fmt}.tar', 'ok'))
    run('bsdtar', '-cf', '../tar/bsdtar.tar', *members, cwd=src)
    save_rows(f'{d}/bsdtar.tar', tar_rows(f'{d}/bsdtar.tar'))
    cases.append(('tar', 5, 'tar/bsdtar.tar', 'ok'))
    # A last component of 120 characters cannot be split into ustar's prefix and name: the POSIX
    # writers put the path into an extended header's "path" record, GNU into an 'L' header.
    os.makedirs(f'{OUT}/longleaf/sub')
    leaf = 'sub/' + 'x' * 120 + '.txt'
    write(f'{OUT}/longleaf/{leaf}', b'leaf\n')
    for name, command in (('posix-long.tar', ['tar', '--format=posix', '-cf']), ('bsdtar-long.tar', ['bsdtar', '-cf']),
                          ('gnu-long.tar', ['tar', '--format=gnu', '-cf'])):
        run(*command, f'{d}/{name}', leaf, cwd=f'{OUT}/longleaf')
        save_rows(f'{d}/{name}', tar_rows(f'{d}/{name}'))
        cases.append(('tar', 5, f'tar/{name}', 'ok'))
    # A name over 260 characters: GNU's 'L' header carries it.
    os.makedirs(f'{OUT}/toolong/{os.path.dirname(too_long)}')
    write(f'{OUT}/toolong/{too_long}', b'x')
    run('tar', '--format=gnu', '-cf', f'{d}/toolong.tar', too_long, cwd=f'{OUT}/toolong')
    cases.append(('tar', 5, 'tar/toolong.tar', 'fail:1266'))
    # An empty archive: nothing listed.
    write(f'{d}/empty.tar', bytes(10240))
    cases.append(('tar', 5, 'tar/empty.tar', 'fail:502'))
    # Octal junk in the second header's size: the first entry was listed.
    data = bytearray(open(f'{d}/ustar.tar', 'rb').read())
    second = 512 + (len(open(f'{src}/a.txt', 'rb').read()) + 511) // 512 * 512
    data[second + 124:second + 136] = b'0000000x123\0'
    write(f'{d}/junk.tar', bytes(data))
    cases.append(('tar', 5, 'tar/junk.tar', 'text:Error al leer la cabecera despu\u00e9s de procesar 1 entradas'))
    for name in os.listdir(f'{CORPUS}/tar'):
        path = f'{CORPUS}/tar/{name}'
        if subprocess.run(['tar', 'tf', path], env=ENV, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            continue
        rows = tar_rows(path)
        if rows:
            shutil.copy(path, f'{d}/corpus-{name}')
            save_rows(f'{d}/corpus-{name}', rows)
            cases.append(('tar', 5, f'tar/corpus-{name}', 'ok'))


# ---- gzip, compress, SZDD: the one row's name is the name the native expander writes.
def expanded_name(archive, *command):
    tmp = os.path.join(OUT, 'expand-tmp')
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    shutil.copy(archive, tmp)
    run(*command, os.path.basename(archive), cwd=tmp)
    made = [n for n in os.listdir(tmp) if n != os.path.basename(archive)]
    shutil.rmtree(tmp)
    return made[0]


def make_single(src):
    d = os.path.join(OUT, 'single')
    os.makedirs(d)
    for flag, name in (('-N', 'stored-name'), ('-n', 'no-name')):
        shutil.copy(f'{src}/a.txt', f'{d}/{name}.txt')
        run('gzip', flag, f'{name}.txt', cwd=d)
    # -N keeps the file's own name in the header; rename the archive so the name must come from it.
    os.rename(f'{d}/stored-name.txt.gz', f'{d}/renamed.gz')
    for archive in ('renamed.gz', 'no-name.txt.gz'):
        size = os.path.getsize(f'{d}/{archive}')
        save_rows(f'{d}/{archive}', [(expanded_name(f'{d}/{archive}', 'gzip', '-dN'), -1, size, '-', '-', '-')])
        cases.append(('gzip', 6, f'single/{archive}', 'ok'))
    shutil.copy(f'{src}/b.bin', f'{d}/b.bin')
    run('compress', 'b.bin', cwd=d)
    save_rows(f'{d}/b.bin.Z', [(expanded_name(f'{d}/b.bin.Z', 'uncompress'), -1,
                                os.path.getsize(f'{d}/b.bin.Z'), '-', '-', '-')])
    cases.append(('gzip', 6, 'single/b.bin.Z', 'ok'))
    run('tar', '-czf', f'{d}/t.tgz', 'a.txt', cwd=src)
    save_rows(f'{d}/t.tgz', [('t.tar', -1, os.path.getsize(f'{d}/t.tgz'), '-', '-', '-')])
    cases.append(('gzip', 6, 'single/t.tgz', 'ok'))
    # SZDD: mscompress appends '_' and leaves byte 9 (the replaced character) 0, so the name is
    # asked for; the proposal is the name as it stands. The same file renamed to the 8.3 form with
    # byte 9 set names itself. msexpand's output gives the original size.
    shutil.copy(f'{src}/b.bin', f'{d}/data.bin')
    run('mscompress', 'data.bin', cwd=d)
    os.remove(f'{d}/data.bin')
    run('msexpand', 'data.bin_', cwd=d)
    size = os.path.getsize(f'{d}/data.bin')
    os.remove(f'{d}/data.bin')
    packed = os.path.getsize(f'{d}/data.bin_')
    save_rows(f'{d}/data.bin_', [('ask:data.bin_', size, packed, '-', '-', '-')])
    cases.append(('ms', 7, 'single/data.bin_', 'ok'))
    data = bytearray(open(f'{d}/data.bin_', 'rb').read())
    data[9] = ord('n')
    write(f'{d}/data.bi_', bytes(data))
    save_rows(f'{d}/data.bi_', [('data.bin', size, packed, '-', '-', '-')])
    cases.append(('ms', 7, 'single/data.bi_', 'ok'))


# ---- LZH: stored (-lh0-) archives of header levels 0, 1 and 2, as LHA writes them.
def lzh_level0(name, data, dos):
    base = struct.pack('<5sIIIBB', b'-lh0-', len(data), len(data), dos, 0x20, 0)
    body = base + bytes([len(name)]) + name + struct.pack('<H', crc16(data))
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def lzh_level1(name, folder, data, dos):
    ext = b''
    if folder:
        ext_data = b'\x02' + folder.replace(b'/', b'\xff')
        ext = struct.pack('<H', 0) + b''   # placeholder, built below
        ext = ext_data + struct.pack('<H', 0)
    first = len(ext) if ext else 0
    base = struct.pack('<5sIIIBB', b'-lh0-', len(data) + len(ext), len(data), dos, 0x20, 1)
    body = base + bytes([len(name)]) + name + struct.pack('<H', crc16(data)) + b'M' + struct.pack('<H', first)
    return bytes([len(body), sum(body) & 0xFF]) + body + ext + data


def lzh_level2(name, folder, data, when):
    exts = [b'\x01' + name]
    if folder:
        exts.append(b'\x02' + folder.replace(b'/', b'\xff'))
    exts.insert(0, b'\x00' + b'\0\0')   # common header: its CRC (left 0)
    chain = b''
    sizes = [len(e) + 2 for e in exts] + [0]
    for i, e in enumerate(exts):
        chain += e + struct.pack('<H', sizes[i + 1])
    length = 26 + len(chain)
    head = struct.pack('<H5sIIIBBHBH', length, b'-lh0-', len(data), len(data), when, 0x20, 2, crc16(data),
                       ord('U'), sizes[0])
    header = bytearray(head + chain)
    header[27:29] = struct.pack('<H', crc16(bytes(header)))   # the common header's CRC of the whole header
    return bytes(header) + data


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def dos_stamp(y, mo, d, h, mi, s):
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s // 2)


def lhasa_rows(archive):
    """lhasa v: sizes, CRC and name (times are checked against the generator's values)."""
    rows = []
    lines = run('lhasa', 'v', archive).splitlines()
    for line in lines[2:]:
        if line.startswith('---'):
            break
        f = line.split()
        # "[generic] packed size ratio method crc Mon dd yyyy name" (permission column first)
        i = 1 if f[0].startswith('[') else 3
        rows.append([f[-1], f[i + 1], f[i], f[i + 4]])
    return rows


def make_lzh():
    d = os.path.join(OUT, 'lzh')
    os.makedirs(d)
    one, two = b'first file\r\n', b'second' * 50
    dos = dos_stamp(2021, 7, 15, 12, 20, 30)
    archives = {
        'level0.lzh': lzh_level0(b'one.txt', one, dos) + lzh_level0(b'dir\\two.bin', two, dos) + b'\0',
        'level1.lzh': lzh_level1(b'one.txt', b'', one, dos) + lzh_level1(b'two.bin', b'dir/', two, dos) + b'\0',
        'level2.lzh': lzh_level2(b'one.txt', b'', one, SUMMER) + lzh_level2(b'two.bin', b'dir/', two, SUMMER) + b'\0',
    }
    for name, data in archives.items():
        write(f'{d}/{name}', data)
        when = f'unix:{SUMMER}' if name == 'level2.lzh' else 'dos:2021-07-15 12:20:30'
        rows = [(r[0], r[1], r[2], when, r[3], '-') for r in lhasa_rows(f'{d}/{name}')]
        if len(rows) != 2:
            raise SystemExit(f'lhasa does not read the generated {name}: {rows}')
        save_rows(f'{d}/{name}', rows)
        cases.append(('lzh', 2, f'lzh/{name}', 'ok'))
    # An archive cut inside its second header keeps the first row.
    first = len(lzh_level1(b'one.txt', b'', one, dos))
    write(f'{d}/truncated.lzh', archives['level1.lzh'][:first + 10])
    save_rows(f'{d}/truncated.lzh', [(r[0], r[1], r[2], r[3], r[4], r[5])
                                      for r in [open(f'{d}/level1.lzh.rows').readline().rstrip('\n').split('\t')]])
    cases.append(('lzh', 2, 'lzh/truncated.lzh', 'ok'))


def lhasa_named_rows(archive):
    """lhasa v: packed, size, ratio, method, CRC, a stamp of three words, then the name (symbolic
    links shown as "name -> target")."""
    rows = []
    for line in run('lhasa', 'v', archive).splitlines()[2:]:
        if line.startswith('---'):
            break
        m = re.search(r'(\d+)\s+(\d+)\s+\S+\s+(-l..-)\s+([0-9a-f]{4})\s+\S+\s+\S+\s+\S+ (.*)$', line)
        rows.append((m.group(5).split(' -> ')[0], m.group(2), m.group(1), '-', m.group(4), '-'))
    return rows


def make_lzh_corpus():
    d = os.path.join(OUT, 'lzh')
    for name in sorted(os.listdir(f'{CORPUS}/lzh')):
        if 'filename_' in name:
            continue   # names lhasa cannot show in this locale
        shutil.copy(f'{CORPUS}/lzh/{name}', f'{d}/corpus-{name}')
        if 'header3' in name:
            cases.append(('lzh', 2, f'lzh/corpus-{name}', 'fail:410'))   # level 3: no header for the reader
            continue
        save_rows(f'{d}/corpus-{name}', lhasa_named_rows(f'{d}/corpus-{name}'))
        cases.append(('lzh', 2, f'lzh/corpus-{name}', 'ok'))


def make_types(src):
    d = os.path.join(OUT, 'types')
    os.makedirs(d)
    copies = {'renamed-arj.dat': 'arj/plain.arj', 'renamed-lzh.dat': 'lzh/level1.lzh', 'plain.tgz': 'single/t.tgz',
              'b.bin.Z': 'single/b.bin.Z', 'no-name.gz': 'single/no-name.txt.gz', 'szdd.dat': 'single/data.bin_',
              'archive.arc': 'arc/made.arc', 'archive.tar': 'tar/gnu.tar'}
    for name, source in copies.items():
        shutil.copy(f'{OUT}/{source}', f'{d}/{name}')
    run('zip', '-q', f'{d}/a.zip', 'a.txt', cwd=src)
    with open(f'{d}/stub-then-zip.bin', 'wb') as f:
        f.write(b'MZ' + bytes(4094) + open(f'{d}/a.zip', 'rb').read())
    run('mkfs.fat', '-C', f'{d}/floppy.img', '1440')
    write(f'{d}/plain.txt', b'just some text\r\nwith lines\r\n' * 20)
    write(f'{d}/short.txt', b'hi')
    uu = run('uuencode', 'b.bin', 'b.bin', cwd=src)   # full lines start with 'M'
    write(f'{d}/mail.txt', b'From: x\r\nSubject: b.bin\r\n\r\n' + uu.encode('latin-1'))
    write(f'{d}/uu-first-line.txt', uu.encode('latin-1'))   # "begin" on the very first line only
    write(f'{d}/mime.txt', b'From: x\r\nContent-Type: text/plain\r\n\r\nbody\r\n')
    # (file, type by content, type by name: the extension first, else the content)
    expected = [('renamed-arj.dat', 3, 3), ('renamed-lzh.dat', 2, 2), ('plain.tgz', 6, 6), ('b.bin.Z', 6, 6),
                ('no-name.gz', 6, 6), ('szdd.dat', 7, 7), ('a.zip', 1, 1), ('stub-then-zip.bin', 1, 1),
                ('floppy.img', 0, 0), ('plain.txt', 0, 0), ('short.txt', 0, 0), ('mail.txt', 8, 8),
                ('uu-first-line.txt', 0, 0),
                ('mime.txt', 8, 8), ('archive.arc', 0, 4), ('archive.tar', 0, 5)]
    for name, t, by_name in expected:
        types.append((f'types/{name}', t, by_name))
    for name in sorted(os.listdir(f'{CORPUS}/kwaj')):
        t = 7 if open(f'{CORPUS}/kwaj/{name}', 'rb').read(14)[:4] == b'KWAJ' else 0
        types.append((f'corpus:kwaj/{name}', t, t))


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    src = make_tree()
    make_arj(src)
    make_arc(src)
    make_tar(src)
    make_single(src)
    make_lzh()
    make_lzh_corpus()
    make_types(src)
    with open(f'{OUT}/cases.tsv', 'w', encoding='latin-1') as f:
        for c in cases:
            f.write('\t'.join(str(x) for x in c) + '\n')
    with open(f'{OUT}/types.tsv', 'w') as f:
        for t in types:
            f.write('\t'.join(str(x) for x in t) + '\n')


main()
