#!/usr/bin/env bash
# sync_window_bench.sh <build-tree> [runs]: the synchronize window against the bare compare
# operation on a tree of 10,000 files in 200 folders.
#
# Starts a vsftpd on 127.0.0.2 (tools/servers/vsftpd-pair-start), makes the same tree twice (a
# local one and one in the server's root, equal names, sizes and times) and runs
# sync_window_bench.exe under Wine with Xvfb (tools/test-session), which times both in one run,
# <runs> times each (default 2), alternating which goes first, and prints the medians. Goal: the
# window at most 1.5x the engine.
#
# Build first:  cmake --build <build-tree> --target sync_window_bench
# Needs root (vsftpd).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${SYNC_WINDOW_BENCH_SESSION:-}" ]; then
  SYNC_WINDOW_BENCH_SESSION=1 exec "$here/../tools/test-session" "$1" "$0" "$@"
fi
tree="$(cd "$1" && pwd)"
runs="${2:-2}"
exe="$tree/bin/sync_window_bench.exe"
[ -x "$exe" ] || { echo "build sync_window_bench first" >&2; exit 1; }
. "$here/bench_server.sh"
bench_start_server "$tree/bench-sync-window"

# 50 files a folder, in 200 folders unless SYNC_BENCH_FOLDERS says otherwise.
folders="${SYNC_BENCH_FOLDERS:-200}"
make_tree "$work/local" $((folders * 50)) "$folders"
make_tree "$home/tree" $((folders * 50)) "$folders"
chown -R quillftp "$home/tree"
win_local="Z:${work//\//\\}\\local"
"$tree/wine-run" "$exe" 127.0.0.2 "$port" "$win_local" "/tree" "$runs"
