#!/usr/bin/python3
"""Cabinets and expected results for the cabinet helper's tests (Linux side).

Usage: make_fixtures.py <folder>

Makes, under <folder> (emptied first):
  src/                    the source tree (fixed contents and times)
  <case>.cab              cabinets made by Debian's gcab: stored, mszip (gcab -z), one
                          with a single empty file
  sfx.exe                 an MZ stub (with a decoy "MSCF" that is no header) followed by
                          mszip.cab; sfx.offset holds where the cabinet starts
  <case>.rows.tsv         name (as stored, '\\'), size and attributes from gcab -l -v, the
                          stored DOS date and time from cabextract -l
  <case>.tree/            what cabextract extracts (byte-exact reference)
  evil.cab                entries "..\\..\\evil.txt" and "ok.txt" (the first patched into a gcab cabinet)
  bad/<name>              damaged copies of mszip.cab: cut short, header and data flipped
  corpus.tsv              for each corpus cabinet that starts a set (no previous part): per
                          entry of its first cabinet, the file, then the name in the ANSI code
                          page as hex, size, date and time from cabextract -l
  corpus/<file>.tree/     what cabextract extracts from those whose names are ASCII
  kind/<name>.exe         installer stubs for isInstallExe, kind in the name's first digit
The caller pins TZ: cabinets store local DOS times.
"""
import glob
import os
import random
import struct
import shutil
import subprocess
import sys

OUT = os.path.abspath(sys.argv[1])
STAMP = "2001-02-03 04:05:06"


def run(args, cwd=None):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def gcab_rows(cab, rows):
    """Name as stored and attributes from gcab; the stored DOS date and time from cabextract
    (gcab shows them converted from UTC to local time)."""
    out = subprocess.run(["gcab", "-l", "-v", cab], check=True, capture_output=True).stdout.decode("latin-1")
    stamps = []
    for line in subprocess.run(["cabextract", "-l", cab], check=True, capture_output=True).stdout.decode("latin-1").splitlines():
        parts = line.split("|")
        if len(parts) == 3 and parts[1].strip()[:2].isdigit():
            day, clock = parts[1].split()
            d, m, y = day.split(".")
            stamps.append((y + "-" + m + "-" + d, clock))
    with open(rows, "w", encoding="latin-1") as f:
        for line, (date, clock) in zip(out.splitlines(), stamps):
            # "<name> <size> <date> <time> 0x<attr>"; names here hold no blanks
            name, size, _, _, attr = line.rsplit(" ", 4)
            f.write("\t".join([name, size, date, clock, attr]) + "\n")


def cabextract_tree(cab, tree):
    os.makedirs(tree)
    run(["cabextract", "-q", "-d", tree, cab])


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    src = os.path.join(OUT, "src")
    rnd = random.Random(26)
    files = {
        "a.txt": b"hola\r\n",
        "empty.txt": b"",
        "sub/b.bin": bytes(rnd.getrandbits(8) for _ in range(70000)),
        "sub/deep/c.txt": b"".join(b"linea %d del texto\r\n" % i for i in range(20000)),
    }
    for name, data in files.items():
        write(os.path.join(src, name), data)
        run(["touch", "-d", STAMP, os.path.join(src, name)])
    names = list(files)
    run(["gcab", "-c", os.path.join(OUT, "stored.cab")] + names, cwd=src)
    run(["gcab", "-c", "-z", os.path.join(OUT, "mszip.cab")] + names, cwd=src)
    run(["gcab", "-c", os.path.join(OUT, "one.cab"), "empty.txt"], cwd=src)

    with open(os.path.join(OUT, "mszip.cab"), "rb") as f:
        cab = f.read()
    stub = bytearray(b"MZ" + bytes(rnd.getrandbits(8) for _ in range(4094)))
    stub[1000:1004] = b"MSCF"   # a decoy: the bytes after it are no valid header
    stub[1004:1008] = b"\x01\x00\x00\x00"
    write(os.path.join(OUT, "sfx.exe"), bytes(stub) + cab)
    with open(os.path.join(OUT, "sfx.offset"), "w") as f:
        f.write("%d\n" % len(stub))

    for case in ("stored", "mszip", "one"):
        cabpath = os.path.join(OUT, case + ".cab")
        gcab_rows(cabpath, os.path.join(OUT, case + ".rows.tsv"))
        cabextract_tree(cabpath, os.path.join(OUT, case + ".tree"))

    # An entry name that climbs out of the target: gcab stores names as given, so a same-length
    # name is patched into a stored cabinet (the name is outside every checksum).
    write(os.path.join(OUT, "evilsrc", "aaaaaaaaaa.txt"), b"fuera\r\n")
    write(os.path.join(OUT, "evilsrc", "ok.txt"), b"dentro\r\n")
    run(["gcab", "-c", os.path.join(OUT, "evil.cab"), "aaaaaaaaaa.txt", "ok.txt"], cwd=os.path.join(OUT, "evilsrc"))
    with open(os.path.join(OUT, "evil.cab"), "rb") as f:
        evil = f.read()
    write(os.path.join(OUT, "evil.cab"), evil.replace(b"aaaaaaaaaa.txt\0", b"..\\..\\evil.txt\0"))

    bad = os.path.join(OUT, "bad")
    write(os.path.join(bad, "cut-header.cab"), cab[:30])
    write(os.path.join(bad, "cut-half.cab"), cab[: len(cab) // 2])
    write(os.path.join(bad, "cut-end.cab"), cab[:-10])
    for name, at in (("flip-data.cab", len(cab) * 2 // 3), ("flip-files.cab", 0x2c), ("flip-folder.cab", 0x26)):
        damaged = bytearray(cab)
        damaged[at] ^= 0xFF
        write(os.path.join(bad, name), bytes(damaged))

    kinds = {
        "1-ishield": b"InstallShield Self-Extracting Executable",
        "2-pftw": b"InstallShield ... Package for the Web",
        "3-wise": b"WiseMain",
        "0-plain": b"just a program",
    }
    for name, mark in kinds.items():
        write(os.path.join(OUT, "kind", name + ".exe"), b"MZ" + b"\0" * 510 + mark + b"\0" * 100)
    write(os.path.join(OUT, "kind", "0-text.exe"), b"InstallShield but no MZ" + b"\0" * 100)


def corpus_rows():
    """Rows of the corpus cabinets: sizes, dates and times from cabextract -l, which lists the
    files of the first cabinet first; the names as stored (CFFILE), in the ANSI code page as the
    program shows them (UTF-8 names, attribute 0x80, converted; others as stored)."""
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../shared/corpus/archives/cab")
    out = []
    for path in sorted(glob.glob(os.path.join(corpus, "*.cab"))):
        with open(path, "rb") as f:
            data = f.read()
        at = data.find(b"MSCF")
        coff_files, = struct.unpack_from("<I", data, at + 16)
        count, flags = struct.unpack_from("<HH", data, at + 28)
        if flags & 1:
            continue   # continues an earlier cabinet: its first files are partial
        names, pos = [], at + coff_files
        for _ in range(count):
            attribs, = struct.unpack_from("<H", data, pos + 14)
            end = data.index(b"\0", pos + 16)
            raw = data[pos + 16:end]
            names.append(raw.decode("utf-8").encode("cp1252", "replace") if attribs & 0x80 else raw)
            pos = end + 1
        listing = subprocess.run(["cabextract", "-l", path], capture_output=True).stdout.decode("utf-8", "replace")
        rows = [line.split("|") for line in listing.splitlines() if line.count("|") == 2 and line.split("|")[1].strip()[:1].isdigit()]
        for name, (size, stamp, _) in zip(names, rows[:count]):
            day, clock = stamp.split()
            d, m, y = day.split(".")
            out.append("\t".join([os.path.basename(path), name.hex(), size.strip(), y + "-" + m + "-" + d, clock]))
        # cabextract's files, for the cabinets whose names are plain ASCII (one folder a set:
        # cabextract follows the later parts as FDI does for a file continued into them)
        if all(n.isascii() for n in names) and os.path.basename(path) != "search.cab":
            tree = os.path.join(OUT, "corpus", os.path.basename(path) + ".tree")
            os.makedirs(tree)
            subprocess.run(["cabextract", "-q", "-d", tree, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(OUT, "corpus.tsv"), "w") as f:
        f.write("\n".join(out) + "\n")


main()
corpus_rows()
