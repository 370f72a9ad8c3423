#!/usr/bin/env bash
# archivers_extract_bench.sh <build-tree> [megabytes]: the archiver stand-ins' extraction against
# the native tools, in the same run.
#
# Makes MEGABYTES (default 100) of data from a fixed seed (text-like lines with repeats and
# random blocks, in 20 files), packs it with Debian's jlha (-lh5-) and arj (method 1), then times,
# best of three, extracting everything
#   - natively: lhasa x and arj x,
#   - under Wine: LHA.EXE e /x1 /m1 and ARJ.EXE x -i -jyco from the tree's program folder (each
#     run includes Wine's process start, measured alone as the cost of an empty run).
# Goal: the stand-ins extract at least half the native bytes per second.
#
# Build first:  cmake --build <build-tree> --target lha_standin arj_standin
set -euo pipefail
tree="$(cd "$1" && pwd)"
mb="${2:-100}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$tree/bench-archivers"
rm -rf "$work"
mkdir -p "$work/src"
/usr/bin/python3 - "$work/src" "$mb" <<'PY'
import os, random, sys
out, mb = sys.argv[1], int(sys.argv[2])
r = random.Random(44)
words = [bytes(r.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(r.randint(2, 9))) for _ in range(3000)]
per_file = mb * 1024 * 1024 // 20
for i in range(20):
    with open(os.path.join(out, "file%02d.dat" % i), "wb") as f:
        left = per_file
        while left > 0:
            if r.random() < 0.1:
                chunk = r.randbytes(4096)
            else:
                chunk = b" ".join(r.choice(words) for _ in range(700)) + b"\r\n"
            chunk = chunk[:left]
            f.write(chunk)
            left -= len(chunk)
PY
(cd "$work/src" && jlha a "$work/bench.lzh" file*.dat >/dev/null 2>&1)
(cd "$work/src" && arj a -m1 -y "$work/bench.arj" file*.dat >/dev/null)
bytes=$(du -cb "$work"/src/file*.dat | tail -1 | cut -f1)

best_of_three() {   # command...: the best wall time in seconds
  local best=""
  for _ in 1 2 3; do
    rm -rf "$work/out" && mkdir -p "$work/out"
    local start end t
    start=$(date +%s.%N)
    (cd "$work/out" && "$@" >/dev/null 2>&1)
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}

wine_run() { "$tree/wine-run" "$@"; }
win_out=$(wine_run winepath -w "$work/out" 2>/dev/null | tr -d '\r')
win_lzh=$(wine_run winepath -w "$work/bench.lzh" 2>/dev/null | tr -d '\r')
win_arj=$(wine_run winepath -w "$work/bench.arj" 2>/dev/null | tr -d '\r')

native_lzh=$(best_of_three lhasa xq "$work/bench.lzh")
native_arj=$(best_of_three arj x -y "$work/bench.arj")
empty=$(best_of_three wine_run "$tree/bin/LHA.EXE")
ours_lzh=$(best_of_three wine_run "$tree/bin/LHA.EXE" e /x1 /m1 "$win_lzh" "$win_out\\")
ours_arj=$(best_of_three wine_run "$tree/bin/ARJ.EXE" x -i -jyco "$win_arj" "$win_out\\")
cmp -s "$work/src/file07.dat" "$work/out/file07.dat" || { echo "archivers_extract_bench: the last extraction differs" >&2; exit 1; }

rate() { echo "scale=1; $bytes / 1048576 / $1" | bc -l; }
printf '%-28s %8s s %8s MB/s\n' "data: $((bytes / 1048576)) MB in 20 files" "" ""
printf '%-28s %8.2f s %8s MB/s\n' "lhasa x (native)" "$native_lzh" "$(rate "$native_lzh")"
printf '%-28s %8.2f s %8s MB/s\n' "LHA.EXE e /x1 (Wine)" "$ours_lzh" "$(rate "$ours_lzh")"
printf '%-28s %8.2f s %8s MB/s\n' "arj x (native)" "$native_arj" "$(rate "$native_arj")"
printf '%-28s %8.2f s %8s MB/s\n' "ARJ.EXE x (Wine)" "$ours_arj" "$(rate "$ours_arj")"
printf '%-28s %8.2f s\n' "Wine start of an empty run" "$empty"
printf 'ratio to native: lzh %.2f, arj %.2f (goal: at least 0.5)\n' \
  "$(echo "$native_lzh / $ours_lzh" | bc -l)" "$(echo "$native_arj / $ours_arj" | bc -l)"
printf 'ratio without the Wine start: lzh %.2f, arj %.2f\n' \
  "$(echo "$native_lzh / ($ours_lzh - $empty)" | bc -l)" "$(echo "$native_arj / ($ours_arj - $empty)" | bc -l)"
