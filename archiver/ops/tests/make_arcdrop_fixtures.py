#!/usr/bin/python3
"""Archives for the drag-and-drop, comment, CheckOut and Install tests (Linux side).

Usage: make_arcdrop_fixtures.py <folder> <bin folder>

Makes, under <folder> (emptied first), with Debian's zip:
  drop/a.zip, drop/b.zip   one small text each; drop/other.txt a plain file
  drop/commented.zip       a.zip's entry with the comment "Comentario de Debian" (zip -z)
  drop/span/set.zip        zip -s 64k of 200,000 random bytes (set.z01 ... set.zip)
  drop/bigcomment.zip      a.zip's entry with a comment of 50,000 characters (python3's zipfile)
  co/apps.zip              programs, a document of the tests' association (.cyfx), a .diz, a file
                           of no class, names with ( ) [ ] , and blanks, one in a subfolder
  co/noprog.zip            files of no class only
  co/many.zip              twelve programs
  inst/setup.zip           the setup fixture (setup.exe from <bin folder>) and a text
  inst/nested.zip          the same setup.exe in a subfolder
  inst/own.zip             setup.exe beside a coffer32.exe (this product's own installation)
"""
import os
import random
import shutil
import subprocess
import sys
import zipfile

OUT = os.path.abspath(sys.argv[1])
BIN = os.path.abspath(sys.argv[2])
ENV = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8')


def run(args, cwd):
    subprocess.run(args, cwd=cwd, env=ENV, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tree(folder, files):
    shutil.rmtree(folder, ignore_errors=True)
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)


def zip_of(archive, files, extra=()):
    src = archive + '.src'
    tree(src, files)
    os.makedirs(os.path.dirname(archive), exist_ok=True)
    run(['zip', '-q', '-X', '-r'] + list(extra) + [archive] + sorted(files), cwd=src)


shutil.rmtree(OUT, ignore_errors=True)
os.makedirs(OUT)
zip_of(os.path.join(OUT, 'drop', 'a.zip'), {'a.txt': b'a\r\n'})
zip_of(os.path.join(OUT, 'drop', 'b.zip'), {'b.txt': b'b\r\n'})
zip_of(os.path.join(OUT, 'drop', 'commented.zip'), {'a.txt': b'a\r\n'})
subprocess.run(['zip', '-q', '-z', os.path.join(OUT, 'drop', 'commented.zip')], input=b'Comentario de Debian\n',
               env=ENV, check=True, stdout=subprocess.DEVNULL)
with open(os.path.join(OUT, 'drop', 'other.txt'), 'wb') as f:
    f.write(b'other\r\n')
rnd = random.Random(7)
zip_of(os.path.join(OUT, 'drop', 'span', 'set.zip'), {'r.bin': bytes(rnd.getrandbits(8) for _ in range(200000))},
       ['-s', '64k'])
zip_of(os.path.join(OUT, 'co', 'apps.zip'), {
    'prog.exe': b'MZ program',
    'Mi Programa.exe': b'MZ program with a blank',
    'notas (v2) [final], copia.cyfx': b'document',
    'informe (v2), final.cyfx': b'document',
    'leeme.diz': b'description',
    'datos.zzq': b'no class',
    'sub/otro.bat': b'@echo off\r\n',
})
zip_of(os.path.join(OUT, 'co', 'noprog.zip'), {'datos.zzq': b'x', 'mas.zzq': b'y'})
zip_of(os.path.join(OUT, 'co', 'many.zip'), {'p%02d.exe' % i: b'MZ' for i in range(12)})
with open(os.path.join(BIN, 'setup.exe'), 'rb') as f:
    setup = f.read()
zip_of(os.path.join(OUT, 'inst', 'setup.zip'), {'setup.exe': setup, 'leeme.txt': b'installed\r\n'})
zip_of(os.path.join(OUT, 'inst', 'nested.zip'), {'disk1/setup.exe': setup})
zip_of(os.path.join(OUT, 'inst', 'own.zip'), {'setup.exe': setup, 'coffer32.exe': b'MZ'})
with zipfile.ZipFile(os.path.join(OUT, 'drop', 'bigcomment.zip'), 'w') as z:
    z.writestr('a.txt', b'a\r\n')
    z.comment = b'c' * 50000
