#!/usr/bin/python3
"""The comment the comment test saved, as Debian's zipinfo -z reads it (Linux side, after the tests).

Usage: check_comment_zipinfo.py <artifacts folder>

Passes without a word when the test did not run (no copy left)."""
import os
import subprocess
import sys

folder = os.path.join(sys.argv[1], 'ops', 'comment-zipinfo')
archive = os.path.join(folder, 'c.zip')
if not os.path.exists(archive):
    sys.exit(0)
with open(os.path.join(folder, 'expected.txt'), 'rb') as f:
    expected = f.read().replace(b'\r\n', b'\n')
out = subprocess.run(['zipinfo', '-z', archive], check=True, stdout=subprocess.PIPE).stdout.replace(b'\r\n', b'\n')
if expected not in out:
    print('zipinfo -z does not show the saved comment %r:\n%s' % (expected, out.decode('latin-1')))
    sys.exit(1)
