#!/usr/bin/env bash
# mailfe_bench.sh <build-tree> [MB...]: coffer32's encoded-file front end on a news batch against
# sharutils uudecode, in the same run.
#
# For each size (default 1 10 100: 1x, 10x, 100x) makes (fixed seed) a batch of about MB megabytes: six files, each uuencoded and
# split into posts of 5,000 lines with news headers and "name (i/N)" subjects, posts of all files
# interleaved. Times, in alternated runs (MAILFE_RUNS, default 3), uudecode on the same files'
# unsplit uuencoded form, the plain Wine file loop (read the batch once, write what uudecode
# writes) and mailfe_bench.exe under Wine (open and list, then extract all); prints the medians
# and compares the outputs byte for byte.
# Goal: at least half of uudecode's throughput, memory flat. Everything written is deleted.
#
# Build first:  cmake --build <build-tree> --target mailfe_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 100)
here="$(cd "$(dirname "$0")" && pwd)"
work="$tree/bench-mailfe"
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
for mb in "${sizes[@]}"; do
rm -rf "$work"
mkdir -p "$work/src" "$work/native" "$work/coffer"
/usr/bin/python3 - "$work" "$mb" <<'PY'
import os, random, subprocess, sys
work, mb = sys.argv[1], int(sys.argv[2])
r = random.Random(27)
per_file = mb * 1024 * 1024 * 3 // 4 // 6      # uuencode grows data by about 4/3
posts = []
for k in range(6):
    name = "file%d.bin" % k
    path = os.path.join(work, "src", name)
    with open(path, "wb") as f:
        f.write(r.randbytes(per_file))
    enc = subprocess.run(["uuencode", path, name], capture_output=True, check=True).stdout
    with open(os.path.join(work, "src", name + ".uue"), "wb") as f:
        f.write(enc)
    lines = enc.split(b"\n")
    pieces = [lines[i:i + 5000] for i in range(0, len(lines), 5000)]
    for i, p in enumerate(pieces, 1):
        posts.append((i, k, b"From: poster@example.org\nNewsgroups: alt.binaries.test\nSubject: %s (%d/%d)\n\n"
                      % (name.encode(), i, len(pieces)) + b"\n".join(p) + b"\n\n"))
posts.sort(key=lambda t: (t[0], t[1]))
with open(os.path.join(work, "batch.txt"), "wb") as f:
    for _, _, text in posts:
        f.write(text)
PY
size=$(stat -c %s "$work/batch.txt")
echo "== batch: $((size / 1048576)) MB (load $(cut -d' ' -f1-3 /proc/loadavg))"
winbatch="Z:${work//\//\\}\\batch.txt"
winout="Z:${work//\//\\}\\coffer"
runs="${MAILFE_RUNS:-3}"
# Alternated runs on a shared machine: uudecode, the plain Wine file loop and coffer32 in turn,
# each figure the median of its runs.
"$here/../tools/test-session" "$tree" bash -c '
  tree=$1 work=$2 winbatch=$3 winout=$4 runs=$5
  for ((i = 1; i <= runs; i++)); do
    rm -f "$work"/native/* "$work"/coffer/*
    start=$(date +%s.%N)
    for u in "$work"/src/*.uue; do uudecode -o "$work/native/$(basename "${u%.uue}")" "$u"; done
    echo "uudecode: $(echo "($(date +%s.%N) - $start) * 1000" | bc | cut -d. -f1) ms"
    "$tree/wine-run" "$tree/bin/mailfe_bench.exe" --ceiling "$winbatch" "$winout"
    "$tree/wine-run" "$tree/bin/mailfe_bench.exe" "$winbatch" "$winout"
  done' _ "$tree" "$work" "$winbatch" "$winout" "$runs" | tee "$work/runs.log" | grep -v "^batch "
for f in "$work"/native/*; do cmp "$f" "$work/coffer/$(basename "$f")" && echo "$(basename "$f"): identical"; done
/usr/bin/python3 - "$work/runs.log" "$size" <<'PY'
import re, statistics, sys
text = open(sys.argv[1]).read()
mb = int(sys.argv[2]) / 1048576
def med(pattern):
    v = [float(x) for x in re.findall(pattern, text)]
    return statistics.median(v) if v else float("nan")
native = med(r"uudecode: (\d+) ms")
loop = med(r"plain file loop: .*together (\d+) ms")
ours = med(r"open \+ extract: (\d+) ms")
print("medians: uudecode %.0f ms (%.0f MB/s), plain Wine file loop %.0f ms (%.0f MB/s), coffer32 %.0f ms (%.0f MB/s)"
      % (native, mb * 1000 / native, loop, mb * 1000 / loop, ours, mb * 1000 / ours))
print("coffer32 / uudecode throughput: %.2fx (goal 0.5x); plain loop / uudecode: %.2fx" % (native / ours, native / loop))
PY
done
