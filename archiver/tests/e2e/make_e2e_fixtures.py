#!/usr/bin/python3
"""Archives and expected trees for the end-to-end test of coffer32.exe (Linux side).

Usage: make_e2e_fixtures.py <folder> [<program folder>]

Makes, under <folder> (emptied first), with Debian's zip and unzip:
  src/                 leeme.txt, notas.txt, docs/guia.txt, datos/tabla.bin (binary)
  sample.zip           zip -r of src/ (folders stored)
  expected/all/        unzip -d of sample.zip: what Extract all must give
  add/nuevo.txt        a file to add through the Add dialog
  add/cmdline.txt      a file added by the command line (-a)
  sample.tar.gz        tar czf of src/ (a gzip holding one tar)
  sample.cab           gcab -c of src/'s files, with their folders
  sample.arj           arj a -r of src/
  sample.lzh           jlha a of src/
  correo.txt           a mail message with datos/tabla.bin uuencoded (sharutils) in its body
  sample.arc           arc a of src/'s top files (ARC keeps no folders)
  sample.tar           tar cf of src/
  leeme.txt.gz         gzip of leeme.txt alone
  leeme.tx_            leeme.txt in Microsoft's compress format (SZDD, every byte a literal)
  registro.zip         ajustes.reg (a registry script) and leeme.txt
  carpetas.zip         zip -r of two empty folders, one inside another: folders only
With the program folder (the build's bin, holding the setup.exe fixture):
  setup/SETUP.EXE      that setup.exe, and setup/leeme.txt beside it
  setup.lzh, setup.arj, setup.arc   the two packed by jlha, arj and arc (an installer archive)
  instalar.exe         setup.exe with a WISE installer's mark at its end: a program coffer32
                       cannot open, which it offers to run through Install
"""
import gzip
import os
import random
import shutil
import struct
import subprocess
import sys

OUT = os.path.abspath(sys.argv[1])
ENV = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8', TZ='Europe/Madrid')


def run(args, cwd):
    done = subprocess.run(args, cwd=cwd, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode:
        sys.exit("%s failed (%d): %s" % (args[0], done.returncode, done.stdout.decode(errors="replace")))


def szdd(data, last):
    """Microsoft's compress format ("SZDD", method 'A'), each byte a literal: a flag byte of
    eight set bits before every eight bytes."""
    out = bytearray(b'SZDD\x88\xf0\x27\x33A' + last + struct.pack('<I', len(data)))
    for at in range(0, len(data), 8):
        out += b'\xff' + data[at:at + 8]
    return bytes(out)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    rng = random.Random(20261213)
    src = os.path.join(OUT, 'src')
    write(os.path.join(src, 'leeme.txt'), b'Archivo de prueba para Coffer.\r\nSegunda linea.\r\n' * 20)
    write(os.path.join(src, 'notas.txt'), b'Notas: nada que decir.\r\n')
    write(os.path.join(src, 'docs', 'guia.txt'), b''.join(b'Linea %d de la guia.\r\n' % i for i in range(400)))
    write(os.path.join(src, 'datos', 'tabla.bin'), bytes(rng.getrandbits(8) for _ in range(70000)))
    run(['/usr/bin/zip', '-q', '-r', os.path.join(OUT, 'sample.zip'), 'leeme.txt', 'notas.txt', 'docs', 'datos'],
        src)
    os.makedirs(os.path.join(OUT, 'expected'))
    run(['/usr/bin/unzip', '-q', '-d', os.path.join(OUT, 'expected', 'all'), os.path.join(OUT, 'sample.zip')], OUT)
    names = ['leeme.txt', 'notas.txt', 'docs', 'datos']
    files = ['leeme.txt', 'notas.txt', os.path.join('docs', 'guia.txt'), os.path.join('datos', 'tabla.bin')]
    run(['/usr/bin/tar', '-czf', os.path.join(OUT, 'sample.tar.gz')] + names, src)
    run(['/usr/bin/gcab', '-c', os.path.join(OUT, 'sample.cab')] + files, src)
    run(['/usr/bin/arj', 'a', '-r', '-y', os.path.join(OUT, 'sample.arj')] + names, src)
    run(['/usr/bin/jlha', 'a', os.path.join(OUT, 'sample.lzh')] + names, src)
    encoded = subprocess.run(['/usr/bin/uuencode', os.path.join('datos', 'tabla.bin'), 'tabla.bin'], cwd=src,
                             env=ENV, stdout=subprocess.PIPE, check=True).stdout
    write(os.path.join(OUT, 'correo.txt'),
          b'From: ana@example.org\nTo: luis@example.org\nSubject: la tabla\n\nAqui va la tabla.\n\n'
          + encoded + b'\nUn saludo.\n')
    run(['/usr/bin/arc', 'a', os.path.join(OUT, 'sample.arc'), 'leeme.txt', 'notas.txt'], src)
    run(['/usr/bin/tar', '-cf', os.path.join(OUT, 'sample.tar')] + names, src)
    with open(os.path.join(src, 'leeme.txt'), 'rb') as f:
        leeme = f.read()
    write(os.path.join(OUT, 'leeme.txt.gz'), gzip.compress(leeme, mtime=0))
    write(os.path.join(OUT, 'leeme.tx_'), szdd(leeme, b't'))
    reg = os.path.join(OUT, 'reg')
    write(os.path.join(reg, 'ajustes.reg'),
          b'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\CofferPrueba]\r\n"Valor"="1"\r\n')
    shutil.copy(os.path.join(src, 'leeme.txt'), reg)
    run(['/usr/bin/zip', '-q', os.path.join(OUT, 'registro.zip'), 'ajustes.reg', 'leeme.txt'], reg)
    folders = os.path.join(OUT, 'folders')
    os.makedirs(os.path.join(folders, 'vacia'))
    os.makedirs(os.path.join(folders, 'otra', 'sub'))
    run(['/usr/bin/zip', '-q', '-r', os.path.join(OUT, 'carpetas.zip'), 'vacia', 'otra'], folders)
    if len(sys.argv) > 2:
        with open(os.path.join(sys.argv[2], 'setup.exe'), 'rb') as f:
            setup = f.read()
        inst = os.path.join(OUT, 'setup')
        write(os.path.join(inst, 'SETUP.EXE'), setup)
        shutil.copy(os.path.join(src, 'leeme.txt'), inst)
        run(['/usr/bin/jlha', 'a', os.path.join(OUT, 'setup.lzh'), 'SETUP.EXE', 'leeme.txt'], inst)
        run(['/usr/bin/arj', 'a', '-y', os.path.join(OUT, 'setup.arj'), 'SETUP.EXE', 'leeme.txt'], inst)
        run(['/usr/bin/arc', 'a', os.path.join(OUT, 'setup.arc'), 'SETUP.EXE', 'leeme.txt'], inst)
        write(os.path.join(OUT, 'instalar.exe'), setup + b'\0WiseMain\0')
    write(os.path.join(OUT, 'add', 'nuevo.txt'), b'Un archivo nuevo, anadido con el dialogo.\r\n')
    write(os.path.join(OUT, 'add', 'cmdline.txt'), b'Anadido desde la linea de ordenes.\r\n')


main()
