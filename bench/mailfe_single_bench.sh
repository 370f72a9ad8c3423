#!/usr/bin/env bash
# mailfe_single_bench.sh <build-tree> [MB...]: one encoded file opened in coffer32 and extracted,
# against sharutils uudecode and the plain Wine file loop, in the same run.
#
# For each size (default 1 10 100 MB of data: 1x, 10x, 100x) random data from a fixed seed is
# encoded by sharutils as one uuencoded file (uuencode) and one Base64 file (uuencode -m,
# "begin-base64"); each is then decoded RUNS times (environment, default 3), the contenders
# taking turns:
#   - uudecode natively (wall time; base64 -d on the Base64 body is printed beside it),
#   - mailfe_bench.exe --ceiling: the plain Wine loop (the file read once, three quarters of its
#     size written),
#   - mailfe_bench.exe: coffer32 opens the file on its real list and extracts it through the
#     encoded-file front end (timed inside the process: Wine's start is not counted).
# Prints the medians, coffer32's throughput over uudecode's (goal: at least 1x, open + extract)
# and compares the outputs byte for byte. Everything written (in <tree>/bench-mailfe-single) is
# deleted when it ends.
#
# BEFORE=<another mailfe_bench.exe> (an earlier version's, copied into the tree's bin folder)
# runs beside ours in every round, for before/after figures from the same runs.
#
# Build first:  cmake --build <build-tree> --target mailfe_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 100)
runs="${RUNS:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$tree/bench-mailfe-single"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
win() { echo "Z:${1//\//\\}"; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
ms_of() { local s; s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "($(date +%s.%N) - $s) * 1000" | bc | cut -d. -f1; }

run_all() {
  for mb in "${sizes[@]}"; do
    rm -rf "$work"/*
    mkdir -p "$work/native" "$work/coffer"
    /usr/bin/python3 -c "
import random, sys
r = random.Random(46)
open(sys.argv[1], 'wb').write(r.randbytes(int(sys.argv[2]) * 1048576))" "$work/data.bin" "$mb"
    (cd "$work" && uuencode data.bin data.bin > data.uue && uuencode -m data.bin data.bin > data.b64 &&
     sed '1d;$d' data.b64 > body.b64)
    rm "$work/data.bin"
    for kind in uue b64; do
      local n=() o=() l=() b=() op=() ex=() bo=()
      for _ in $(seq "$runs"); do
        rm -f "$work"/native/* "$work"/coffer/*
        n+=("$(ms_of uudecode -o "$work/native/data.bin" "$work/data.$kind")")
        [ "$kind" = b64 ] && b+=("$(ms_of sh -c "base64 -d '$work/body.b64' > '$work/native/body.bin'")")
        l+=("$("$tree/wine-run" "$tree/bin/mailfe_bench.exe" --ceiling "$(win "$work/data.$kind")" "$(win "$work/coffer")" |
               sed -n 's/.*together \([0-9]*\) ms.*/\1/p')")
        local out
        out=$("$tree/wine-run" "$tree/bin/mailfe_bench.exe" "$(win "$work/data.$kind")" "$(win "$work/coffer")")
        echo "$out" | grep -q FAILED && { echo "mailfe_single_bench: coffer32's extract failed" >&2; exit 1; }
        o+=("$(echo "$out" | sed -n 's/^coffer32 open + extract: \([0-9]*\) ms.*/\1/p')")
        op+=("$(echo "$out" | sed -n 's/^coffer32 open and list: \([0-9]*\) ms.*/\1/p')")
        ex+=("$(echo "$out" | sed -n 's/^coffer32 extract all: \([0-9]*\) ms.*/\1/p')")
        cmp -s "$work/native/data.bin" "$work/coffer/data.bin" ||
          { echo "mailfe_single_bench: coffer32's output differs from uudecode's ($kind, $mb MB)" >&2; exit 1; }
        if [ -n "${BEFORE:-}" ]; then
          rm -f "$work"/coffer/*
          out=$("$tree/wine-run" "$BEFORE" "$(win "$work/data.$kind")" "$(win "$work/coffer")")
          bo+=("$(echo "$out" | sed -n 's/^coffer32 open + extract: \([0-9]*\) ms.*/\1/p')")
          cmp -s "$work/native/data.bin" "$work/coffer/data.bin" ||
            { echo "mailfe_single_bench: the earlier output differs ($kind, $mb MB)" >&2; exit 1; }
        fi
      done
      local mn ml mo mop mex
      mn=$(median "${n[@]}"); ml=$(median "${l[@]}"); mo=$(median "${o[@]}")
      mop=$(median "${op[@]}"); mex=$(median "${ex[@]}")
      echo "== $mb MB as $kind ($(stat -c %s "$work/data.$kind") bytes; $runs alternating runs, medians; load $(cut -d' ' -f1-3 /proc/loadavg))"
      printf '  %-40s %8.0f ms   runs: %s\n' "uudecode (native)" "$mn" "${n[*]}"
      [ "$kind" = b64 ] && printf '  %-40s %8.0f ms   runs: %s\n' "base64 -d of the body (native)" "$(median "${b[@]}")" "${b[*]}"
      printf '  %-40s %8.0f ms   runs: %s\n' "plain Wine loop (ceiling)" "$ml" "${l[*]}"
      printf '  %-40s %8.0f ms   runs: %s\n' "coffer32 open and list" "$mop" "${op[*]}"
      printf '  %-40s %8.0f ms   runs: %s\n' "coffer32 extract" "$mex" "${ex[*]}"
      printf '  %-40s %8.0f ms   runs: %s\n' "coffer32 open + extract (ours)" "$mo" "${o[*]}"
      [ -n "${BEFORE:-}" ] && printf '  %-40s %8.0f ms   runs: %s\n' "coffer32 open + extract (before)" \
        "$(median "${bo[@]}")" "${bo[*]}"
      printf '  coffer32 / uudecode throughput: %.2fx open + extract, %.2fx extract alone (goal 1x); outputs identical\n' \
        "$(echo "$mn / $mo" | bc -l)" "$(echo "$mn / $mex" | bc -l)"
    done
  done
}

if [ -z "${MAILFE_SINGLE_IN_SESSION:-}" ]; then
  # The program's list needs a display: run again inside a test session.
  MAILFE_SINGLE_IN_SESSION=1 "$here/../tools/test-session" "$tree" "$here/$(basename "$0")" "$tree" "${sizes[@]}"
  exit
fi
run_all
