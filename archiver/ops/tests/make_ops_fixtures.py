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
  zip/hostile.zip      names "../evil.txt", "/abs.txt", "ok.txt" (python3's zipfile)
  tar/plain.tar        GNU tar of src/; plain.tree/ from "tar -x"
  tar/hostile.tar      the same hostile names (python3's tarfile)
  gz/a.txt.gz          gzip -N of src/a.txt; a.txt.expected from "gunzip -c"
  gz/inner.tgz         tar czf of src/; its FNAME field is "..\\..\\victim.tar"
  gz/device.gz         a gzip whose stored name is "CON"
  gz/noname.gz         gzip -n of src/a.txt (no stored name: the name is asked for)
  ms/a.txt_            mscompress of src/a.txt; a.txt.expected from "msexpand"
  ms/named.tx_         the same with byte 9 = 't' (the name needs no question)
  arj/plain.arj        arj a of src/ (for the listing screenshot)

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


if __name__ == '__main__':
    main()
