#!/usr/bin/env bash
# engine_pools_bench.sh <build-tree> [runs] [operations]: the record engine's pools against
# calloc/free under Wine (bench/engine_pools_bench.cpp) and the same calloc/free loop built
# natively (the native peer), alternating runs (default 5) and printing each figure's median.
# Build first: cmake --build <build-tree> --target engine_pools_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
runs="${2:-5}"
ops="${3:-5000000}"
src="$(cd "$(dirname "$0")" && pwd)/engine_pools_bench.cpp"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT   # everything written is deleted
g++ -O2 -std=c++17 -DPOOLS_BENCH_HEAP_ONLY -o "$work/native" "$src"
cd "$work"
for ((i = 0; i < runs; ++i)); do
    "$tree/wine-run" "$tree/bin/engine_pools_bench.exe" "$ops" 2>/dev/null >> wine.txt
    "$work/native" "$ops" >> native.txt
done
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
echo "medians of $runs runs, $ops allocations and frees each (ns per pair):"
printf '  engine pools (ours)      %s\n' "$(awk '/engine pools/ {print $3}' wine.txt | median)"
printf '  wine calloc/free         %s\n' "$(awk '/wine calloc/ {print $3}' wine.txt | median)"
printf '  native calloc/free       %s\n' "$(awk '/native calloc/ {print $3}' native.txt | median)"
