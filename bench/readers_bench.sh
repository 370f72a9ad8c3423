#!/usr/bin/env bash
# readers_bench.sh <build-tree> [entries...]: coffer32's own header readers against the native
# listers and the plain Wine read of the same file, in the same run.
#
# For each ENTRIES (default 1000 10000 100000: 1x, 10x, 100x) makes an ARJ, an LZH (level 1,
# stored) and a tar archive of that many small members with Python from a fixed seed (the ARJ
# and LZH headers written as the archivers write them, checked by arj and lhasa), then times
#   - arj l, lhasa l and tar tf (natively; median of three),
#   - readers_bench.exe under Wine: the reader alone over the file, and the plain Wine loop
#     reading the whole file (the ceiling), taking turns (medians of five).
# Goal: the readers list at least half the native entries per second; scaling linear (x10 per
# x10 entries).
# The archives (in <tree>/bench-readers) are deleted when it ends, unless READERS_BENCH_KEEP is
# set (coffer_ops_bench.sh opens the last count's afterwards, then deletes them).
#
# Build first:  cmake --build <build-tree> --target readers_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)
here="$(cd "$(dirname "$0")" && pwd)"
work="$tree/bench-readers"
[ -n "${READERS_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
for n in "${counts[@]}"; do
rm -rf "$work"
mkdir -p "$work"
echo "== $n entries (load $(cut -d' ' -f1-3 /proc/loadavg))"
/usr/bin/python3 - "$work" "$n" <<'PY'
import io, random, struct, sys, tarfile, zlib
work, n = sys.argv[1], int(sys.argv[2])
r = random.Random(25)
names = [f"dir{r.randint(0, 99):02d}/file{i:06d}.{r.choice(['txt', 'dat', 'bin'])}" for i in range(n)]
datas = [bytes(r.getrandbits(8) for _ in range(r.randint(0, 40))) for _ in range(256)]
dos = (41 << 25) | (7 << 21) | (15 << 16) | (12 << 11) | (20 << 5) | 15

def arj_header(basic):
    return struct.pack('<HH', 0xEA60, len(basic)) + basic + struct.pack('<I', zlib.crc32(basic)) + b'\0\0'

def arj_basic(name, ftype, data):
    fixed = struct.pack('<BBBBBBBBIIIIHHH', 30, 11, 1, 0, 0x10, 0, ftype, 0, dos, len(data), len(data),
                        zlib.crc32(data), 0, 0x20, 0)
    return fixed + name.encode() + b'\0' + b'\0'

with open(f'{work}/bench.arj', 'wb') as f:
    f.write(arj_header(arj_basic('bench.arj', 2, b'')))
    for i, name in enumerate(names):
        d = datas[i % 256]
        f.write(arj_header(arj_basic(name, 0, d)) + d)
    f.write(struct.pack('<HH', 0xEA60, 0))

def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc
crcs = [crc16(d) for d in datas]

with open(f'{work}/bench.lzh', 'wb') as f:
    for i, name in enumerate(names):
        d = datas[i % 256]
        nm = name.encode().replace(b'/', b'\\')
        body = struct.pack('<5sIIIBB', b'-lh0-', len(d), len(d), dos, 0x20, 1) + bytes([len(nm)]) + nm + \
            struct.pack('<H', crcs[i % 256]) + b'M' + b'\0\0'
        f.write(bytes([len(body), sum(body) & 0xFF]) + body + d)
    f.write(b'\0')

with tarfile.open(f'{work}/bench.tar', 'w', format=tarfile.GNU_FORMAT) as t:
    for i, name in enumerate(names):
        d = datas[i % 256]
        info = tarfile.TarInfo(name)
        info.size = len(d)
        info.mtime = 1626344431
        t.addfile(info, io.BytesIO(d))
PY
best() {   # median of three, milliseconds, of a command whose output is discarded
  local t=()
  for _ in 1 2 3; do
    local s e
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s%N)
    t+=($(( (e - s) / 1000000 )))
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n 2p
}
count_arj=$(arj l "$work/bench.arj" | grep -c '^dir' || true)
count_lzh=$(lhasa l "$work/bench.lzh" | grep -c ' dir' || true)
count_tar=$(tar tf "$work/bench.tar" | wc -l)
t_arj=$(best arj l "$work/bench.arj")
t_lzh=$(best lhasa l "$work/bench.lzh")
t_tar=$(best tar tf "$work/bench.tar")
echo "native arj l: $count_arj entries in $t_arj ms = $(( count_arj * 1000 / (t_arj > 0 ? t_arj : 1) )) entries/s"
echo "native lhasa l: $count_lzh entries in $t_lzh ms = $(( count_lzh * 1000 / (t_lzh > 0 ? t_lzh : 1) )) entries/s"
echo "native tar tf: $count_tar entries in $t_tar ms = $(( count_tar * 1000 / (t_tar > 0 ? t_tar : 1) )) entries/s"
w() { echo "Z:${1//\//\\}"; }
"$here/../tools/test-session" "$tree" "$tree/wine-run" "$tree/bin/readers_bench.exe" \
  "$(w "$work/bench.arj")" 3 "$(w "$work/bench.lzh")" 2 "$(w "$work/bench.tar")" 5
done
