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
servers="$here/../tools/servers"
tree="$(cd "$1" && pwd)"
runs="${2:-2}"
work="$tree/bench-sync-window"
exe="$tree/bin/sync_window_bench.exe"
[ -x "$exe" ] || { echo "build sync_window_bench first" >&2; exit 1; }

cleanup() { "$servers/stop" "$work/vsftpd"; rm -rf "$work"; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"
"$servers/vsftpd-pair-start" "$work/vsftpd" 127.0.0.2 YES
port="$(cat "$work/vsftpd/port")"
home="$work/vsftpd/home"

# make_tree <root>: 200 folders of 50 files of 100 bytes, all dated 2024-01-02 03:04 UTC.
make_tree() {
  /usr/bin/python3 - "$1" <<'PY'
import os, sys
root = sys.argv[1]
when = 1704164640
folders = int(os.environ.get("SYNC_BENCH_FOLDERS", "200"))
for d in range(folders):
    folder = os.path.join(root, "folder%03d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(50):
        path = os.path.join(folder, "file%05d.dat" % f)
        with open(path, "wb") as out:
            out.write(b"x" * 100)
        os.utime(path, (when, when))
PY
}

make_tree "$work/local"
make_tree "$home/tree"
chown -R quillftp "$home/tree"
win_local="Z:${work//\//\\}\\local"
"$tree/wine-run" "$exe" 127.0.0.2 "$port" "$win_local" "/tree" "$runs"
