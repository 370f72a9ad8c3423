#!/usr/bin/python3
"""Archives made by Debian's archivers for the archiver stand-ins' tests (Linux side).

Usage: make_archiver_fixtures.py <folder>

Makes, under <folder> (emptied first):
  src/                  text.txt (compressible), rand.bin (random), zeros.bin, small.txt,
                        empty.txt, sub/inner.txt; fixed contents and times
  lzh/level0.lzh ...    jlha a0 / a1 / a2 of src/ (-lh5- and -lh0- entries, header levels 0-2),
      lh6.lzh lh7.lzh   jlha ao6 / ao7, stored.lzh jlha az (every entry -lh0-)
  lzh/damaged.lzh       level2.lzh with one byte of text.txt's packed data changed
  lzh/hostile.lzh       level-0 -lh0- entries named "..\\evil.txt", "C:\\abs.txt" and "ok.txt"
                        (made here: no archiver writes such names)
  arj/m0.arj ... m4.arj arj a -r -m<n> of src/ (methods 0 to 4)
  arj/damaged.arj       m1.arj with one byte of text.txt's packed data changed
  arj/garbled.arj       arj a -gsecret -m1 of src/'s top files (garbled with the password)
  arc/plain.arc         arc a of src/'s top files (stored and crunched entries)
"""
import os
import random
import shutil
import struct
import subprocess
import sys

STAMP = 1_600_000_000


def make_tree(src):
    random.seed(7)
    os.makedirs(os.path.join(src, "sub"))
    words = ["hello world ", "the quick brown fox ", "lorem ipsum ", "\r\n", "data "]
    files = {
        "text.txt": "".join(random.choice(words) + str(i % 97) for i in range(30000)).encode(),
        "rand.bin": bytes(random.getrandbits(8) for _ in range(50000)),
        "zeros.bin": bytes(200000),
        "small.txt": b"hi\r\n",
        "empty.txt": b"",
        os.path.join("sub", "inner.txt"): b"inner file\r\n",
    }
    for name, data in files.items():
        path = os.path.join(src, name)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (STAMP, STAMP))
    return sorted(files)


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def damage(source, target, marker_offset):
    data = bytearray(open(source, "rb").read())
    data[marker_offset] ^= 0x55
    open(target, "wb").write(bytes(data))


def lzh_level0_stored(name, data):
    """One level-0 -lh0- header and its data."""
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    body = (b"-lh0-" + struct.pack("<IIHHBB", len(data), len(data), 0, 0x5021, 0x20, 0)
            + bytes([len(name)]) + name + struct.pack("<H", crc))
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    src = os.path.join(out, "src")
    names = make_tree(src)
    lzh = os.path.join(out, "lzh")
    os.makedirs(lzh)
    for archive, options in [("level0", "a0"), ("level1", "a1"), ("level2", "a2"), ("lh6", "ao6"),
                             ("lh7", "ao7"), ("stored", "az")]:
        run(["jlha", options, os.path.join(lzh, archive + ".lzh")] + names, src)
    level2 = open(os.path.join(lzh, "level2.lzh"), "rb").read()
    damage(os.path.join(lzh, "level2.lzh"), os.path.join(lzh, "damaged.lzh"), level2.find(b"text.txt") + 200)
    with open(os.path.join(lzh, "hostile.lzh"), "wb") as f:
        for name in (b"..\\evil.txt", b"C:\\abs.txt", b"ok.txt"):
            f.write(lzh_level0_stored(name, b"payload " + name + b"\r\n"))
        f.write(b"\0")
    arj = os.path.join(out, "arj")
    os.makedirs(arj)
    for method in range(5):
        run(["arj", "a", "-r", "-y", "-m%d" % method, os.path.join(arj, "m%d.arj" % method)] + names, src)
    arc = os.path.join(out, "arc")
    os.makedirs(arc)
    run(["arc", "a", os.path.join(arc, "plain.arc")] + [n for n in names if os.sep not in n], src)
    run(["arj", "a", "-y", "-m1", "-gsecret", os.path.join(arj, "garbled.arj")]
        + [n for n in names if os.sep not in n], src)
    m1 = open(os.path.join(arj, "m1.arj"), "rb").read()
    damage(os.path.join(arj, "m1.arj"), os.path.join(arj, "damaged.arj"), m1.find(b"text.txt") + 300)


if __name__ == "__main__":
    main()
