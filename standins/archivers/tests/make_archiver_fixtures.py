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
  arj/vol/VOL.ARJ, VOL.A01 ...   arj a -r -v40k of src/ (a multivolume set, files split over
                        volumes)
  big/                  bigA.bin (7 MiB), bigB.bin (5 MiB): text lines and random blocks; bigC.txt
  lzh/big.lzh, arj/big.arj   jlha a / arj a -m1 of big/ (entries of several megabytes)
  lzh/bigdamaged.lzh, arj/bigdamaged.arj   the same with one byte of bigB.bin's packed data
                        changed near its end
  dup/                  a/same.bin (bigA.bin's bytes) and b/same.bin (a line): one name twice
  lzh/dup.lzh, arj/dup.arj   jlha a / arj a -m1 of dup/, a/ first (extracted without folders,
                        both entries land on one file)
  arc/plain.arc         arc a of src/'s top files (stored and crunched entries)
  zip/plain.zip         zip -r of src/ (deflated and stored entries)
  zip/damaged.zip       plain.zip with one byte of text.txt's packed data changed
  zip/prefixed.zip      3000 bytes, then plain.zip unchanged (offsets not counting them, as
                        "cat stub a.zip" leaves a zip)
  zip/names.zip         zip of names/, whose file name is UTF-8 "a\u00f1o.txt" (non-ASCII)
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


def make_big(folder):
    """Entries larger than the programs' write buffers: lines of words with random blocks."""
    os.makedirs(folder)
    r = random.Random(23)
    words = [bytes(r.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(r.randint(2, 9))) for _ in range(2000)]
    names = []
    for name, size in (("bigA.bin", 7 << 20), ("bigB.bin", 5 << 20), ("bigC.txt", 300000)):
        parts, left = [], size
        while left > 0:
            chunk = r.randbytes(4096) if r.random() < 0.1 and name != "bigC.txt" else \
                b" ".join(r.choice(words) for _ in range(300)) + b"\r\n"
            parts.append(chunk[:left])
            left -= len(parts[-1])
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"".join(parts))
        names.append(name)
    return names


def damage_near_end(source, target, name, others):
    """One byte of the entry `name`'s packed data changed 1500 bytes before the next entry."""
    data = open(source, "rb").read()
    start = data.find(name)
    after = [p for p in (data.find(o, start + 1) for o in others) if p > start]
    end = min(after) if after else len(data)
    assert end - start > 100000
    damage(source, target, end - 1500)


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
    os.makedirs(os.path.join(arj, "vol"))
    run(["arj", "a", "-r", "-y", "-m1", "-v40k", os.path.join(arj, "vol", "VOL.ARJ")] + names, src)
    big = os.path.join(out, "big")
    big_names = make_big(big)
    run(["jlha", "a", os.path.join(lzh, "big.lzh")] + big_names, big)
    run(["arj", "a", "-y", "-m1", os.path.join(arj, "big.arj")] + big_names, big)
    others = [n.encode() for n in big_names if n != "bigB.bin"]
    damage_near_end(os.path.join(lzh, "big.lzh"), os.path.join(lzh, "bigdamaged.lzh"), b"bigB.bin", others)
    damage_near_end(os.path.join(arj, "big.arj"), os.path.join(arj, "bigdamaged.arj"), b"bigB.bin", others)
    dup = os.path.join(out, "dup")
    for folder, data in (("a", open(os.path.join(big, "bigA.bin"), "rb").read()), ("b", b"the later one\r\n")):
        os.makedirs(os.path.join(dup, folder))
        with open(os.path.join(dup, folder, "same.bin"), "wb") as f:
            f.write(data)
    dup_names = [os.path.join("a", "same.bin"), os.path.join("b", "same.bin")]
    run(["jlha", "a", os.path.join(lzh, "dup.lzh")] + dup_names, dup)
    run(["arj", "a", "-y", "-m1", os.path.join(arj, "dup.arj")] + dup_names, dup)
    make_zips(out, src, names)


def make_zips(out, src, names):
    zips = os.path.join(out, "zip")
    os.makedirs(zips)
    plain = os.path.join(zips, "plain.zip")
    run(["zip", "-q", "-X", plain] + names, src)
    data = open(plain, "rb").read()
    damage(plain, os.path.join(zips, "damaged.zip"), data.find(b"text.txt") + 400)
    random.seed(11)
    with open(os.path.join(zips, "prefixed.zip"), "wb") as f:
        f.write(bytes(random.getrandbits(8) for _ in range(3000)) + data)
    named = os.path.join(out, "names")
    os.makedirs(named)
    path = os.path.join(os.fsencode(named), "a\u00f1o.txt".encode())
    with open(path, "wb") as f:
        f.write(b"non-ASCII name\r\n")
    os.utime(path, (STAMP, STAMP))
    run(["zip", "-q", "-X", os.path.join(zips, "names.zip"), "a\u00f1o.txt".encode()], os.fsencode(named))


if __name__ == "__main__":
    main()
