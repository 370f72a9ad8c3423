#!/usr/bin/python3
"""Archives of the wizard tests, made with Debian's zip into <out>:

  install.zip   disk1/SETUP.EXE (the setup fixture program) and readme.txt
"""
import os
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
    subprocess.run(['zip', '-r', '-X', '-q', os.path.join(out, 'install.zip'), 'disk1', 'readme.txt'], cwd=src,
                   check=True, env=dict(os.environ, TZ='UTC'))


if __name__ == '__main__':
    main()
