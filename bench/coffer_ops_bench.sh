#!/usr/bin/env bash
# coffer_ops_bench.sh <build-tree> [entries] [megabytes] [runs]: coffer32's open and extract
# against the native tools, in the same run (entries 0: the extraction part alone).
#
# 1. Listing: readers_bench.sh makes the 100,000-entry (ENTRIES) ARJ, LZH and tar archives and
#    times the readers alone against arj l, lhasa l and tar tf; then each archive is opened in
#    full into coffer32's real list view (coffer_list_bench.exe under Wine and Xvfb).
#    Goal: the full open within three times the native lister's time.
# 2. Extracting: a tar of MEGABYTES (default 1024) of incompressible and text files, extracted
#    by tar xf and by coffer_ops_bench.exe (open, then every entry through cy32.dll); the same
#    as .tar.gz through tar xzf and through the inner archive (the tar uncompressed to a
#    temporary folder, then extracted). Goal: at least half tar's throughput. The four take turns
#    RUNS times (default 3), each into a fresh folder, and the medians are printed: run after run
#    the page cache's write-back of the one before slows whatever comes next.
#
# Build first:  cmake --build <build-tree> --target coffer32 cy32 readers_bench coffer_list_bench coffer_ops_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
n="${2:-100000}"
mb="${3:-1024}"
runs="${4:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
session() { "$here/../tools/test-session" "$tree" "$@"; }
winpath() { echo "Z:${1//\//\\}"; }
ms_of() { local s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "($(date +%s.%N) - $s) * 1000" | bc | cut -d. -f1; }

if [ "$n" -gt 0 ]; then
echo "== listing $n entries"
work="$tree/bench-readers"
trap 'rm -rf "$work" "$tree/bench-ops"' EXIT
READERS_BENCH_KEEP=1 "$here/readers_bench.sh" "$tree" "$n"
for kind in arj lzh tar; do
  case $kind in
    arj) native="arj l" ;;
    lzh) native="lhasa l" ;;
    tar) native="tar tf" ;;
  esac
  echo "$kind: $native: $(ms_of $native "$work/bench.$kind") ms"
  session "$tree/wine-run" "$tree/bin/coffer_list_bench.exe" "$(winpath "$work/bench.$kind")" | grep -a "entries\|open"
done
fi

echo "== extracting $mb MB"
big="$tree/bench-ops"
rm -rf "$big"
trap 'rm -rf "$tree/bench-readers" "$big"' EXIT
mkdir -p "$big/src" "$big/native" "$big/native-gz" "$big/coffer" "$big/coffer-gz"
/usr/bin/python3 - "$big/src" "$mb" <<'PY'
import os, random, sys
root, mb = sys.argv[1], int(sys.argv[2])
r = random.Random(26)
text = b''.join(b'line %06d of a text file that compresses well\n' % i for i in range(20000))
left, i = mb * 1048576, 0
while left > 0:
    size = min(left, r.choice([1, 4, 16]) * 1048576)
    data = os.urandom(size) if i % 2 == 0 else (text * (size // len(text) + 1))[:size]
    d = os.path.join(root, f'd{i % 8}')
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f'f{i:04d}.bin'), 'wb') as f:
        f.write(data)
    left -= size
    i += 1
PY
(cd "$big/src" && tar cf "$big/big.tar" d*)
gzip -1 -c "$big/big.tar" > "$big/big.tgz"
rm -rf "$big/src"
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# the milliseconds of "open + extract" that coffer_ops_bench.exe prints
coffer_ms() { session "$tree/wine-run" "$tree/bin/coffer_ops_bench.exe" "$(winpath "$1")" "$(winpath "$2")" \
  | tee -a "$big/coffer.log" | grep -a "^open + extract" | tr -dc '0-9'; }
t_tar="" t_tgz="" c_tar="" c_tgz=""
for r in $(seq "$runs"); do
  rm -rf "$big/native" "$big/native-gz" "$big/coffer" "$big/coffer-gz"
  mkdir -p "$big/native" "$big/native-gz" "$big/coffer" "$big/coffer-gz"
  t_tar+=" $(ms_of tar xf "$big/big.tar" -C "$big/native")"
  c_tar+=" $(coffer_ms "$big/big.tar" "$big/coffer")"
  t_tgz+=" $(ms_of tar xzf "$big/big.tgz" -C "$big/native-gz")"
  c_tgz+=" $(coffer_ms "$big/big.tgz" "$big/coffer-gz")"
done
grep -a "^open\|^extract" "$big/coffer.log" | sed 's/^/  coffer32 /'
mt=$(echo "$t_tar" | median); mc=$(echo "$c_tar" | median)
mtz=$(echo "$t_tgz" | median); mcz=$(echo "$c_tgz" | median)
echo "tar xf:$t_tar ms (median $mt)"
echo "coffer32 open + extract, tar:$c_tar ms (median $mc): $((100 * mt / mc)) % of tar's throughput"
echo "tar xzf:$t_tgz ms (median $mtz)"
echo "coffer32 open + extract, .tgz through the inner archive:$c_tgz ms (median $mcz): $((100 * mtz / mcz)) % of tar's throughput"
diff -r "$big/native" "$big/coffer" >/dev/null && echo "trees equal (tar)" || echo "TREES DIFFER (tar)"
diff -r "$big/native-gz" "$big/coffer-gz" >/dev/null && echo "trees equal (.tgz)" || echo "TREES DIFFER (.tgz)"
rm -rf "$big"
