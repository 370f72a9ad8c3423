#!/usr/bin/env bash
# mailfe_bench.sh <build-tree> [MB]: coffer32's encoded-file front end on a news batch against
# sharutils uudecode, in the same run.
#
# Makes (fixed seed) a batch of about MB (default 100) megabytes: six files, each uuencoded and
# split into posts of 5,000 lines with news headers and "name (i/N)" subjects, posts of all files
# interleaved. Times uudecode on the same files' unsplit uuencoded form, then mailfe_bench.exe
# under Wine (open and list, then extract all), and compares the outputs byte for byte.
# Goal: at least half of uudecode's throughput, memory flat. Everything written is deleted.
#
# Build first:  cmake --build <build-tree> --target mailfe_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
mb="${2:-100}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$tree/bench-mailfe"
rm -rf "$work"
mkdir -p "$work/src" "$work/native" "$work/coffer"
trap 'rm -rf "$work"' EXIT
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
echo "batch: $((size / 1048576)) MB"
start=$(date +%s.%N)
for u in "$work"/src/*.uue; do uudecode -o "$work/native/$(basename "${u%.uue}")" "$u"; done
native_ms=$(echo "($(date +%s.%N) - $start) * 1000" | bc | cut -d. -f1)
echo "sharutils uudecode of the unsplit files: $native_ms ms, $(echo "scale=1; $size / 1048576 * 1000 / $native_ms" | bc) MB/s"
winbatch="Z:${work//\//\\}\\batch.txt"
winout="Z:${work//\//\\}\\coffer"
"$here/../tools/test-session" "$tree" "$tree/wine-run" "$tree/bin/mailfe_bench.exe" "$winbatch" "$winout"
for f in "$work"/native/*; do cmp "$f" "$work/coffer/$(basename "$f")" && echo "$(basename "$f"): identical"; done
