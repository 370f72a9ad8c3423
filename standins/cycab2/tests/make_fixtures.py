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
  kind/<name>.exe         installer stubs for isInstallExe, kind in the name's first digit
The caller pins TZ: cabinets store local DOS times.
"""
import os
import random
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


main()
