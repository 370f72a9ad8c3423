#!/usr/bin/env bash
# archivers_extract_bench.sh <build-tree> [megabytes] [runs]: extracting a large .lzh and .arj
# through coffer32 (its command-line extract, "-e", which hands the work to LHA.EXE / ARJ.EXE
# through cy.com as the window does) against the native tools and the plain Wine file loop.
#
# Makes MEGABYTES (default 100) of data from a fixed seed (text-like lines with repeats and
# random blocks, in 20 files), packs it with Debian's jlha (-lh5-) and arj (method 1), then for
# each format times RUNS rounds (default 5), the contenders taking turns within a round:
#   - native: lhasa x / arj x,
#   - coffer32 -e <archive> <folder> under Wine, with a settings root of its own naming the
#     stand-ins (the program starts, opens and lists the archive, extracts, and ends),
#   - the stand-in alone: LHA.EXE e /x1 /m1 / ARJ.EXE x -i -jyco (where coffer32's time goes),
#   - the plain Wine file loop: archivers_copy_loop.exe copying the 20 source files (the same
#     bytes written, read from plain files: the most a Win32 program does here),
#   - coffer32's fixed cost: coffer32 -e of a tiny .zip (start, window, open, extract by the
#     compression library, end) and of a tiny .arj (the same through cy.com, the command
#     interpreter and ARJ.EXE), against the floor of any windowed program (archivers_window_floor:
#     a window made, shown and destroyed; under Wine its start includes the desktop process
#     that the first window of a session starts),
#   - the same work's ceiling: that windowed program running, as coffer32 runs its DOS stub, a
#     console program that starts the plain file loop and waits for it (archivers_copy_loop
#     -start): coffer32's road (a window, a stub, the program that writes) with nothing but the
#     copying, and the same road's fixed cost with the tiny folder copied,
# and prints the median of each (and its fastest and slowest run) with MB/s and coffer32's share
# of the native rate (goal: at least 0.5), with the machine's load average at the start and the
# end. Wine runs include Wine's process start, printed alone as the median of an empty run. It
# runs inside tools/test-session (coffer32 needs a display; one wineserver for all runs).
# Everything it writes (in the tree's Wine prefix, drive C:\cybench) is deleted when it ends.
#
# With ARCHIVERS_BENCH_BASELINE=<folder holding another build's LHA.EXE and ARJ.EXE> those take
# their turns too, alone and through coffer32 (a settings root of their own), so that a change
# to the stand-ins is measured before and after in the same rounds. When that folder also holds
# a cy.com or a coffer32.exe, the baseline's coffer32 runs are those of a copy of coffer32's
# program folder with those in it.
#
# Build first:  cmake --build <build-tree> --target coffer32 cy32 cy_com lha_standin arj_standin archivers_copy_loop \
#                   archivers_window_floor
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(cd "$1" && pwd)"
mb="${2:-100}"
runs="${3:-5}"
if [ -z "${ARCHIVERS_BENCH_SESSION:-}" ]; then
  exec env ARCHIVERS_BENCH_SESSION=1 "$here/../tools/test-session" "$tree" "$here/$(basename "$0")" "$tree" "$mb" "$runs"
fi

# C:\cybench: short names, so coffer32's archiver lines stay within their 128 characters
work="$tree/wineprefix/drive_c/cybench"
wwork='C:\cybench'
settings='Software\CofferBench\Coffer'
settings_base='Software\CofferBench\CofferBase'
wine_run() { "$tree/wine-run" "$@"; }
cleanup() {
  rm -rf "$work"
  wine_run reg delete "HKCU\\Software\\CofferBench" /f >/dev/null 2>&1 || true
}
rm -rf "$work"
trap cleanup EXIT
mkdir -p "$work/src" "$work/tmp"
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
mkdir -p "$work/tiny"
printf 'one small file\r\n' >"$work/tiny/one.txt"
seq 1 2000 >"$work/tiny/two.txt"
(cd "$work/tiny" && zip -q "$work/tiny.zip" one.txt two.txt && arj a -m1 -y "$work/tiny.arj" one.txt two.txt >/dev/null)
cp "$tree/bin/LHA.EXE" "$tree/bin/ARJ.EXE" "$work/"
cp "$tree/bin/archivers_copy_loop.exe" "$work/loop.exe"
baseline="${ARCHIVERS_BENCH_BASELINE:-}"
base_program="$tree/bin/coffer32.exe"
if [ -n "$baseline" ]; then
  mkdir -p "$work/base"
  cp "$baseline/LHA.EXE" "$baseline/ARJ.EXE" "$work/base/"
  if [ -f "$baseline/cy.com" ] || [ -f "$baseline/coffer32.exe" ]; then
    # the files coffer32 wants beside it, and the baseline's stub and program where it has them
    mkdir -p "$work/baseprog"
    for f in coffer32.exe coffer.hlp cywizard.hlp cycab.dll cy.pif cy32.dll cy.com; do cp "$tree/bin/$f" "$work/baseprog/"; done
    cp "$tree/bin/"*.dll "$work/baseprog/" 2>/dev/null || true
    for f in cy.com coffer32.exe; do [ -f "$baseline/$f" ] && cp "$baseline/$f" "$work/baseprog/"; done
    base_program="$work/baseprog/coffer32.exe"
  fi
fi
bytes=$(du -cb "$work"/src/file*.dat | tail -1 | cut -f1)

# coffer32's settings: setup done, no start-up questions, the stand-ins as its programs
reg_set() { wine_run reg add "HKCU\\$1\\$2" /v "$3" /d "$4" /f >/dev/null; }
settings_for() {   # <root> <folder of the stand-ins>
  reg_set "$1" WinIni win32_version 7.0
  for key in Wizard AutoOpen AssocMsg ShowTips; do reg_set "$1" Coffer "$key" 0; done
  reg_set "$1" Programs lha "$2\\LHA.EXE"
  reg_set "$1" Programs arj "$2\\ARJ.EXE"
}
settings_for "$settings" "$wwork"
[ -n "$baseline" ] && settings_for "$settings_base" "$wwork\\base"
export COFFER_SETTINGS_ROOT="$settings" CYTMP="$wwork\\tmp"

empty_run() { wine_run "$tree/bin/LHA.EXE" || true; }   # its usage message only
coffer() { timeout 600 "$tree/wine-run" "$tree/bin/coffer32.exe" -e "$wwork\\$1" "$wwork\\out"; }
coffer_base() {
  COFFER_SETTINGS_ROOT="$settings_base" timeout 600 "$tree/wine-run" "$base_program" -e "$wwork\\$1" "$wwork\\out"
}
# the road's ceiling: a window, a stub in a console of its own, the file loop (of src or tiny)
road() { wine_run "$tree/bin/archivers_window_floor.exe" "$wwork\\loop.exe -start $wwork\\loop.exe $wwork\\$1 $wwork\\out"; }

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
check() {   # the last extraction gave every source file's bytes (of tiny/ with "tiny")
  local f from="$work/src/file*.dat"
  [ "${2:-}" = tiny ] && from="$work/tiny/*.txt"
  for f in $from; do
    cmp -s "$f" "$work/out/$(basename "$f")" || { echo "archivers_extract_bench: $1: $(basename "$f") differs" >&2; exit 1; }
  done
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
declare -a n_lzh=() c_lzh=() o_lzh=() n_arj=() c_arj=() o_arj=() loop=() empty=() t_zip=() t_arj=() floor=()
declare -a r_src=() r_tiny=()
declare -a bc_lzh=() bo_lzh=() bc_arj=() bo_arj=() bt_arj=()
for round in $(seq 1 "$runs"); do
  n_lzh+=("$(timed lhasa xq "$work/bench.lzh")"); check "lhasa"
  c_lzh+=("$(timed coffer bench.lzh)"); check "coffer32 -e (lzh)"
  o_lzh+=("$(timed wine_run "$work/LHA.EXE" e /x1 /m1 "$wwork\\bench.lzh" "$wwork\\out\\")"); check "LHA.EXE"
  if [ -n "$baseline" ]; then
    bc_lzh+=("$(timed coffer_base bench.lzh)"); check "coffer32 -e (lzh, baseline)"
    bo_lzh+=("$(timed wine_run "$work/base/LHA.EXE" e /x1 /m1 "$wwork\\bench.lzh" "$wwork\\out\\")"); check "LHA.EXE (baseline)"
  fi
  loop+=("$(timed wine_run "$tree/bin/archivers_copy_loop.exe" "$wwork\\src" "$wwork\\out")"); check "the file loop"
  r_src+=("$(timed road src)"); check "the road's ceiling"
  n_arj+=("$(timed arj x -y "$work/bench.arj")"); check "arj"
  c_arj+=("$(timed coffer bench.arj)"); check "coffer32 -e (arj)"
  o_arj+=("$(timed wine_run "$work/ARJ.EXE" x -i -jyco "$wwork\\bench.arj" "$wwork\\out\\")"); check "ARJ.EXE"
  if [ -n "$baseline" ]; then
    bc_arj+=("$(timed coffer_base bench.arj)"); check "coffer32 -e (arj, baseline)"
    bo_arj+=("$(timed wine_run "$work/base/ARJ.EXE" x -i -jyco "$wwork\\bench.arj" "$wwork\\out\\")"); check "ARJ.EXE (baseline)"
  fi
  empty+=("$(timed empty_run)")
  t_zip+=("$(timed coffer tiny.zip)"); check "coffer32 -e (tiny zip)" tiny
  t_arj+=("$(timed coffer tiny.arj)"); check "coffer32 -e (tiny arj)" tiny
  if [ -n "$baseline" ]; then
    bt_arj+=("$(timed coffer_base tiny.arj)"); check "coffer32 -e (tiny arj, baseline)" tiny
  fi
  floor+=("$(timed wine_run "$tree/bin/archivers_window_floor.exe")")
  r_tiny+=("$(timed road tiny)"); check "the road's fixed cost" tiny
done
m_nl=$(median "${n_lzh[@]}"); m_cl=$(median "${c_lzh[@]}"); m_ol=$(median "${o_lzh[@]}")
m_na=$(median "${n_arj[@]}"); m_ca=$(median "${c_arj[@]}"); m_oa=$(median "${o_arj[@]}")
m_loop=$(median "${loop[@]}"); m_empty=$(median "${empty[@]}")
m_tzip=$(median "${t_zip[@]}"); m_tarj=$(median "${t_arj[@]}"); m_floor=$(median "${floor[@]}")
m_road=$(median "${r_src[@]}"); m_road_tiny=$(median "${r_tiny[@]}")

rate() { echo "scale=1; $bytes / 1048576 / $1" | bc -l; }
span() { printf '%s\n' "$@" | sort -g | sed -n '1p;$p' | xargs printf '%.2f-%.2f'; }   # fastest-slowest run
line() { printf '%-38s %8.2f s %8s MB/s   runs %s s\n' "$1" "$2" "$(rate "$2")" "$3"; }
printf 'data: %d MB in 20 files; medians of %d alternating runs; load average (1, 5, 15 min) %s at the start, %s at the end\n' \
  "$((bytes / 1048576))" "$runs" "$load_start" "$(cut -d' ' -f1-3 /proc/loadavg)"
line "lhasa x (native)" "$m_nl" "$(span "${n_lzh[@]}")"
line "coffer32 -e .lzh (Wine)" "$m_cl" "$(span "${c_lzh[@]}")"
line "  LHA.EXE e /x1 alone (Wine)" "$m_ol" "$(span "${o_lzh[@]}")"
line "arj x (native)" "$m_na" "$(span "${n_arj[@]}")"
line "coffer32 -e .arj (Wine)" "$m_ca" "$(span "${c_arj[@]}")"
line "  ARJ.EXE x alone (Wine)" "$m_oa" "$(span "${o_arj[@]}")"
line "plain file loop (Wine)" "$m_loop" "$(span "${loop[@]}")"
line "window, stub and file loop (Wine)" "$m_road" "$(span "${r_src[@]}")"
if [ -n "$baseline" ]; then
  m_bcl=$(median "${bc_lzh[@]}"); m_bol=$(median "${bo_lzh[@]}")
  m_bca=$(median "${bc_arj[@]}"); m_boa=$(median "${bo_arj[@]}")
  line "coffer32 -e .lzh, baseline (Wine)" "$m_bcl" "$(span "${bc_lzh[@]}")"
  line "  LHA.EXE alone, baseline (Wine)" "$m_bol" "$(span "${bo_lzh[@]}")"
  line "coffer32 -e .arj, baseline (Wine)" "$m_bca" "$(span "${bc_arj[@]}")"
  line "  ARJ.EXE alone, baseline (Wine)" "$m_boa" "$(span "${bo_arj[@]}")"
  printf '%-38s %8.2f s   runs %s s\n' "coffer32 -e tiny .arj, baseline" "$(median "${bt_arj[@]}")" "$(span "${bt_arj[@]}")"
  printf 'baseline stand-ins / plain file loop: LHA %.2f, ARJ %.2f; coffer32 / native: lzh %.2f, arj %.2f\n' \
    "$(echo "$m_loop / $m_bol" | bc -l)" "$(echo "$m_loop / $m_boa" | bc -l)" \
    "$(echo "$m_nl / $m_bcl" | bc -l)" "$(echo "$m_na / $m_bca" | bc -l)"
fi
printf '%-38s %8.2f s\n' "Wine start of an empty run" "$m_empty"
printf '%-38s %8.2f s\n' "a window made and ended (Wine)" "$m_floor"
printf '%-38s %8.2f s\n' "coffer32 -e tiny .zip (fixed cost)" "$m_tzip"
printf '%-38s %8.2f s   runs %s s\n' "coffer32 -e tiny .arj (fixed cost)" "$m_tarj" "$(span "${t_arj[@]}")"
printf '%-38s %8.2f s\n' "window, stub and tiny loop (Wine)" "$m_road_tiny"
printf 'coffer32 / native: lzh %.2f, arj %.2f (goal: at least 0.5)\n' \
  "$(echo "$m_nl / $m_cl" | bc -l)" "$(echo "$m_na / $m_ca" | bc -l)"
printf 'coffer32 -e past its fixed cost (the tiny .arj): lzh %.2f s, arj %.2f s\n' \
  "$(echo "$m_cl - $m_tarj" | bc -l)" "$(echo "$m_ca - $m_tarj" | bc -l)"
printf 'stand-ins alone / plain file loop: LHA %.2f, ARJ %.2f (goal: at least 0.8)\n' \
  "$(echo "$m_loop / $m_ol" | bc -l)" "$(echo "$m_loop / $m_oa" | bc -l)"
printf 'coffer32 / plain file loop: lzh %.2f, arj %.2f\n' \
  "$(echo "$m_loop / $m_cl" | bc -l)" "$(echo "$m_loop / $m_ca" | bc -l)"
printf 'coffer32 / its road with the plain file loop: lzh %.2f, arj %.2f (ceiling of the same work)\n' \
  "$(echo "$m_road / $m_cl" | bc -l)" "$(echo "$m_road / $m_ca" | bc -l)"
printf 'native / that road: lzh %.2f, arj %.2f (the most coffer32 could reach against native)\n' \
  "$(echo "$m_nl / $m_road" | bc -l)" "$(echo "$m_na / $m_road" | bc -l)"
