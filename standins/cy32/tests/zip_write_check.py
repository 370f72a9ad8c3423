#!/usr/bin/python3
"""Archives written by cy32.dll's "zip" entry, checked with Debian's tools (Linux side).

Usage: zip_write_check.py <wine-run> <cy32_harness.exe> <cy32.dll> <work folder> [<k>/<n>]

With <k>/<n> only every n-th case from the k-th on runs (1-based), so n processes share the
cases; each case works in a folder of its own under the work folder.

Each case builds its source files here (times fixed with touch -d), drives the library under
Wine through "cy32_harness.exe zip", and judges the result with unzip -t, zip -T,
python3 -m zipfile -t, zipinfo, unzip -P and diff -r of what unzip extracts against the
source tree. Failures name the case; the exit code is the number of failed cases.
"""
import hashlib
import os
import shutil
import stat
import struct
import subprocess
import sys
import zipfile

WINE_RUN, HARNESS, DLL, WORK = sys.argv[1:5]
PART, PARTS = (int(x) for x in sys.argv[5].split('/')) if len(sys.argv) > 5 else (1, 1)
WORK = os.path.abspath(WORK)
ENV = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8', TZ='Europe/Madrid')
failures = []


class CaseFailed(Exception):
    pass


def win(path):
    return 'Z:' + path.replace('/', '\\')


def run(cmd, env=None, ok_codes=(0,)):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env or ENV)
    out = p.stdout.decode('utf-8', 'replace')
    if ok_codes is not None and p.returncode not in ok_codes:
        raise CaseFailed('%s exited %d:\n%s' % (' '.join(cmd), p.returncode, out))
    return p.returncode, out


def cyzip(archive, *args, extra_env=None):
    """Runs the zip entry; returns (result code, harness output)."""
    env = dict(ENV, **(extra_env or {}))
    _, out = run([WINE_RUN, HARNESS, win(DLL), 'zip', win(archive)] + list(args), env=env, ok_codes=None)
    codes = [line.split('\t')[1] for line in out.splitlines() if line.startswith('result\t')]
    if not codes:
        raise CaseFailed('harness gave no result:\n' + out)
    return int(codes[-1]), out


def expect_result(archive, expected, *args, **kw):
    rc, out = cyzip(archive, *args, **kw)
    if rc != expected:
        raise CaseFailed('zip entry returned %d, expected %d:\n%s' % (rc, expected, out))
    return out


def write(path, data, when=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    if when:
        run(['touch', '-d', when, path])


def make_tree(root):
    """A small tree: text, an incompressible file, an empty file, an empty folder, depth."""
    write(root + '/a.txt', 'hello\n' * 50, '2021-03-04 05:06:08')
    write(root + '/zero.txt', b'', '2020-01-01 00:00:00')
    write(root + '/sub/n.txt', ''.join('%d\n' % i for i in range(20000)), '2019-07-08 09:10:12')
    noise = b''.join(hashlib.sha256(b'%d' % i).digest() for i in range(70000 // 32))
    write(root + '/sub/deep/r.bin', noise, '2022-12-31 23:59:58')
    os.makedirs(root + '/empty', exist_ok=True)


def oracles(archive, password=None):
    """unzip -t, zip -T and python3's zipfile must all accept the archive."""
    if password:
        run(['unzip', '-t', '-P', password, archive])
        return
    run(['unzip', '-t', archive])
    run(['zip', '-T', archive])
    _, out = run(['python3', '-m', 'zipfile', '-t', archive])
    if 'Done testing' not in out and out.strip():
        raise CaseFailed('python3 zipfile -t: ' + out)


def extract_equals(archive, source, password=None, case_dir=None):
    dest = os.path.join(case_dir or os.path.dirname(archive), 'unzipped')
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    cmd = ['unzip', '-q'] + (['-P', password] if password else []) + [archive, '-d', dest]
    run(cmd)
    code, out = run(['diff', '-r', source, dest], ok_codes=None)
    if code != 0:
        raise CaseFailed('extracted tree differs from the source:\n' + out)


def names(archive):
    return sorted(zipfile.ZipFile(archive).namelist())


def expect_names(archive, expected):
    got = names(archive)
    if got != sorted(expected):
        raise CaseFailed('entries %r, expected %r' % (got, sorted(expected)))


def temp_leftovers(*folders):
    return [os.path.join(d, f) for d in folders for f in os.listdir(d) if f.endswith('.tmp')]


def fresh(case):
    d = os.path.join(WORK, case)
    if os.path.exists(d):
        for root, dirs, _ in os.walk(d):
            for x in dirs:
                os.chmod(os.path.join(root, x), 0o755)
        os.chmod(d, 0o755)
        shutil.rmtree(d)
    os.makedirs(d)
    return d


TREE_NAMES = ['a.txt', 'zero.txt', 'empty/', 'sub/', 'sub/n.txt', 'sub/deep/', 'sub/deep/r.bin']

# ---- cases ---------------------------------------------------------------------------------

def case_methods():
    """Every method and level of the program's table makes a valid archive equal to the tree."""
    table = [
        ('default', ['--level', '6'], {8}),
        ('fastest', ['--level', '1'], {8}),
        ('level3', ['--level', '3'], {8}),
        ('level5', ['--level', '5'], {8}),
        ('best', ['--level', '9'], {8}),
        ('store', ['--store'], {0}),
    ]
    for label, options, methods in table:
        d = fresh('methods/' + label)
        make_tree(d + '/src')
        archive = d + '/out.zip'
        expect_result(archive, 0, '--recurse', *options, win(d + '/src') + '\\*.*')
        try:
            oracles(archive)
            extract_equals(archive, d + '/src')
            expect_names(archive, TREE_NAMES)
            # Data that does not shrink (the noise file) is stored whatever the level.
            for info in zipfile.ZipFile(archive).infolist():
                if info.file_size == 0:
                    continue
                want = 0 if info.filename.endswith('.bin') else min(methods)
                if info.compress_type != want:
                    raise CaseFailed('%s has method %d, expected %d' % (info.filename, info.compress_type, want))
        except CaseFailed as e:
            raise CaseFailed('[%s] %s' % (label, e))


def case_stored_names():
    """Names relative to each named item's folder, or the full path without the drive."""
    d = fresh('names')
    make_tree(d + '/src')
    rel = d.lstrip('/')
    table = [
        ('folder pattern, recursive', ['--recurse', win(d + '/src') + '\\*.*'], TREE_NAMES),
        ('folder pattern, flat', [win(d + '/src') + '\\*.*'], ['a.txt', 'zero.txt']),
        ('txt pattern, recursive', ['--recurse', win(d + '/src') + '\\*.txt'], ['a.txt', 'zero.txt', 'sub/n.txt']),
        ('named folder', ['--recurse', win(d + '/src/sub')], ['sub/', 'sub/n.txt', 'sub/deep/', 'sub/deep/r.bin']),
        ('named folder, trailing separator', ['--recurse', win(d + '/src/sub') + '\\'],
         ['sub/', 'sub/n.txt', 'sub/deep/', 'sub/deep/r.bin']),
        ('quoted file', ['"' + win(d + '/src/sub/n.txt') + '"'], ['n.txt']),
        ('full paths', ['--paths', win(d + '/src/sub/n.txt'), win(d + '/src/a.txt')],
         [rel + '/src/sub/n.txt', rel + '/src/a.txt']),
        ('one name missing', [win(d + '/src/a.txt'), win(d + '/src/nope.txt')], ['a.txt']),
    ]
    for i, (label, args, expected) in enumerate(table):
        archive = '%s/out%d.zip' % (d, i)
        try:
            code = 1 if label == 'one name missing' else 0
            out = expect_result(archive, code, *args)
            if code and 'zip.warning: 0' not in out:
                raise CaseFailed('the missing name was not reported through the warning callback:\n' + out)
            oracles(archive)
            expect_names(archive, expected)
        except CaseFailed as e:
            raise CaseFailed('[%s] %s' % (label, e))


def case_oem_name():
    """Names go in the OEM code page; UTF-8 (flag bit 11) only for a character OEM lacks."""
    table = [
        # file name on disk, UTF-8 flag expected, stored bytes expected
        ('caf\u00e9.txt', False, b'caf\x82.txt'),
        ('\u20acuro.txt', True, '\u20acuro.txt'.encode('utf-8')),
        ('plain.txt', False, b'plain.txt'),
    ]
    for name, utf8, raw in table:
        d = fresh('oem/' + raw.hex())
        write(d + '/src/' + name, 'x\n')
        archive = d + '/out.zip'
        try:
            expect_result(archive, 0, win(d + '/src') + '\\*.*')
            oracles(archive)
            info = zipfile.ZipFile(archive).infolist()[0]
            if bool(info.flag_bits & 0x800) != utf8:
                raise CaseFailed('UTF-8 flag %s' % bool(info.flag_bits & 0x800))
            got = info.filename.encode('utf-8' if utf8 else 'cp437')
            if got != raw:
                raise CaseFailed('stored name bytes %r, expected %r' % (got, raw))
        except CaseFailed as e:
            raise CaseFailed('[%s] %s' % (name, e))


def case_replace_keeps_rest():
    """Adding into an archive made by zip replaces one entry, keeps the others and the comment."""
    d = fresh('replace')
    make_tree(d + '/src')
    archive = d + '/out.zip'
    run(['sh', '-c', 'cd "%s/src" && zip -qr ../out.zip . && echo "old comment" | zip -qz ../out.zip' % d])
    write(d + '/src/a.txt', 'changed contents\n', '2023-05-06 07:08:10')
    expect_result(archive, 0, win(d + '/src/a.txt'))
    oracles(archive)
    extract_equals(archive, d + '/src')
    if zipfile.ZipFile(archive).comment != b'old comment':
        raise CaseFailed('comment lost: %r' % zipfile.ZipFile(archive).comment)


def case_update_freshen():
    """Update adds new and newer files; freshen only newer files already in the archive."""
    table = [
        # action, expected contents of each name afterwards (None: not in the archive)
        ('update', {'newer.txt': 'new', 'older.txt': 'archived', 'same.txt': 'archived', 'fresh.txt': 'fresh'}),
        ('freshen', {'newer.txt': 'new', 'older.txt': 'archived', 'same.txt': 'archived', 'fresh.txt': None}),
        ('add', {'newer.txt': 'new', 'older.txt': 'old', 'same.txt': 'same', 'fresh.txt': 'fresh'}),
    ]
    for action, expected in table:
        d = fresh('times/' + action)
        src = d + '/src'
        for n in ('newer', 'older', 'same'):
            write('%s/%s.txt' % (src, n), 'archived', '2020-06-01 12:00:00')
        run(['sh', '-c', 'cd "%s" && zip -q ../out.zip newer.txt older.txt same.txt' % src])
        write(src + '/newer.txt', 'new', '2021-06-01 12:00:00')
        write(src + '/older.txt', 'old', '2019-06-01 12:00:00')
        write(src + '/same.txt', 'same', '2020-06-01 12:00:00')
        write(src + '/fresh.txt', 'fresh', '2018-01-01 00:00:00')
        archive = d + '/out.zip'
        try:
            expect_result(archive, 0, '--action', action, win(src) + '\\*.*')
            oracles(archive)
            z = zipfile.ZipFile(archive)
            for name, want in expected.items():
                got = z.read(name).decode() if name in z.namelist() else None
                if got != want:
                    raise CaseFailed('%s holds %r, expected %r' % (name, got, want))
        except CaseFailed as e:
            raise CaseFailed('[%s] %s' % (action, e))


def case_delete():
    """Delete by names and patterns leaves exactly the rest; nothing matched changes nothing."""
    table = [
        ('pattern', ['*.txt'], ['empty/', 'sub/', 'sub/deep/', 'sub/deep/r.bin'], 0),
        ('folder', ['sub'], ['a.txt', 'zero.txt', 'empty/'], 0),
        ('quoted name', ['"sub/n.txt"'], ['a.txt', 'zero.txt', 'empty/', 'sub/', 'sub/deep/', 'sub/deep/r.bin'], 0),
        ('partly unmatched', ['a.txt', 'missing.doc'],
         ['zero.txt', 'empty/', 'sub/', 'sub/n.txt', 'sub/deep/', 'sub/deep/r.bin'], 1),
        ('nothing matched', ['nothing*'], TREE_NAMES, 11),
    ]
    for label, patterns, left, code in table:
        d = fresh('delete/' + label.replace(' ', '_'))
        make_tree(d + '/src')
        run(['sh', '-c', 'cd "%s/src" && zip -qr ../out.zip a.txt zero.txt empty sub' % d])
        archive = d + '/out.zip'
        before = open(archive, 'rb').read()
        try:
            expect_result(archive, code, '--action', 'delete', *patterns)
            oracles(archive)
            expect_names(archive, left)
            if code == 11 and open(archive, 'rb').read() != before:
                raise CaseFailed('archive changed although nothing matched')
        except CaseFailed as e:
            raise CaseFailed('[%s] %s' % (label, e))


def case_comment():
    """The comment mode rewrites only the comment; an empty one removes it."""
    d = fresh('comment')
    make_tree(d + '/src')
    archive = d + '/out.zip'
    run(['sh', '-c', 'cd "%s/src" && zip -qr ../out.zip .' % d])
    for text in ['Primera línea\r\nsegunda'.encode('cp1252').decode('latin-1'), '']:
        expect_result(archive, 0, '--comment', text)
        oracles(archive)
        extract_equals(archive, d + '/src')
        got = zipfile.ZipFile(archive).comment
        if got != text.encode('latin-1'):
            raise CaseFailed('comment %r, expected %r' % (got, text))
    _, out = run(['zipinfo', '-z', archive])
    if 'Primera' in out:
        raise CaseFailed('emptied comment still shown by zipinfo -z')


def case_encryption():
    """Traditional encryption: unzip -P opens it; a wrong password fails."""
    d = fresh('crypt')
    make_tree(d + '/src')
    archive = d + '/out.zip'
    expect_result(archive, 0, '--recurse', '--password', 's3cret', win(d + '/src') + '\\*.*')
    oracles(archive, password='s3cret')
    extract_equals(archive, d + '/src', password='s3cret')
    code, _ = run(['unzip', '-t', '-P', 'wrong', archive], ok_codes=None)
    if code == 0:
        raise CaseFailed('a wrong password was accepted')
    if not all(i.flag_bits & 1 for i in zipfile.ZipFile(archive).infolist() if not i.is_dir()):
        raise CaseFailed('a file entry is not marked encrypted')


def case_move():
    """Move deletes the sources, and only once the archive holds them."""
    d = fresh('move')
    make_tree(d + '/src')
    make_tree(d + '/copy')
    archive = d + '/out.zip'
    expect_result(archive, 0, '--move', '--recurse', win(d + '/src') + '\\*.*')
    oracles(archive)
    extract_equals(archive, d + '/copy')
    left = [os.path.join(r, f) for r, _, fs in os.walk(d + '/src') for f in fs]
    if left:
        raise CaseFailed('files left after the move: %r' % left)
    # A failed move keeps its sources.
    make_tree(d + '/src2')
    expect_result(archive, 50, '--move', '--recurse', win(d + '/src2') + '\\*.*',
                  extra_env={'CY32_FAULT_WRITE_LIMIT': '1000'})
    if not os.path.exists(d + '/src2/sub/n.txt'):
        raise CaseFailed('a failed move deleted its sources')


def case_atomic_replace():
    """A failure or a stop mid-write leaves the old archive byte-identical and no temporary."""
    table = [
        ('disk full', [], {'CY32_FAULT_WRITE_LIMIT': '5000'}, 50, False),
        ('stop', ['--stop-poll', '3'], {}, 80, False),
    ]
    if os.geteuid() != 0:  # root writes into a read-only folder anyway
        table.append(('read-only folder', [], {}, 50, True))
    table += [
        ('unreadable name', ['Z:\\no\\such\\file.txt'], {}, 11, False),
    ]
    for label, options, env, code, lock in table:
        d = fresh('atomic/' + label.replace(' ', '_'))
        make_tree(d + '/src')
        os.makedirs(d + '/arc')
        archive = d + '/arc/out.zip'
        run(['sh', '-c', 'cd "%s/src" && zip -qr "%s" a.txt' % (d, archive)])
        before = open(archive, 'rb').read()
        if lock:
            os.chmod(d + '/arc', stat.S_IRUSR | stat.S_IXUSR)
        try:
            names_arg = options if label == 'unreadable name' else options + ['--recurse', win(d + '/src') + '\\*.*']
            expect_result(archive, code, *names_arg, extra_env=env)
            if open(archive, 'rb').read() != before:
                raise CaseFailed('the old archive changed')
            left = temp_leftovers(d + '/arc')
            if left:
                raise CaseFailed('temporary files left: %r' % left)
        except CaseFailed as e:
            raise CaseFailed('[%s] %s' % (label, e))
        finally:
            os.chmod(d + '/arc', 0o755)


def case_temp_folder():
    """With a temp folder given, the archive is written there first and still ends in place."""
    d = fresh('tempdir')
    make_tree(d + '/src')
    os.makedirs(d + '/tmp')
    archive = d + '/out.zip'
    out = expect_result(archive, 0, '--recurse', '--temp', win(d + '/tmp'), win(d + '/src') + '\\*.*')
    oracles(archive)
    extract_equals(archive, d + '/src')
    if temp_leftovers(d, d + '/tmp'):
        raise CaseFailed('temporary files left')
    total = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(d + '/src') for f in fs)
    if 'zip.progress_start: %d' % total not in out:
        raise CaseFailed('progress start does not carry the byte total:\n' + out)


def case_attribute_filters():
    """Hidden files (Wine shows dot files as hidden) go in only when asked for; the
    archive-attribute filter keeps files that carry the bit (Wine reports it on every file)."""
    table = [
        ('plain', ['--recurse'], ['a.txt', 'zero.txt', 'sub/', 'sub/n.txt']),
        ('hidden too', ['--recurse', '--hidden'], ['a.txt', 'zero.txt', '.secret.txt', 'sub/', 'sub/n.txt']),
        ('archive bit only', ['--recurse', '--archive-only'], ['a.txt', 'zero.txt', 'sub/', 'sub/n.txt']),
    ]
    for label, options, expected in table:
        d = fresh('attrs/' + label.replace(' ', '_'))
        write(d + '/src/a.txt', 'a')
        write(d + '/src/zero.txt', '')
        write(d + '/src/.secret.txt', 'hidden')
        write(d + '/src/sub/n.txt', 'n')
        archive = d + '/out.zip'
        try:
            expect_result(archive, 0, *options, win(d + '/src') + '\\*.*')
            oracles(archive)
            expect_names(archive, expected)
        except CaseFailed as e:
            raise CaseFailed('[%s] %s' % (label, e))


def case_many_files():
    """Hundreds of files, deflated ahead on worker threads, each land under their own name:
    mixed text, incompressible and empty files over several folders."""
    d = fresh('many')
    for i in range(400):
        if i % 7 == 0:
            data = b''
        elif i % 5 == 0:
            data = b''.join(hashlib.sha256(b'many%d-%d' % (i, k)).digest() for k in range(40 + i))
        else:
            data = ('file %d\n' % i * (1 + i * 13)).encode()
        write(d + '/src/f%d/n%03d.txt' % (i % 9, i), data, '2021-06-07 08:09:10')
    archive = d + '/out.zip'
    expect_result(archive, 0, '--recurse', win(d + '/src') + '\\*.*')
    oracles(archive)
    extract_equals(archive, d + '/src', case_dir=d)



def case_large_files():
    """Files large enough that only a few fit in the memory the worker threads may fill ahead
    (they wait for the writer to take some), in between small ones: all land whole."""
    import random
    d = fresh('large')
    r = random.Random(71)
    for i in range(9):
        if i % 3 == 1:
            data = ('small %d\n' % i).encode() * 50
        else:
            data = r.randbytes(15 << 20 if i % 2 else 14 << 20)
        write(d + '/src/l%d.bin' % i, data, '2021-06-07 08:09:10')
    archive = d + '/out.zip'
    expect_result(archive, 0, '--recurse', win(d + '/src') + '\\*.*')
    extract_equals(archive, d + '/src', case_dir=d)
    shutil.rmtree(d)  # a quarter of a gigabyte; kept only when the case fails


# ---- spanned writing -------------------------------------------------------------------------
# CY32_SPAN_VOLUME_SIZE makes the library span as if the archive went to disks of that size.
SPAN = {'CY32_SPAN_VOLUME_SIZE': '65536'}


def harness(command, *args):
    """Runs a read command of the harness (list, test, extract); returns (result, output)."""
    _, out = run([WINE_RUN, HARNESS, win(DLL), command] + list(args), ok_codes=None)
    codes = [line.split('\t')[1] for line in out.splitlines() if line.startswith('result\t')]
    return (int(codes[-1]) if codes else None), out


def parts_of(folder, stem='out'):
    return sorted(f for f in os.listdir(folder) if f.startswith(stem + '.z') and f[len(stem) + 2:].isdigit())


def span_tree(root):
    """Files smaller than one part, so that no entry spans more than two parts (Debian's
    zip -s 0 copies such entries short, its own split archives included)."""
    for i in range(5):
        noise = b''.join(hashlib.sha256(b'%d-%d' % (i, k)).digest() for k in range(40000 // 32))
        write(root + '/r%d.bin' % i, noise, '2022-02-03 04:05:06')
    write(root + '/text.txt', ''.join('line %d of the text\n' % i for i in range(20000)), '2021-01-02 03:04:06')
    write(root + '/sub/small.txt', 'small\n', '2020-05-06 07:08:10')


def own_reader_equals(archive, source, case_dir):
    """The library's own list, test and extract of the set (by its last part)."""
    code, out = harness('test', win(archive))
    if code != 0:
        raise CaseFailed('own test of the set returned %r:\n%s' % (code, out))
    dest = case_dir + '/own'
    os.makedirs(dest, exist_ok=True)
    code, out = harness('extract', win(archive), win(dest))
    if code != 0:
        raise CaseFailed('own extract of the set returned %r:\n%s' % (code, out))
    code, out = run(['diff', '-r', source, dest], ok_codes=None)
    if code != 0:
        raise CaseFailed('own extraction differs from the source:\n' + out)


def check_headers_whole(folder, stem, last_disk):
    """Every local header of the set lies whole inside the part that its central record
    names, and every central record inside one part (headers are never cut)."""
    part = lambda disk: os.path.join(folder, stem + ('.zip' if disk == last_disk else '.z%02d' % (disk + 1)))
    data = {disk: open(part(disk), 'rb').read() for disk in range(last_disk + 1)}
    last = data[last_disk]
    e = last.rfind(b'PK\x05\x06')
    this_disk, cd_disk, on_this, total, cd_size, cd_offset = struct.unpack('<HHHHII', last[e + 4:e + 20])
    if this_disk != last_disk:
        raise CaseFailed('end record names disk %d, the set has %d parts' % (this_disk, last_disk + 1))
    disk, at, seen_here = cd_disk, cd_offset, 0
    for _ in range(total):
        if at >= len(data[disk]):
            disk, at = disk + 1, 0
        rec = data[disk]
        if rec[at:at + 4] != b'PK\x01\x02':
            raise CaseFailed('no central record at disk %d offset %d' % (disk, at))
        n, m, k, start = struct.unpack('<HHHH', rec[at + 28:at + 36])
        offset, = struct.unpack('<I', rec[at + 42:at + 46])
        end = at + 46 + n + m + k
        if end > len(rec):
            raise CaseFailed('a central record is cut at the end of part %d' % (disk + 1))
        seen_here += disk == last_disk
        local = data[start]
        ln, lm = struct.unpack('<HH', local[offset + 26:offset + 30])
        if local[offset:offset + 4] != b'PK\x03\x04' or offset + 30 + ln + lm > len(local):
            raise CaseFailed('local header at part %d offset %d is not whole' % (start + 1, offset))
        at = end
    if seen_here != on_this:
        raise CaseFailed('end record counts %d records on the last part, there are %d' % (on_this, seen_here))


def case_spanned():
    """Adding to an existing archive with 64 KB disks: parts out.z01.. and out.zip, one
    next-disk call per new part, read back by our own reader and, joined by zip -s 0, by
    unzip."""
    d = fresh('span/parts')
    span_tree(d + '/src')
    archive = d + '/out.zip'
    # The old entry is copied into the set; the expected tree holds it beside the sources.
    write(d + '/old/old.txt', 'kept from the old archive\n' * 30, '2019-01-01 10:00:00')
    run(['sh', '-c', 'cd "%s/old" && zip -qX "%s" old.txt' % (d, archive)])
    shutil.copytree(d + '/src', d + '/expected')
    shutil.copy2(d + '/old/old.txt', d + '/expected/old.txt')
    out = expect_result(archive, 0, '--recurse', win(d + '/src') + '\\*.*', extra_env=SPAN)
    parts = parts_of(d)
    if len(parts) < 3:
        raise CaseFailed('expected at least 3 parts besides out.zip, got %r' % parts)
    if parts != ['out.z%02d' % (i + 1) for i in range(len(parts))]:
        raise CaseFailed('parts not numbered in order: %r' % parts)
    for p in parts:
        if os.path.getsize(os.path.join(d, p)) != 65536:
            raise CaseFailed('%s is not a full 64 KB part' % p)
    if open(d + '/out.z01', 'rb').read(4) != b'PK\x07\x08':
        raise CaseFailed('part 1 does not start with the split signature')
    asked = [line for line in out.splitlines() if line.startswith('call\tzip.next_disk:')]
    want = ['call\tzip.next_disk: %d %s' % (n, win(archive)) for n in range(2, len(parts) + 2)]
    if asked != want:
        raise CaseFailed('next-disk calls %r, expected %r' % (asked, want))
    if out.count('call\tzip.first_disk:') != 1:
        raise CaseFailed('first-disk callback not called once:\n' + out)
    if temp_leftovers(d):
        raise CaseFailed('temporary files left')
    check_headers_whole(d, 'out', len(parts))
    own_reader_equals(archive, d + '/expected', d)
    run(['zip', '-s', '0', archive, '--out', d + '/joined.zip'])
    oracles(d + '/joined.zip')
    extract_equals(d + '/joined.zip', d + '/expected', case_dir=d)


def case_spanned_big_entry():
    """An entry that runs over three parts (too big to stay whole) reads back with our own
    reader; it stays deflated even though it does not shrink."""
    d = fresh('span/big')
    noise = b''.join(hashlib.sha256(b'big%d' % k).digest() for k in range(150000 // 32))
    write(d + '/src/big.bin', noise, '2022-02-03 04:05:06')
    write(d + '/src/after.txt', 'after\n' * 100, '2022-02-03 04:05:06')
    archive = d + '/out.zip'
    expect_result(archive, 0, '--recurse', win(d + '/src') + '\\*.*', extra_env=SPAN)
    if parts_of(d) != ['out.z01', 'out.z02']:
        raise CaseFailed('parts %r' % parts_of(d))
    own_reader_equals(archive, d + '/src', d)


def case_spanned_header_at_boundary():
    """A stored first entry ends 20 bytes before the end of part 1: the next local header
    (35 bytes) goes whole to part 2, leaving part 1 short."""
    d = fresh('span/boundary')
    size = 65536 - 4 - (30 + 5) - 16 - 20  # split signature, header of a.bin, descriptor, gap
    noise = b''.join(hashlib.sha256(b'edge%d' % k).digest() for k in range(size // 32 + 1))[:size]
    write(d + '/src/a.bin', noise, '2022-02-03 04:05:06')
    write(d + '/src/b.txt', 'b\n' * 20000, '2022-02-03 04:05:06')
    archive = d + '/out.zip'
    expect_result(archive, 0, win(d + '/src/a.bin'), win(d + '/src/b.txt'), extra_env=SPAN)
    if parts_of(d) != ['out.z01'] or os.path.getsize(d + '/out.z01') != 65536 - 20:
        raise CaseFailed('parts %r, part 1 of %d bytes' % (parts_of(d), os.path.getsize(d + '/out.z01')))
    check_headers_whole(d, 'out', 1)
    own_reader_equals(archive, d + '/src', d)
    run(['zip', '-s', '0', archive, '--out', d + '/joined.zip'])
    extract_equals(d + '/joined.zip', d + '/src', case_dir=d)


def case_spanned_one_part():
    """A set that fits on one disk is a plain archive with the one-segment marker: Debian's
    tools read it, and it can be added to again."""
    d = fresh('span/one')
    write(d + '/src/a.txt', 'hello\n' * 50, '2021-03-04 05:06:08')
    archive = d + '/out.zip'
    out = expect_result(archive, 0, win(d + '/src/a.txt'), extra_env=SPAN)
    if parts_of(d) or 'zip.next_disk' in out:
        raise CaseFailed('one-part set made parts or asked for a disk')
    if open(archive, 'rb').read(4) != b'PK00':
        raise CaseFailed('no one-segment marker at the start')
    oracles(archive)
    write(d + '/src/b.txt', 'more\n', '2021-03-04 05:06:08')
    expect_result(archive, 0, win(d + '/src/b.txt'))
    oracles(archive)
    extract_equals(archive, d + '/src', case_dir=d)


def case_spanned_stop():
    """A cancel at the first or a later disk ends the run cleanly: no parts, no temporaries,
    the old archive byte-identical. Wiping (answer 3) deletes stale parts of the same name
    only."""
    table = [
        # label, options, expected result (a stop leaves only the stale part)
        ('cancel first disk', ['--first-disk', '2'], 80),
        ('cancel third disk', ['--next-disk', '1,2'], 80),
        ('cancel, other answer', ['--next-disk', '0'], 80),
        ('wipe at the first disk', ['--first-disk', '3'], 0),
    ]
    for label, options, code in table:
        d = fresh('span/stop/' + label.replace(' ', '_').replace(',', ''))
        span_tree(d + '/src')
        archive = d + '/out.zip'
        run(['sh', '-c', 'cd "%s/src" && zip -qX "%s" sub/small.txt' % (d, archive)])
        before = open(archive, 'rb').read()
        write(d + '/out.z09', 'stale part')
        write(d + '/other.z09', 'not ours')
        try:
            expect_result(archive, code, '--recurse', *options, win(d + '/src') + '\\*.*', extra_env=SPAN)
            parts = parts_of(d)
            if code != 0 and parts != ['out.z09']:
                raise CaseFailed('parts afterwards %r, expected only the stale one' % parts)
            if code == 0 and (not parts or parts != ['out.z%02d' % (i + 1) for i in range(len(parts))]):
                raise CaseFailed('parts afterwards %r: the stale one is still there' % parts)
            if not os.path.exists(d + '/other.z09'):
                raise CaseFailed('a file of another name was deleted')
            if temp_leftovers(d):
                raise CaseFailed('temporary files left: %r' % temp_leftovers(d))
            if code != 0 and open(archive, 'rb').read() != before:
                raise CaseFailed('the old archive changed')
            if code == 0:
                own_reader_equals(archive, d + '/src', d)  # small.txt was replaced from the source
        except CaseFailed as e:
            raise CaseFailed('[%s] %s' % (label, e))


CASES = [case_methods, case_stored_names, case_oem_name, case_replace_keeps_rest, case_update_freshen,
         case_delete, case_comment, case_encryption, case_move, case_atomic_replace, case_temp_folder,
         case_attribute_filters, case_many_files, case_large_files, case_spanned, case_spanned_header_at_boundary,
         case_spanned_big_entry, case_spanned_one_part, case_spanned_stop]


def main():
    os.makedirs(WORK, exist_ok=True)
    for case in CASES[PART - 1::PARTS]:
        try:
            case()
            print('ok   ' + case.__name__)
        except CaseFailed as e:
            failures.append(case.__name__)
            print('FAIL %s: %s' % (case.__name__, e))
        sys.stdout.flush()
    return len(failures)


if __name__ == '__main__':
    sys.exit(main())
