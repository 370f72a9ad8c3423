#!/usr/bin/env bash
# coffer_extract_bench.sh <build-tree> [counts...]: coffer32's own Extract of many small files and
# of a big tree, against its compression library alone, the plain Wine loop and Debian's unzip,
# in the same run.
#
# For each COUNT (default 1000 10000 100000: 1x, 10x, 100x) a zip of COUNT files of 1 KiB (1,000
# to a folder, text from a fixed seed, made by zip -r) is extracted RUNS times (environment,
# default 3), the four contenders taking turns (the library and ours in alternating order), each
# into a fresh folder:
#   - unzip -q -o natively (wall time),
#   - cy32_bench.exe extract: the library alone, with recording callbacks,
#   - coffer_ops_bench.exe: coffer32's open and Extract on its real list, with its status bar,
#     meter and status-text hook (the extract step alone is counted),
#   - coffer_ops_bench.exe --plain: the plain Wine loop creating, writing and closing the same
#     files (the least any extraction of them costs under Wine).
# (A count of 0 alone runs the tree only.) Then TREE_MB (environment, default 200; 0 skips it) of mixed files (text, random, zeros, small
# files) the same way; the plain loop there copies unzip's tree (coffer_ops_bench.exe --copy).
# Wine figures are timed inside the process: Wine's start is not counted.
# Prints the medians, ms per file, and coffer32 / library (goals: 1.25 for the small files, 1.1 for
# the tree) and library / plain loop (goal 1.1). Every output is compared with unzip's tree.
# Everything written (in <tree>/bench-extract) is deleted when it ends.
# NOW=<a coffer_ops_bench.exe> (default the tree's own) runs that one as ours: a copy taken before
# further builds keeps a long run steady.
# BEFORE=<another coffer_ops_bench.exe> (a build of an earlier version, copied into the tree's
# bin folder so that it finds the same DLLs) adds it as a fifth contender in every round, for
# before/after figures from the same runs.
#
# Build first:  cmake --build <build-tree> --target coffer32 cy32 cy32_bench coffer_ops_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)
runs="${RUNS:-3}"
tree_mb="${TREE_MB:-200}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$tree/bench-extract"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
win() { echo "Z:${1//\//\\}"; }

make_small() {   # count -> $work/src (COUNT files of 1 KiB)
  /usr/bin/python3 - "$work/src" "$1" <<'PY'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
r = random.Random(45)
words = [b'archivo', b'carpeta', b'datos', b'prueba', b'zip', b'coffer', b'linea', b'texto']
for i in range(n):
    d = os.path.join(root, 'd%03d' % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(d, exist_ok=True)
    body = b' '.join(r.choice(words) for _ in range(200))[:1020] + b'%04d' % (i % 10000)
    with open(os.path.join(d, 'f%06d.txt' % i), 'wb') as f:
        f.write(body.ljust(1024, b'.'))
PY
}

make_tree() {   # megabytes -> $work/src (cy32_bench.sh's kinds of files)
  /usr/bin/python3 - "$work/src" "$1" <<'PY'
import os, random, sys
root, mb = sys.argv[1], int(sys.argv[2])
r = random.Random(56)
words = [b'archivo', b'carpeta', b'comprimido', b'datos', b'prueba', b'linea\n', b'zip', b'coffer']
def text(n):
    out = bytearray()
    while len(out) < n:
        out += b' '.join(r.choice(words) for _ in range(64)) + b'\n'
    return bytes(out[:n])
def put(path, data):
    path = os.path.join(root, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'wb').write(data)
MB = 1 << 20
share = mb * MB
for i in range(share * 40 // 100 // (2 * MB)):
    put(f'text/t{i:03d}.txt', text(2 * MB))
for i in range(share * 25 // 100 // (5 * MB)):
    put(f'random/r{i:03d}.bin', r.randbytes(5 * MB))
for i in range(share * 10 // 100 // (16 * 1024)):
    put(f'small/{i // 200:02d}/s{i:05d}.txt', text(16 * 1024))
for i in range(share * 25 // 100 // (10 * MB)):
    put(f'sparse/z{i:02d}.dat', (b'\0' * (MB - 4096) + r.randbytes(4096)) * 10)
PY
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
ms_of() { local s; s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "($(date +%s.%N) - $s) * 1000" | bc | cut -d. -f1; }
session() { "$here/../tools/test-session" "$tree" "$@"; }

# One round of the four contenders on $work/bench.zip; appends each figure (ms) to the lists.
# $1: "small COUNT" or "tree".
# The earlier build: into a folder of its own, compared like ours. It runs before the library in
# even rounds and last in odd ones, so that neither build always follows the same 200 MB write.
round_no=0
run_before() {
  local out
  mkdir -p "$work/before"
  out=$("$tree/wine-run" "$BEFORE" "$(win "$work/bench.zip")" "$(win "$work/before")")
  b_ms+=("$(echo "$out" | sed -n 's/^extract: \([0-9]*\) ms.*/\1/p')")
  diff -r -q "$work/native" "$work/before" >/dev/null || { echo "coffer_extract_bench: the earlier tree differs" >&2; exit 1; }
  rm -rf "$work/before"
}

run_library() {
  local out
  out=$("$tree/wine-run" "$tree/bin/cy32_bench.exe" "$(win "$tree/bin/cy32.dll")" extract \
        "$(win "$work/bench.zip")" "$(win "$work/lib")")
  l_ms+=("$(echo "$out" | sed -n 's/.*(\([0-9.]*\) s,.*/\1/p' | awk '{print $1 * 1000}')")
}

run_ours() {
  local out
  mkdir -p "$work/ours"
  out=$("$tree/wine-run" "${NOW:-$tree/bin/coffer_ops_bench.exe}" "$(win "$work/bench.zip")" "$(win "$work/ours")")
  echo "$out" | grep -q "^extract: .*failed" && { echo "coffer_extract_bench: coffer32's extract failed" >&2; exit 1; }
  o_ms+=("$(echo "$out" | sed -n 's/^extract: \([0-9]*\) ms.*/\1/p')")
}

round() {
  rm -rf "$work/native" "$work/lib" "$work/ours" "$work/plain" "$work/before"
  round_no=$((round_no + 1))
  n_ms+=("$(ms_of unzip -q -o "$work/bench.zip" -d "$work/native")")
  local out
  [ -n "${BEFORE:-}" ] && [ $((round_no % 2)) = 0 ] && run_before
  # The library and ours take turns at coming first: the one that follows the other's write
  # meets its write-back.
  if [ $((round_no % 2)) = 1 ]; then run_library; run_ours; else run_ours; run_library; fi
  if [ "$1" = small ]; then
    out=$("$tree/wine-run" "$tree/bin/coffer_ops_bench.exe" --plain "$2" 1024 "$(win "$work/plain")")
  else
    out=$("$tree/wine-run" "$tree/bin/coffer_ops_bench.exe" --copy "$(win "$work/native")" "$(win "$work/plain")")
  fi
  p_ms+=("$(echo "$out" | sed -n 's/^plain loop: \([0-9]*\) ms.*/\1/p')")
  [ -n "${BEFORE:-}" ] && [ $((round_no % 2)) = 1 ] && run_before
  diff -r -q "$work/native" "$work/lib" >/dev/null || { echo "coffer_extract_bench: the library's tree differs" >&2; exit 1; }
  diff -r -q "$work/native" "$work/ours" >/dev/null || { echo "coffer_extract_bench: coffer32's tree differs" >&2; exit 1; }
}

report() {   # title files
  local mn ml mo mp
  mn=$(median "${n_ms[@]}"); ml=$(median "${l_ms[@]}"); mo=$(median "${o_ms[@]}"); mp=$(median "${p_ms[@]}")
  echo "== $1 ($runs alternating runs, medians; load $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '  %-34s %9.0f ms %8.3f ms a file   runs: %s\n' "unzip -q -o (native)" "$mn" "$(echo "$mn / $2" | bc -l)" "${n_ms[*]}"
  printf '  %-34s %9.0f ms %8.3f ms a file   runs: %s\n' "plain Wine loop (ceiling)" "$mp" "$(echo "$mp / $2" | bc -l)" "${p_ms[*]}"
  printf '  %-34s %9.0f ms %8.3f ms a file   runs: %s\n' "cy32.dll alone (library)" "$ml" "$(echo "$ml / $2" | bc -l)" "${l_ms[*]}"
  printf '  %-34s %9.0f ms %8.3f ms a file   runs: %s\n' "coffer32 Extract (ours)" "$mo" "$(echo "$mo / $2" | bc -l)" "${o_ms[*]}"
  if [ -n "${BEFORE:-}" ]; then
    local mb; mb=$(median "${b_ms[@]}")
    printf '  %-34s %9.0f ms %8.3f ms a file   runs: %s\n' "coffer32 Extract (before)" "$mb" "$(echo "$mb / $2" | bc -l)" "${b_ms[*]}"
    printf '  before / now %.2f, before / library %.2f\n' "$(echo "$mb / $mo" | bc -l)" "$(echo "$mb / $ml" | bc -l)"
  fi
  printf '  coffer32 / library %.2f, library / plain loop %.2f, coffer32 / unzip %.2f; outputs identical to unzip'"'"'s\n' \
    "$(echo "$mo / $ml" | bc -l)" "$(echo "$ml / $mp" | bc -l)" "$(echo "$mo / $mn" | bc -l)"
}

run_all() {
  for count in "${counts[@]}"; do
    [ "$count" -gt 0 ] || continue
    rm -rf "$work/src" "$work/bench.zip"
    make_small "$count"
    (cd "$work/src" && zip -q -r "$work/bench.zip" .)
    rm -rf "$work/src"
    n_ms=() l_ms=() o_ms=() p_ms=() b_ms=()
    for _ in $(seq "$runs"); do round small "$count"; done
    report "$count files of 1 KiB" "$count"
  done
  if [ "$tree_mb" -gt 0 ]; then
    rm -rf "$work/src" "$work/bench.zip"
    make_tree "$tree_mb"
    (cd "$work/src" && zip -q -r "$work/bench.zip" .)
    files=$(find "$work/src" -type f | wc -l)
    rm -rf "$work/src"
    n_ms=() l_ms=() o_ms=() p_ms=() b_ms=()
    for _ in $(seq "$runs"); do round tree; done
    report "a tree of $tree_mb MB in $files files" "$files"
  fi
}

if [ -z "${CY_EXTRACT_BENCH_IN_SESSION:-}" ]; then
  # The program's window needs a display: run again inside a test session.
  CY_EXTRACT_BENCH_IN_SESSION=1 session "$here/$(basename "$0")" "$tree" "${counts[@]}"
  exit
fi
run_all
