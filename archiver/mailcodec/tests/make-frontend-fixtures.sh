#!/usr/bin/env bash
# make-frontend-fixtures.sh <dir>: encoded files for the front end's tests, made on the Linux
# side by sharutils, coreutils, mpack, macutils, python's email package and zip, with what the
# reference decoders make of them in <dir>/expect/<fixture>/. Fixed-seed data: every run writes
# the same bytes.
set -euo pipefail
dir="$1"
rm -rf "$dir"
mkdir -p "$dir/src" "$dir/expect"
cd "$dir"

/usr/bin/python3 - <<'PY'
import random
rng = random.Random(27104)
def blob(n):
    return bytes(rng.randrange(256) for _ in range(n))
open("src/one.bin", "wb").write(blob(9000))
open("src/two.dat", "wb").write(blob(20000))
open("src/notes.txt", "wb").write(b"line one\r\nline two\r\n" * 50)
open("src/big.bin", "wb").write(blob(120000))
PY

# uuencode (grave accents) and uuencode -m (Base64 in the begin-base64 frame), two files each
uuencode src/one.bin one.bin > uu.uue
uuencode src/two.dat sub/two.dat >> uu.uue
# sharutils' uudecode decodes the first file of an input: each is decoded from its own section
mkdir -p expect/uu
awk '/^begin /{n++} {print > ("uu.part" n)}' uu.uue
uudecode -o expect/uu/one.bin uu.part1
uudecode -o expect/uu/two.dat uu.part2
rm -f uu.part*
uuencode -m src/one.bin one.bin > b64frame.uue
mkdir -p expect/b64frame && (cd expect/b64frame && uudecode ../../b64frame.uue)

# mpack: one MIME message, and a message split into message/partial pieces joined in one file
mpack -s "single" -o single.mim src/two.dat
mkdir -p expect/single && (cd expect/single && munpack -q -f ../../single.mim >/dev/null)
mpack -s "split" -m 8000 -o mp src/big.bin
cat mp.* > split.mim
rm -f mp.*
# munpack joins pieces only across runs with its own spool: the reference is munpack of the
# same file sent whole
mpack -s "whole" -o whole.eml src/big.bin
mkdir -p expect/split && (cd expect/split && munpack -q -f ../../whole.eml >/dev/null)
rm -f whole.eml

# BinHex (macutils): data fork
(cd src && binhex -d one.bin) > one.hqx
mkdir -p expect/hqx && (cd expect/hqx && hexbin -d ../../one.hqx && for f in *; do mv "$f" "${f%.data}"; done)

# Base64 body in a python email message with nested multipart, and coreutils' reference
/usr/bin/python3 - <<'PY'
from email.mime.multipart import MIMEMultipart
from email.mime.application import MIMEApplication
from email.mime.text import MIMEText
outer = MIMEMultipart("mixed")
outer["Subject"] = "nested"
outer.attach(MIMEText("Hello, see the files.\n"))
inner = MIMEMultipart("alternative")
inner.attach(MIMEText("plain body\n"))
a = MIMEApplication(open("src/one.bin", "rb").read())
a.add_header("Content-Disposition", "attachment", filename="one.bin")
inner.attach(a)
outer.attach(inner)
b = MIMEApplication(open("src/two.dat", "rb").read())
b.add_header("Content-Disposition", "attachment", filename="two.dat")
outer.attach(b)
open("nested.mim", "wb").write(outer.as_bytes())
PY
mkdir -p expect/nested && (cd expect/nested && munpack -q -f ../../nested.mim >/dev/null 2>&1; rm -f *.desc)
base64 src/one.bin > plain.b64
mkdir -p expect/plain && base64 -d plain.b64 > expect/plain/one.bin

# A news-style batch: "big.bin (i/N)" subjects over uuencoded pieces, a reply and a repost of
# part 2 between them; the reference is uudecode of the unsplit form.
/usr/bin/python3 - <<'PY'
import subprocess
text = subprocess.run(["uuencode", "src/big.bin", "big.bin"], capture_output=True, check=True).stdout.split(b"\n")
body, lines = text[1:], []
chunk = 600
pieces = [body[i:i + chunk] for i in range(0, len(body), chunk)]
n = len(pieces)
out = bytearray()
def post(subject, lines):
    global out
    out += b"From: poster@example.org\nNewsgroups: alt.binaries.test\nSubject: " + subject.encode() + b"\n\n"
    out += b"\n".join(lines) + b"\n\n"
for i, p in enumerate(pieces, 1):
    lines = ([text[0]] if i == 1 else []) + p
    post("big.bin (%d/%d)" % (i, n), lines)
    if i == 1:
        post("Re: big.bin (1/%d)" % n, [b"> thanks, where is part 2?"])
    if i == 2:
        post("big.bin (2/%d) [repost]" % n, lines)
open("news.uue", "wb").write(bytes(out))
out = bytearray()   # the same posts without part 2 and its repost
for i, p in enumerate(pieces, 1):
    if i != 2:
        post("big.bin (%d/%d)" % (i, n), ([text[0]] if i == 1 else []) + p)
open("newsgap.uue", "wb").write(bytes(out))
PY
mkdir -p expect/news && (cd expect/news && uudecode -o big.bin <(uuencode ../../src/big.bin big.bin))

# Incomplete items: a file cut before its end (and newsgap.uue above: a part missing)
uuencode src/two.dat cut.dat > cut.uu
{ uuencode src/one.bin whole.bin; head -n 20 cut.uu; } > partial.uue
rm -f cut.uu

# Hostile names beside a good one: nothing may be written outside the target
for name in '..\x' 'C:x' 'CON' 'a:b' 'good.bin'; do uuencode src/one.bin "$name"; done > hostile.uue
# A damaged item: a data line of the first file garbled
uuencode src/two.dat damaged.dat | awk 'NR==40{print "M!!!!!"; next} {print}' > damaged.uue

# A .uue holding one zip, and a zip to be uuencoded by the program
(cd src && zip -q -X ../inner.zip one.bin notes.txt)
uuencode inner.zip inner.zip > onezip.uue
cp inner.zip tocode.zip
