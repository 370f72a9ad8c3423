#!/usr/bin/env bash
# mailcodec_bench.sh <build-tree> [MB] [ITEMS...]: encode and decode MB (default 100) of
# pseudo-random data as Base64 and uuencode with coreutils base64, sharutils uuencode/uudecode and
# our codec (under Wine, through the tree's wine-run), in the same run. Prints MB/s for each.
# Then loads and decodes inputs of ITEMS (default 2000 20000) one-line uuencoded files and
# prints the time per item.
# Build first: cmake --build <build-tree> --target mailcodec_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
mb="${2:-100}"
items=("${@:3}")
[ ${#items[@]} -gt 0 ] || items=(2000 20000)
work="$tree/bench-mailcodec"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT   # everything written is deleted
cd "$work"
/usr/bin/python3 -c "
import random, sys
r = random.Random(1)
with open('input.bin', 'wb') as f:
    for _ in range($mb):
        f.write(r.randbytes(1 << 20))
"
rate() { /usr/bin/python3 -c "print('%8.1f' % ($mb / $1))"; }
timeit() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); /usr/bin/python3 -c "print($e - $s)"; }
t=$(timeit sh -c 'base64 -w 76 input.bin > ref.b64'); echo "coreutils base64 encode $(rate "$t") MB/s"
t=$(timeit sh -c 'base64 -d ref.b64 > ref.b64.out'); echo "coreutils base64 decode $(rate "$t") MB/s"
t=$(timeit sh -c 'uuencode input.bin input.bin > ref.uu'); echo "sharutils uuencode      $(rate "$t") MB/s"
t=$(timeit sh -c 'uudecode -o ref.uu.out ref.uu'); echo "sharutils uudecode      $(rate "$t") MB/s"
"$tree/wine-run" "$tree/bin/mailcodec_bench.exe" "Z:${work//\//\\}\\input.bin" "Z:${work//\//\\}" 2>/dev/null
cmp -s input.bin bench-base64.out && cmp -s input.bin bench-uuencode.out && echo "round trips identical"
"$tree/wine-run" "$tree/bin/mailcodec_bench.exe" --items "Z:${work//\//\\}" "${items[@]}" 2>/dev/null
