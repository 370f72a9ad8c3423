#!/usr/bin/python3
"""Archives of the wizard tests, made with Debian's zip into <out>:

  install.zip   disk1/SETUP.EXE (the setup fixture program) and readme.txt
  docs.zip      notas.txt, then FILE_ID.DIZ (the description wins over the earlier text)
  nodoc.zip     data.bin alone (nothing to read)
  big.zip       part0.bin ... part7.bin, 64 KiB of seeded random bytes each (an extraction long
                enough for the progress meter to move)
  zero-time.txt the Windows path of a folder on tmpfs (/dev/shm, one per fixture folder) holding
                cero.zip, whose last-write time is 1601-01-01 00:00:00 UTC: Wine reports it as a
                zero FILETIME (ext4 cannot hold a time before 1901)
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys


def main():
    out, setup = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    src = os.path.join(out, 'src')
    os.makedirs(os.path.join(src, 'disk1'))
    shutil.copy(setup, os.path.join(src, 'disk1', 'SETUP.EXE'))
    with open(os.path.join(src, 'readme.txt'), 'w') as f:
        f.write('Programa de prueba\r\n')
    env = dict(os.environ, TZ='UTC')
    subprocess.run(['zip', '-r', '-X', '-q', os.path.join(out, 'install.zip'), 'disk1', 'readme.txt'], cwd=src,
                   check=True, env=env)
    with open(os.path.join(src, 'notas.txt'), 'w') as f:
        f.write('Notas\r\n')
    with open(os.path.join(src, 'FILE_ID.DIZ'), 'w') as f:
        f.write('Programa de prueba v1.0\r\n')
    with open(os.path.join(src, 'data.bin'), 'wb') as f:
        f.write(bytes(range(256)))
    subprocess.run(['zip', '-X', '-q', os.path.join(out, 'docs.zip'), 'notas.txt', 'FILE_ID.DIZ'], cwd=src,
                   check=True, env=env)
    subprocess.run(['zip', '-X', '-q', os.path.join(out, 'nodoc.zip'), 'data.bin'], cwd=src, check=True, env=env)
    rng = random.Random(7)
    parts = []
    for i in range(8):
        name = 'part%d.bin' % i
        with open(os.path.join(src, name), 'wb') as f:
            f.write(rng.randbytes(64 * 1024))
        parts.append(name)
    subprocess.run(['zip', '-X', '-q', os.path.join(out, 'big.zip')] + parts, cwd=src, check=True, env=env)
    shm = '/dev/shm/coffer-wizard-' + hashlib.md5(os.path.abspath(out).encode()).hexdigest()[:12]
    shutil.rmtree(shm, ignore_errors=True)
    os.makedirs(shm)
    shutil.copy(os.path.join(out, 'nodoc.zip'), os.path.join(shm, 'cero.zip'))
    zero = -11644473600 * 10 ** 9   # 1601-01-01, FILETIME 0
    try:
        os.utime(os.path.join(shm, 'cero.zip'), ns=(zero, zero))
    except OSError as e:   # the test then says the time did not reach the program as zero
        print('cero.zip keeps its time: %s' % e, file=sys.stderr)
    with open(os.path.join(out, 'zero-time.txt'), 'w') as f:
        f.write('Z:' + shm.replace('/', '\\'))


if __name__ == '__main__':
    main()
