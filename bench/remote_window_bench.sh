#!/usr/bin/env bash
# remote_window_bench.sh <build-tree> [entries] [runs]: Quillon's remote window on a server folder
# of <entries> files (default 10,000) beside the engine's LIST and NextEntry, a bare list-view
# fill and curl on the same listing. <entries> may be a comma-separated list of sizes (e.g.
# 1000,10000,100000): each size is run in turn, on a folder of its own, to show how the figures
# and the memory per entry scale.
#
# Starts a vsftpd on 127.0.0.2 (tools/servers/vsftpd-pair-start), makes the folder in its root,
# times curl's listing of it natively (<runs> times, the median), and runs remote_window_bench.exe
# under Wine with Xvfb (tools/test-session), which prints every figure of the run.
#
# Build first:  cmake --build <build-tree> --target remote_window_bench
# Needs root (vsftpd).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${REMOTE_WINDOW_BENCH_SESSION:-}" ]; then
  REMOTE_WINDOW_BENCH_SESSION=1 exec "$here/../tools/test-session" "$1" "$0" "$@"
fi
tree="$(cd "$1" && pwd)"
entries="${2:-10000}"
runs="${3:-3}"
exe="$tree/bin/remote_window_bench.exe"
[ -x "$exe" ] || { echo "build remote_window_bench first" >&2; exit 1; }
. "$here/bench_server.sh"
bench_start_server "$tree/bench-remote-window"

for count in ${entries//,/ }; do
echo "== $count entries"
# <count> files of 0-99 bytes, all dated 2024-01-02 03:04 UTC.
/usr/bin/python3 - "$home/big" "$count" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
when = 1704164640
os.makedirs(root, exist_ok=True)
for i in range(count):
    path = os.path.join(root, "file%05d.%s" % (i, ("txt", "dat", "bin")[i % 3]))
    with open(path, "wb") as out:
        out.write(b"x" * (i % 100))
    os.utime(path, (when, when))
PY
chown -R quillftp "$home/big"

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  curl -s -o /dev/null "ftp://quillftp:quillpass@127.0.0.2:$port/big/"  # LIST, as the window
  end=$(date +%s.%N)
  times+=("$(echo "$end - $start" | bc -l)")
done
curl_median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
"$tree/wine-run" "$exe" 127.0.0.2 "$port" /big "$runs" "$curl_median"
rm -rf "$home/big"
done
