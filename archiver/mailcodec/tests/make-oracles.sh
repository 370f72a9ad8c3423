#!/usr/bin/env bash
# make-oracles.sh <state-dir>: inputs for the mail codec's tests and what the reference tools
# (sharutils uuencode/uudecode, coreutils base64, mpack/munpack, macutils binhex/hexbin) make of
# them. The data is pseudo-random with a fixed seed, so every run writes the same bytes.
set -euo pipefail
state="$1"
rm -rf "$state"
mkdir -p "$state"
cd "$state"

/usr/bin/python3 - <<'PY'
import random
rng = random.Random(20240611)
def blob(n):
    return bytes(rng.randrange(256) for _ in range(n))
open("data.bin", "wb").write(blob(10000))
open("rsrc.bin", "wb").write(blob(777))

# A BinHex file with both forks (binhex writes one fork only): our own writer of the published
# format; hexbin is the oracle that it is right.
ALPHA = b"!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr"
def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc
def rle(data):
    out = bytearray()
    for b in data:
        out.append(b)
        if b == 0x90:
            out.append(0)
    return bytes(out)
def hqx(stream):
    s = rle(stream)
    bits = "".join(f"{b:08b}" for b in s)
    bits += "0" * (-len(bits) % 6)
    chars = bytes(ALPHA[int(bits[i:i+6], 2)] for i in range(0, len(bits), 6))
    text = b":" + chars + b":"
    lines = [text[i:i+64] for i in range(0, len(text), 64)]
    return b"(This file must be converted with BinHex 4.0)\n\n" + b"\n".join(lines) + b"\n"
def binhex_stream(name, data, rsrc, header_crc=None, data_crc=None):
    h = bytes([len(name)]) + name + b"\0" + b"TEXTttxt" + b"\0\0" + len(data).to_bytes(4, "big") + len(rsrc).to_bytes(4, "big")
    h += (crc16(h) if header_crc is None else header_crc).to_bytes(2, "big")
    d = data + (crc16(data) if data_crc is None else data_crc).to_bytes(2, "big")
    r = rsrc + crc16(rsrc).to_bytes(2, "big")
    return h + d + r
data = open("data.bin", "rb").read()
rsrc = open("rsrc.bin", "rb").read()
open("both.hqx", "wb").write(hqx(binhex_stream(b"both.bin", data[:5000], rsrc)))
open("badcrc.hqx", "wb").write(hqx(binhex_stream(b"bad.bin", data[:3000], b"", data_crc=0x1234)))
# Hostile: the header's run-length expansion makes far more than the 256-byte header buffer.
hostile = bytes([0xFF]) + b"A" + (b"\x90\xFF" + b"B") * 200
open("hostile.hqx", "wb").write(hqx(hostile))
PY

uuencode data.bin data.bin > uu.txt                 # sharutils, grave accent for 0
uudecode -o uu.out uu.txt
base64 -w 76 data.bin > b64.txt                     # coreutils
base64 -d b64.txt > b64.out

# A uuencoded file posted in three news articles.
/usr/bin/python3 - <<'PY'
lines = open("uu.txt", "rb").read().split(b"\n")
third = len(lines) // 3
pieces = [lines[:third], lines[third:2 * third], lines[2 * third:]]
for i, piece in enumerate(pieces, 1):
    head = (b"From: poster@example.invalid\nNewsgroups: alt.binaries.test\n"
            b"Subject: data.bin (%d/3)\nMessage-ID: <%d@example.invalid>\n\n" % (i, i))
    open("news%d.txt" % i, "wb").write(head + b"\n".join(piece) + b"\n")
PY

mpack -s "single" -o single.eml data.bin            # one MIME message
mpack -s "split" -m 6000 -o mp data.bin             # message/partial pieces mp.01 ...
mkdir -p munpack-single
(cd munpack-single && munpack -q -f ../single.eml >/dev/null)

# Shapes other encoders give the same data: Base64 on one line (longer than a line buffer, and
# longer than the codec's read buffer), sharutils' Base64 form, empty files.
base64 -w 0 data.bin > b64-oneline.txt
cat data.bin data.bin data.bin data.bin data.bin data.bin data.bin data.bin > big.bin
base64 -w 0 big.bin > b64-bigline.txt
uuencode big.bin big.bin > big.uu                   # more than one block of the encoder
base64 -w 76 big.bin > big.b64
uuencode -m data.bin data.bin > uum.txt
: > empty.bin
mpack -s "empty" -o empty.eml empty.bin
binhex -d empty.bin > empty.hqx
uuencode empty.bin empty.bin > empty.uu

binhex -d data.bin > data.hqx                       # data fork only
binhex -r rsrc.bin > rsrc.hqx                       # resource fork only
mkdir -p hexbin-data hexbin-rsrc hexbin-both
(cd hexbin-data && hexbin -d ../data.hqx)
(cd hexbin-rsrc && hexbin -r ../rsrc.hqx)
(cd hexbin-both && hexbin -d ../both.hqx)
# binhex puts the closing ":" on a line of its own when the last data line is full (a few
# sizes in a hundred; found by trying 1 to 400 bytes of data.bin): 15 bytes give one data line,
# 301 bytes several.
for f in lone-short:15 lone-long:301; do
  head -c "${f#*:}" data.bin > lone.bin
  binhex -d lone.bin > "${f%:*}.hqx"
  [ "$(tail -n 1 "${f%:*}.hqx")" = ":" ]
done
for f in lone-short lone-long; do
  mkdir -p "hexbin-$f"
  (cd "hexbin-$f" && hexbin -d "../$f.hqx")
done

# Uuencode as a mail transport leaves it: an encoder that writes a blank for 0 (python3's
# binascii, like the older uuencoders), trailing blanks stripped. The data ends some lines
# in zero bytes (a full line of zeros becomes "M" alone) and its last line, of one byte,
# loses three characters.
/usr/bin/python3 - <<'PY'
import binascii
data = bytearray(open("data.bin", "rb").read()[:45 * 30 + 1])
data[900 + 39:900 + 45] = bytes(6)          # a full line ending in six zero bytes
data[45 * 25:45 * 27] = bytes(90)           # two full lines of zeros
data[-1] = 0x40                             # "0" then a blank for the last byte, two pads
open("uu-stripped.bin", "wb").write(data)
lines = [binascii.b2a_uu(bytes(data[i:i + 45]), backtick=False).rstrip() for i in range(0, len(data), 45)]
assert len(lines[-1]) == 2 and lines[25] == b"M"
open("uu-stripped.txt", "wb").write(b"begin 644 stripped.bin\n" + b"\n".join(lines) + b"\n\nend\n")
PY
# sharutils' uuencode (a grave accent for 0: nothing a transport strips) with the last data
# line cut by three characters: the bytes that line held are lost.
/usr/bin/python3 - <<'PY'
lines = open("uu.txt", "rb").read().split(b"\n")
last = max(i for i, l in enumerate(lines) if l and l[:1] not in (b"`", b"b", b"e"))
lines[last] = lines[last][:-3]
open("uu-cut.txt", "wb").write(b"\n".join(lines))
PY
# "begin 644" with no name and no blank after the mode.
sed '1s/^begin 644 data.bin$/begin 644/' uu.txt > uu-noname.txt
grep -qx 'begin 644' uu-noname.txt

ls > manifest.txt
