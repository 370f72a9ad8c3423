#!/usr/bin/env bash
# local_window_bench.sh <build-tree> [files] [runs]: the local window on a folder of <files>
# (default 10,000) files beside a bare IShellFolder enumeration and a bare list-view fill, in one
# run under Wine with Xvfb (tools/test-session). Prints the best and the median of <runs> (default 3).
# <files> may be a comma-separated list of sizes (e.g. 1000,10000,100000), run in turn, to show
# how the figures and the memory per entry scale.
# Build first:  cmake --build <build-tree> --target local_window_bench
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${LOCAL_WINDOW_BENCH_SESSION:-}" ]; then
  LOCAL_WINDOW_BENCH_SESSION=1 exec "$here/../tools/test-session" "$1" "$0" "$@"
fi
tree="$(cd "$1" && pwd)"
exe="$tree/bin/local_window_bench.exe"
[ -x "$exe" ] || { echo "build local_window_bench first" >&2; exit 1; }
sizes="${2:-10000}"
for count in ${sizes//,/ }; do
  echo "== $count files"
  "$tree/wine-run" "$exe" "$count" "${3:-3}"
done
