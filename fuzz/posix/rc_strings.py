#!/usr/bin/env python3
"""Turns the STRINGTABLE entries of a resource script (lines `ID "text"`) into rows of a C++
table, `{ID, "text"},`, for the native fuzz build, which has no resource compiler. The script
is UTF-8 (code_page 65001) and the program reads its strings in the ANSI code page, so the
texts are written as Windows-1252 bytes (octal escapes beyond ASCII); a doubled quote of the
resource script becomes an escaped one. Usage: rc_strings.py <in.rc> <out.inc>"""
import re
import sys

ENTRY = re.compile(r'^\s*([A-Za-z_][A-Za-z0-9_]*)\s+"(.*)"\s*$')


def c_text(text):
    out = []
    for byte in text.replace('""', '"').encode("cp1252", errors="replace"):
        ch = chr(byte)
        if byte >= 0x80:
            out.append("\\%03o" % byte)
        elif ch == '"':
            out.append('\\"')
        else:
            out.append(ch)  # the script's own escapes (\n, \\) are C escapes too
    return "".join(out)


rows = []
with open(sys.argv[1], encoding="utf-8") as f:
    for line in f:
        m = ENTRY.match(line)
        if m:
            rows.append('{%s, "%s"},\n' % (m.group(1), c_text(m.group(2))))
with open(sys.argv[2], "w", encoding="ascii") as out:
    out.writelines(rows)
