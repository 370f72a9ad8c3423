#!/usr/bin/env bash
# cy32_bench.sh <build-tree> [MB]: the zip writing and extraction benchmark of cy32.dll.
#
# Makes about MB (default 200) of mixed files (text, random data, zeros, many small files)
# from a fixed seed, then in the same run times
#   - writing: Debian's zip -r natively, cy32.dll's zip entry at the default level under Wine
#     (cy32_bench.exe write) and a plain copy loop of the tree under Wine, with both archive
#     sizes;
#   - Debian's unzip, natively: extract (unzip -q -o -d) and test (unzip -tq);
#   - cy32.dll under Wine (cy32_bench.exe): extract and test;
#   - a plain ReadFile/WriteFile copy of the extracted tree under Wine (the platform ceiling).
# and prints MB/s of plain data for each, and cy32's share of zip's and unzip's throughput.
# Then the writer's cost per file: for each of SMALL_COUNTS (environment, default
# "1000 10000 100000": 1x, 10x, 100x) files of 1 KiB, zip -r natively, cy32's zip entry and the
# plain Wine loop that reads every file once (goal: cy32 within 1.25x of that loop per file),
# taking turns SMALL_RUNS times (environment, default 3; the loop before the zip in every other
# run; and alone in a process of its own, the ceiling); the medians are printed. Then, between each count and the next, the cost of each extra
# file (the difference of the medians over the difference of the counts): the figure without the
# run's fixed cost (the temporary's creation, the drive's type, the worker threads' start).
#
# MB 0 leaves out the large tree (the per-file figures only). BEFORE=<an earlier cy32.dll>
# (copied into the tree's bin folder) writes the small files beside ours in every round, for
# before/after figures from the same runs.
#
# Build first:  cmake --build <build-tree> --target cy32 cy32_bench
# Run:          bench/cy32_bench.sh /work/build-cy32/x86_64
# Needs a Wine prefix for the tree (made by tools/test-session or tools/wine-prefix).
# Everything it writes (in <tree>/bench-cy32) is deleted when it ends.
set -euo pipefail
tree="$(cd "$1" && pwd)"
mb="${2:-200}"
[ -z "${BEFORE:-}" ] || BEFORE="$(cd "$(dirname "$BEFORE")" && pwd)/$(basename "$BEFORE")"
work="$tree/bench-cy32"
rm -rf "$work"
mkdir -p "$work/data"
trap 'rm -rf "$work"' EXIT
cd "$work"
win="Z:${work//\//\\}"
timeit() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); /usr/bin/python3 -c "print($e - $s)"; }
if [ "$mb" -gt 0 ]; then
/usr/bin/python3 - "$mb" <<'PY'
import os, random, sys
mb = int(sys.argv[1])
r = random.Random(56)
words = [b'archivo', b'carpeta', b'comprimido', b'datos', b'prueba', b'linea\n', b'zip', b'coffer']
def text(n):
    out = bytearray()
    while len(out) < n:
        out += b' '.join(r.choice(words) for _ in range(64)) + b'\n'
    return bytes(out[:n])
def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'wb').write(data)
MB = 1 << 20
share = mb * MB
for i in range(share * 40 // 100 // (2 * MB)):            # 40 %: text, 2 MB each
    put(f'data/text/t{i:03d}.txt', text(2 * MB))
for i in range(share * 25 // 100 // (5 * MB)):            # 25 %: incompressible, 5 MB each
    put(f'data/random/r{i:03d}.bin', r.randbytes(5 * MB))
for i in range(share * 10 // 100 // (16 * 1024)):         # 10 %: many small files
    put(f'data/small/{i // 200:02d}/s{i:05d}.txt', text(16 * 1024))
for i in range(share * 25 // 100 // (10 * MB)):           # 25 %: mostly zeros with some data
    put(f'data/sparse/z{i:02d}.dat', (b'\0' * (MB - 4096) + r.randbytes(4096)) * 10)
PY
rm -f bench.zip
t_z=$(timeit sh -c 'cd data && zip -q -r ../bench.zip .')
plain=$(du -sb data | cut -f1)
echo "archive: $(du -b bench.zip | cut -f1) bytes, $plain bytes of files"
rate() { /usr/bin/python3 -c "print('%8.1f' % ($plain / $1 / 1e6))"; }

# Writing: Debian's zip -r against the zip entry (cy32_bench.exe write: timed inside the
# process, so Wine's start-up is not counted) and a plain copy loop of the same tree under
# Wine (the platform's ceiling for touching every file).
z_size=$(du -b bench.zip | cut -f1)
echo "zip -r            $(rate "$t_z") MB/s  ($t_z s); archive $z_size bytes"
rm -f cy32-bench.zip
wout=$("$tree/wine-run" "$tree/bin/cy32_bench.exe" "Z:${tree//\//\\}\\bin\\cy32.dll" write "$win\\cy32-bench.zip" "$win\\data" 2>/dev/null)
echo "$wout"
c_size=$(du -b cy32-bench.zip | cut -f1)
cy_z=$(echo "$wout" | awk '$1 == "cy32" && $2 == "zip" && $3 ~ /^[0-9]/ {print $3}')
/usr/bin/python3 -c "
zr = $plain / $t_z / 1e6
print('cy32 archive $c_size bytes: %+.2f %% against zip -r (goal: at most +2 %%)' % (100.0 * $c_size / $z_size - 100))
print('cy32 / zip -r: %.0f %% of the throughput (goal: at least 80 %%)' % (100 * $cy_z / zr))"
unzip -tq cy32-bench.zip >/dev/null && echo "cy32 archive passes unzip -t"
rm -rf cy32-bench.zip cy32-bench.zip.copy
rm -rf unzip-out
t_x=$(timeit unzip -q -o bench.zip -d unzip-out)
t_t=$(timeit unzip -tq bench.zip)
echo "unzip extract     $(rate "$t_x") MB/s  ($t_x s)"
echo "unzip test        $(rate "$t_t") MB/s  ($t_t s)"

out=$("$tree/wine-run" "$tree/bin/cy32_bench.exe" "Z:${tree//\//\\}\\bin\\cy32.dll" "$win\\bench.zip" "$win" 2>/dev/null)
echo "$out"
diff -r -q unzip-out cy32-out && echo "cy32 tree identical to unzip's"
cy_x=$(echo "$out" | awk '/cy32 extract/ {print $3}')
cy_t=$(echo "$out" | awk '/cy32 test/ {print $3}')
/usr/bin/python3 -c "
ux, ut = $plain / $t_x / 1e6, $plain / $t_t / 1e6
print('cy32 / unzip: extract %.0f %%, test %.0f %% (goal: at least 80 %%)' % (100 * $cy_x / ux, 100 * $cy_t / ut))"
rm -rf data unzip-out cy32-out copy-out
fi

# The writer's cost per file on many small files.
med() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
counts=() tot_zip=() tot_read=() tot_cy=()   # per count: the medians' whole-run times (ms)
# The plain read loop in a process of its own, as its first work (in the zip's process it ran
# up to twice as slow after the zip as before it).
read_alone() {
  pa+=("$("$tree/wine-run" "$tree/bin/cy32_bench.exe" read "$win\\small" 2>/dev/null | sed -n 's/^plain read loop .* \([0-9.]*\) ms a file.*/\1/p')")
}
for count in ${SMALL_COUNTS:-1000 10000 100000}; do
  rm -rf small small.zip cy32-small.zip cy32-small.zip.copy
  /usr/bin/python3 - "$count" <<'PY'
import os, random, sys
n = int(sys.argv[1])
r = random.Random(57)
words = [b'archivo', b'carpeta', b'datos', b'prueba', b'zip', b'coffer', b'linea', b'texto']
for i in range(n):
    d = 'small/d%03d' % (i // 1000)
    if i % 1000 == 0:
        os.makedirs(d, exist_ok=True)
    with open('%s/f%06d.txt' % (d, i), 'wb') as f:
        f.write((b' '.join(r.choice(words) for _ in range(200))[:1020] + b'%04d' % (i % 10000)).ljust(1024, b'.'))
PY
  ts=() pc=() pr=() pb=() pa=()
  for run in $(seq "${SMALL_RUNS:-3}"); do
    rm -rf small.zip cy32-small.zip cy32-small.zip.copy
    ts+=("$(timeit sh -c 'cd small && zip -q -r ../small.zip .')")
    order=(); [ $((run % 2)) = 0 ] && order=(read-first)
    [ $((run % 2)) = 0 ] && read_alone
    wout=$("$tree/wine-run" "$tree/bin/cy32_bench.exe" "Z:${tree//\//\\}\\bin\\cy32.dll" write "$win\\cy32-small.zip" "$win\\small" "${order[@]}" 2>/dev/null)
    [ $((run % 2)) = 1 ] && read_alone
    pc+=("$(echo "$wout" | sed -n 's/^cy32 zip per file \([0-9.]*\) ms.*/\1/p')")
    pr+=("$(echo "$wout" | sed -n 's/^plain read loop .* \([0-9.]*\) ms a file.*/\1/p')")
    if [ -n "${BEFORE:-}" ]; then
      unzip -tq cy32-small.zip >/dev/null || { echo "cy32_bench: our archive fails unzip -t" >&2; exit 1; }
      rm -rf cy32-small.zip cy32-small.zip.copy
      wout=$("$tree/wine-run" "$tree/bin/cy32_bench.exe" "Z:${BEFORE//\//\\}" write "$win\\cy32-small.zip" "$win\\small" "${order[@]}" 2>/dev/null)
      pb+=("$(echo "$wout" | sed -n 's/^cy32 zip per file \([0-9.]*\) ms.*/\1/p')")
    fi
  done
  t_s=$(med "${ts[@]}"); per_cy=$(med "${pc[@]}"); per_read=$(med "${pa[@]}")
  echo "== $count files of 1 KiB (${SMALL_RUNS:-3} alternating runs, medians; load $(cut -d' ' -f1-3 /proc/loadavg))"
  /usr/bin/python3 -c "print('zip -r            %.3f ms a file (%.2f s)' % ($t_s * 1000 / $count, $t_s))"
  echo "plain read loop (ceiling, own process) $per_read ms a file (runs: ${pa[*]})"
  echo "plain read loop in the zip's process $(med "${pr[@]}") ms a file (runs: ${pr[*]}; after the zip in odd runs)"
  echo "cy32 zip per file $per_cy ms (runs: ${pc[*]})"
  [ -n "${BEFORE:-}" ] && echo "cy32 zip per file, before: $(med "${pb[@]}") ms (runs: ${pb[*]})"
  unzip -tq cy32-small.zip >/dev/null && echo "cy32 archive passes unzip -t"
  /usr/bin/python3 -c "print('cy32 zip / plain read loop per file: %.2f (goal: at most 1.25); cy32 / zip -r: %.2f' % ($per_cy / $per_read, $per_cy * $count / 1000 / $t_s))"
  rm -rf small small.zip cy32-small.zip cy32-small.zip.copy
  counts+=("$count")
  tot_zip+=("$(echo "$t_s * 1000" | bc -l)") tot_read+=("$(echo "$per_read * $count" | bc -l)") tot_cy+=("$(echo "$per_cy * $count" | bc -l)")
done
for ((i = 1; i < ${#counts[@]}; i++)); do
  /usr/bin/python3 -c "
a, b = ${counts[i-1]}, ${counts[i]}
z = (${tot_zip[i]} - ${tot_zip[i-1]}) / (b - a)
r = (${tot_read[i]} - ${tot_read[i-1]}) / (b - a)
c = (${tot_cy[i]} - ${tot_cy[i-1]}) / (b - a)
print('== each extra file from %d to %d files: zip -r %.3f ms, plain read loop (ceiling) %.3f ms, cy32 zip %.3f ms' % (a, b, z, r, c))
print('   cy32 / plain read loop %.2f (goal: at most 1.25); cy32 / zip -r %.2f' % (c / r, c / z))"
done
