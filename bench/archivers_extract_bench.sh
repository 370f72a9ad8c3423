#!/usr/bin/env bash
# archivers_extract_bench.sh <build-tree> [megabytes] [runs]: the archiver stand-ins' extraction
# against the native tools and the plain Wine file loop, in the same run.
#
# Makes MEGABYTES (default 100) of data from a fixed seed (text-like lines with repeats and
# random blocks, in 20 files), packs it with Debian's jlha (-lh5-) and arj (method 1), then for
# each format times RUNS rounds (default 5), the three contenders taking turns within a round:
#   - native: lhasa x / arj x,
#   - ours under Wine: LHA.EXE e /x1 /m1 / ARJ.EXE x -i -jyco from the tree's program folder,
#   - the plain Wine file loop: archivers_copy_loop.exe copying the 20 source files (the same
#     bytes written, read from plain files: the most a Win32 program does here),
# and prints the median of each with MB/s and our share of the native rate (goal: at least
# 0.5). Wine runs include Wine's process start, printed alone as the median of an empty run.
# Everything it writes (in <tree>/bench-archivers) is deleted when it ends.
#
# Build first:  cmake --build <build-tree> --target lha_standin arj_standin archivers_copy_loop
set -euo pipefail
tree="$(cd "$1" && pwd)"
mb="${2:-100}"
runs="${3:-5}"
work="$tree/bench-archivers"
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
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

wine_run() { "$tree/wine-run" "$@"; }
empty_run() { wine_run "$tree/bin/LHA.EXE" || true; }   # its usage message only
win() { echo "Z:${1//\//\\}"; }

# one timed run into a fresh out folder: the wall time in seconds
timed() {
  rm -rf "$work/out" && mkdir -p "$work/out"
  local start end
  start=$(date +%s.%N)
  (cd "$work/out" && "$@" >/dev/null 2>&1) || { echo "archivers_extract_bench: failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
check() {   # the last extraction gave the source's bytes
  cmp -s "$work/src/file07.dat" "$work/out/file07.dat" || { echo "archivers_extract_bench: $1 differs" >&2; exit 1; }
}

declare -a n_lzh=() o_lzh=() n_arj=() o_arj=() loop=() empty=()
for round in $(seq 1 "$runs"); do
  n_lzh+=("$(timed lhasa xq "$work/bench.lzh")"); check "lhasa"
  o_lzh+=("$(timed wine_run "$tree/bin/LHA.EXE" e /x1 /m1 "$(win "$work/bench.lzh")" "$(win "$work/out")\\")"); check "LHA.EXE"
  loop+=("$(timed wine_run "$tree/bin/archivers_copy_loop.exe" "$(win "$work/src")" "$(win "$work/out")")"); check "the file loop"
  n_arj+=("$(timed arj x -y "$work/bench.arj")"); check "arj"
  o_arj+=("$(timed wine_run "$tree/bin/ARJ.EXE" x -i -jyco "$(win "$work/bench.arj")" "$(win "$work/out")\\")"); check "ARJ.EXE"
  empty+=("$(timed empty_run)")
done
m_nl=$(median "${n_lzh[@]}"); m_ol=$(median "${o_lzh[@]}"); m_na=$(median "${n_arj[@]}")
m_oa=$(median "${o_arj[@]}"); m_loop=$(median "${loop[@]}"); m_empty=$(median "${empty[@]}")

rate() { echo "scale=1; $bytes / 1048576 / $1" | bc -l; }
printf 'data: %d MB in 20 files; medians of %d alternating runs\n' "$((bytes / 1048576))" "$runs"
printf '%-34s %8.2f s %8s MB/s\n' "lhasa x (native)" "$m_nl" "$(rate "$m_nl")"
printf '%-34s %8.2f s %8s MB/s\n' "LHA.EXE e /x1 (ours, Wine)" "$m_ol" "$(rate "$m_ol")"
printf '%-34s %8.2f s %8s MB/s\n' "arj x (native)" "$m_na" "$(rate "$m_na")"
printf '%-34s %8.2f s %8s MB/s\n' "ARJ.EXE x (ours, Wine)" "$m_oa" "$(rate "$m_oa")"
printf '%-34s %8.2f s %8s MB/s\n' "plain file loop (Wine)" "$m_loop" "$(rate "$m_loop")"
printf '%-34s %8.2f s\n' "Wine start of an empty run" "$m_empty"
printf 'ours / native: lzh %.2f, arj %.2f (goal: at least 0.5)\n' \
  "$(echo "$m_nl / $m_ol" | bc -l)" "$(echo "$m_na / $m_oa" | bc -l)"
printf 'ours / plain file loop: lzh %.2f, arj %.2f\n' \
  "$(echo "$m_loop / $m_ol" | bc -l)" "$(echo "$m_loop / $m_oa" | bc -l)"
