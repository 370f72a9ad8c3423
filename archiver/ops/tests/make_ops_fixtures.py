#!/usr/bin/python3
"""Archives and expected trees for the archive-operation tests (Linux side).

Usage: make_ops_fixtures.py <folder>

Makes, under <folder> (emptied first):
  src/                 a small tree with fixed contents and times
  zip/plain.zip        Debian's zip -r of src/; plain.tree/ what "unzip -d" extracts
  zip/secret.zip       zip -e (password "secret"); secret.tree/ from "unzip -P secret -d"
  zip/installer.zip    disk1/SETUP.EXE, install.exe and a root coffer32.exe (python3's zipfile);
                       selfextract.exe the same bytes under an .exe name
  zip/span/set.zip     zip -s 64k of 200,000 random bytes (set.z01 ... set.zip)
  zip/variants/        Debian zip's variants of src/ (store, best, encrypted with the password
                       typed at the question, no folder entries, a comment, streamed to stdout
                       with data descriptors, a UTF-8 name, SFX by "cat stub a.zip" with and
                       without "zip -A"); <name>.tree/ what unzip -d extracts, variants.rows.tsv what
                       Python's zipfile reads of each (name, sizes, CRC, date, flags), variants.comments.tsv
  zip/hostile.zip      names "../evil.txt", "/abs.txt", "ok.txt" (python3's zipfile)
  zip/many.zip         zip -r of 400 small files in 4 folders; many.tree/ what "unzip -d" extracts
  tar/plain.tar        GNU tar of src/; plain.tree/ from "tar -x"
  tar/hostile.tar      the same hostile names (python3's tarfile)
  gz/a.txt.gz          gzip -N of src/a.txt; a.txt.expected from "gunzip -c"
  gz/inner.tgz         tar czf of src/; its FNAME field is "..\\..\\victim.tar"
  gz/device.gz         a gzip whose stored name is "CON"
  gz/noname.gz         gzip -n of src/a.txt (no stored name: the name is asked for)
  ms/a.txt_            mscompress of src/a.txt; a.txt.expected from "msexpand"
  ms/named.tx_         the same with byte 9 = 't' (the name needs no question)
  arj/plain.arj        arj a of src/ (for the listing screenshot)
  cab/mszip.cab        gcab -c -z of src/'s four files; stored.cab without -z; <name>.tree/ from
                       "cabextract -d"

The caller pins TZ.
"""
import gzip
import io
import os
import random
import shutil
import subprocess
import sys
import tarfile
import zipfile

OUT = os.path.abspath(sys.argv[1])
ENV = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8')
WHEN = 1626344431   # 2021-07-15 10:20:31 UTC


def run(args, cwd=None):
    subprocess.run(args, cwd=cwd, env=ENV, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    os.utime(path, (WHEN, WHEN))


def make_source():
    src = os.path.join(OUT, 'src')
    write(os.path.join(src, 'a.txt'), b'alpha line\r\n' * 40)
    write(os.path.join(src, 'Read Me.txt'), b'read me\n')
    write(os.path.join(src, 'sub', 'b.bin'), bytes((i * 7) & 0xFF for i in range(70000)))
    write(os.path.join(src, 'sub', 'deep', 'c.txt'), b'deep\n' * 1000)
    for d in ('sub/deep', 'sub'):
        os.utime(os.path.join(src, d), (WHEN, WHEN))
    return src


def hostile_members():
    return [('../evil.txt', b'evil'), ('/abs.txt', b'abs'), ('ok.txt', b'fine')]


# A DOS program that prints a line and ends: the stub of a self-extractor.
DOS_STUB = (b'MZ' + bytes([0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xB8, 0, 0, 0, 0, 0, 0x40, 0, 0, 0])
            + bytes(0x40 - 28) + b'\x0e\x1f\xba\x0e\x00\xb4\x09\xcd\x21\xb8\x01\x4c\xcd\x21'
            + b'stub of a self-extractor\r\n$').ljust(512, b'\0')


def zip_with_typed_password(archive, password, cwd):
    """zip -e asks for the password twice on its terminal: answer through a pseudo-terminal.

    Each answer is typed only once the terminal's echo is off: zip switches it off after its
    prompt and flushes what was typed before."""
    import pty
    import select
    import termios
    import time
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execvpe('zip', ['zip', '-r', '-X', '-q', '-e', archive, '.'], ENV)
    seen = b''
    answered = 0
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if seen.count(b'password:') > answered and not termios.tcgetattr(fd)[3] & termios.ECHO:
            answered += 1
            os.write(fd, password.encode() + b'\n')
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 1024)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    if status != 0 or answered != 2:
        raise RuntimeError('zip -e: ' + seen.decode(errors='replace'))


def make_zip_variants(src, z):
    v = os.path.join(z, 'variants')
    os.makedirs(v)
    plain = ['zip', '-r', '-X', '-q']
    run(plain + ['-0', os.path.join(v, 'store.zip'), '.'], cwd=src)
    run(plain + ['-9', os.path.join(v, 'best.zip'), '.'], cwd=src)
    zip_with_typed_password(os.path.join(v, 'typed.zip'), 'tecleada', src)
    run(plain + ['-D', os.path.join(v, 'nodirs.zip'), '.'], cwd=src)
    subprocess.run(plain + ['-z', os.path.join(v, 'comment.zip'), '.'], cwd=src, env=ENV, check=True,
                   input=b'comentario del archivo\nsegunda linea\n.\n', stdout=subprocess.DEVNULL)
    # through a pipe, as "zip - ... | cat > f.zip": zip cannot seek back, so sizes and CRCs follow
    # each entry's data in a data descriptor (written to a file, zip would seek and fill them in)
    streamed = subprocess.run(['zip', '-q', '-X', '-', 'a.txt', 'sub/b.bin', 'sub/deep/c.txt'], cwd=src, env=ENV,
                              check=True, stdout=subprocess.PIPE).stdout
    write(os.path.join(v, 'stream.zip'), streamed)
    utf = os.path.join(OUT, 'utf8src')
    write(os.path.join(utf, 'ma\u00f1ana.txt'), b'unicode name\n')
    write(os.path.join(utf, 'plain.txt'), b'plain name\n')
    run(['zip', '-q', '-X', os.path.join(v, 'utf8.zip'), 'ma\u00f1ana.txt', 'plain.txt'], cwd=utf)
    shutil.rmtree(utf)
    with open(os.path.join(v, 'sfx.exe'), 'wb') as f:
        f.write(DOS_STUB + open(os.path.join(z, 'plain.zip'), 'rb').read())
    shutil.copy(os.path.join(v, 'sfx.exe'), os.path.join(v, 'sfxa.exe'))
    run(['zip', '-q', '-A', os.path.join(v, 'sfxa.exe')])

    rows, comments = [], []
    for name in sorted(os.listdir(v)):
        archive = os.path.join(v, name)
        tree = archive + '.tree'
        os.makedirs(tree)
        password = ['-P', 'tecleada'] if name == 'typed.zip' else []
        # unzip warns (status 1) about the stub bytes before an SFX not fixed by zip -A
        done = subprocess.run(['unzip', '-q'] + password + [archive, '-d', tree], env=ENV,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode not in (0, 1):
            raise RuntimeError('unzip ' + name)
        with zipfile.ZipFile(archive) as zf:
            comments.append('%s\t%s' % (name, zf.comment.hex()))
            for info in zf.infolist():
                # a name without the UTF-8 flag is the stored bytes (Python decodes them as cp437)
                raw = info.filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
                shown = info.filename if raw.isascii() else raw.hex()
                rows.append('\t'.join([name, shown, str(info.file_size), str(info.compress_size),
                                        '%08x' % info.CRC, '%04d-%02d-%02d %02d:%02d:%02d' % info.date_time,
                                        '%04x' % info.flag_bits, str(info.compress_type)]))
    with open(os.path.join(z, 'variants.rows.tsv'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(rows) + '\n')
    with open(os.path.join(z, 'variants.comments.tsv'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(comments) + '\n')


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    src = make_source()
    for d in ('zip', 'tar', 'gz', 'ms', 'arj'):
        os.makedirs(os.path.join(OUT, d))

    z = os.path.join(OUT, 'zip')
    run(['zip', '-r', '-X', '-q', os.path.join(z, 'plain.zip'), '.'], cwd=src)
    run(['unzip', '-q', os.path.join(z, 'plain.zip'), '-d', os.path.join(z, 'plain.tree')])
    run(['zip', '-r', '-X', '-q', '-P', 'secret', os.path.join(z, 'secret.zip'), '.'], cwd=src)
    run(['unzip', '-q', '-P', 'secret', os.path.join(z, 'secret.zip'), '-d', os.path.join(z, 'secret.tree')])
    make_zip_variants(src, z)
    many = os.path.join(OUT, 'many-src')
    for i in range(400):
        write(os.path.join(many, 'd%d' % (i // 100), 'f%03d.txt' % i), (b'file %03d\n' % i) * (1 + i % 7))
    run(['zip', '-r', '-X', '-q', os.path.join(z, 'many.zip'), '.'], cwd=many)
    run(['unzip', '-q', os.path.join(z, 'many.zip'), '-d', os.path.join(z, 'many.tree')])
    shutil.rmtree(many)
    with zipfile.ZipFile(os.path.join(z, 'hostile.zip'), 'w') as zf:
        for name, data in hostile_members():
            zf.writestr(name, data)

    with zipfile.ZipFile(os.path.join(z, 'installer.zip'), 'w') as zf:
        for name in ('docs/readme.txt', 'disk1/SETUP.EXE', 'install.exe', 'coffer32.exe'):
            zf.writestr(name, b'MZ' + name.encode())
    shutil.copy2(os.path.join(z, 'installer.zip'), os.path.join(z, 'selfextract.exe'))
    noise = os.path.join(OUT, 'noise')
    rng = random.Random(7)
    write(os.path.join(noise, 'noise.bin'), bytes(rng.getrandbits(8) for _ in range(200000)))
    os.makedirs(os.path.join(z, 'span'))
    run(['zip', '-q', '-X', '-s', '64k', os.path.join(z, 'span', 'set.zip'), 'noise.bin'], cwd=noise)
    shutil.rmtree(noise)

    t = os.path.join(OUT, 'tar')
    run(['tar', '--format=gnu', '-cf', os.path.join(t, 'plain.tar'), 'a.txt', 'Read Me.txt', 'sub'], cwd=src)
    os.makedirs(os.path.join(t, 'plain.tree'))
    run(['tar', '-xf', os.path.join(t, 'plain.tar'), '-C', os.path.join(t, 'plain.tree')])
    with tarfile.open(os.path.join(t, 'hostile.tar'), 'w', format=tarfile.GNU_FORMAT) as tf:
        for name, data in hostile_members():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = WHEN
            tf.addfile(info, io.BytesIO(data))

    g = os.path.join(OUT, 'gz')
    shutil.copy2(os.path.join(src, 'a.txt'), os.path.join(g, 'a.txt'))
    run(['gzip', '-N', os.path.join(g, 'a.txt')])
    with open(os.path.join(g, 'a.txt.expected'), 'wb') as f:
        subprocess.run(['gunzip', '-c', os.path.join(g, 'a.txt.gz')], stdout=f, check=True)
    tar_bytes = open(os.path.join(t, 'plain.tar'), 'rb').read()
    with open(os.path.join(g, 'inner.tgz'), 'wb') as raw:
        with gzip.GzipFile(filename='..\\..\\victim.tar', mode='wb', fileobj=raw, mtime=WHEN) as gz:
            gz.write(tar_bytes)

    with open(os.path.join(g, 'noname.gz'), 'wb') as f:
        subprocess.run(['gzip', '-n', '-c', os.path.join(src, 'a.txt')], stdout=f, check=True)
    with open(os.path.join(g, 'device.gz'), 'wb') as raw:
        with gzip.GzipFile(filename='CON', mode='wb', fileobj=raw, mtime=WHEN) as gz:
            gz.write(b'to a device?')

    m = os.path.join(OUT, 'ms')
    shutil.copy2(os.path.join(src, 'a.txt'), os.path.join(m, 'a.txt'))
    run(['mscompress', os.path.join(m, 'a.txt')])
    os.remove(os.path.join(m, 'a.txt'))
    # the same data with the name's last letter kept in byte 9, as Microsoft's COMPRESS -r does
    data = bytearray(open(os.path.join(m, 'a.txt_'), 'rb').read())
    data[9] = ord('t')
    write(os.path.join(m, 'named.tx_'), bytes(data))
    # msexpand writes beside its input, without the trailing '_'
    work = os.path.join(m, 'expanded')
    os.makedirs(work)
    shutil.copy2(os.path.join(m, 'a.txt_'), os.path.join(work, 'a.txt_'))
    run(['msexpand', 'a.txt_'], cwd=work)
    shutil.move(os.path.join(work, 'a.txt'), os.path.join(m, 'a.txt.expected'))
    shutil.rmtree(work)

    run(['arj', 'a', '-r', '-y', os.path.join(OUT, 'arj', 'plain.arj'), '*'], cwd=src)

    c = os.path.join(OUT, 'cab')
    os.makedirs(c)
    members = ['a.txt', 'Read Me.txt', 'sub/b.bin', 'sub/deep/c.txt']
    for name, flags in (('mszip', ['-z']), ('stored', [])):
        run(['gcab', '-c'] + flags + [os.path.join(c, name + '.cab')] + members, cwd=src)
        run(['cabextract', '-q', '-d', os.path.join(c, name + '.tree'), os.path.join(c, name + '.cab')])


if __name__ == '__main__':
    main()
