#!/usr/bin/env bash
# compare_bench.sh <build-tree> [runs]: the compare operation against lftp's mirror --dry-run.
#
# Starts a vsftpd on 127.0.0.2 (tools/servers/vsftpd-pair-start) and makes, for each of two
# sizes (2,000 files in 40 folders and 10,000 files in 200 folders), the same tree twice: a
# local one and one in the server's root, with equal names, sizes and times. Then, in the same
# run, times
#   - the compare operation under Wine (compare_bench.exe: connect, log in, read every local
#     folder, list every remote folder, merge, SIZE every file on both sides, which lftp does
#     not ask: the SIZE commands of a folder go out back to back, up to 64 in one batch, and
#     their replies are read in order), and
#   - lftp natively, "mirror --dry-run" of the remote tree onto the local one (it lists every
#     remote folder and examines the local files, the same listing work),
# each <runs> times (default 2), keeping the best. Prints seconds, files per second, the
# operation's share of lftp's speed (goal: at least 50 %), and how the time grows from the
# small tree to the large one (linear: about 5 times for 5 times the files).
#
# Build first:  cmake --build <build-tree> --target compare_bench
# Runs itself inside tools/test-session (the operation's hidden windows need Wine's display).
# Needs root (vsftpd).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${COMPARE_BENCH_SESSION:-}" ]; then
  COMPARE_BENCH_SESSION=1 exec "$here/../tools/test-session" "$1" "$0" "$@"
fi
tree="$(cd "$1" && pwd)"
runs="${2:-2}"
exe="$tree/bin/compare_bench.exe"
[ -x "$exe" ] || { echo "build compare_bench first" >&2; exit 1; }
. "$here/bench_server.sh"
bench_start_server "$tree/bench-compare"

best() { printf '%s\n' "$@" | sort -g | head -1; }
now() { date +%s.%N; }

declare -A op_time lftp_time
sizes="2000:40 10000:200"
for size in $sizes; do
  files="${size%:*}" folders="${size#*:}"
  make_tree "$work/local-$files" "$files" "$folders"
  make_tree "$home/tree-$files" "$files" "$folders"
  chown -R quillftp "$home/tree-$files"
  win_local="Z:${work//\//\\}\\local-$files"
  out="$("$tree/wine-run" "$exe" 127.0.0.2 "$port" "$win_local" "/tree-$files" "$runs" 2>&1)" || { echo "$out" >&2; exit 1; }
  echo "$out" | sed 's/^/  /'
  times=($(echo "$out" | awk '/^compare run/ {print $4}'))
  op_time[$files]="$(best "${times[@]}")"
  lt=()
  for _ in $(seq 1 "$runs"); do
    start="$(now)"
    lftp -u quillftp,quillpass -p "$port" \
         -e "set net:max-retries 1; set ftp:passive-mode on; mirror --dry-run /tree-$files $work/local-$files; quit" \
         127.0.0.2 >/dev/null
    lt+=("$(/usr/bin/python3 -c "print('%.3f' % ($(now) - $start))")")
  done
  lftp_time[$files]="$(best "${lt[@]}")"
done

printf '%-8s %-8s %12s %12s %14s %14s %8s\n' files folders "compare s" "lftp s" "compare f/s" "lftp f/s" share
for size in $sizes; do
  files="${size%:*}" folders="${size#*:}"
  /usr/bin/python3 -c "
o, l, n = ${op_time[$files]}, ${lftp_time[$files]}, $files
print('%-8d %-8d %12.3f %12.3f %14.0f %14.0f %7.0f%%' % (n, $folders, o, l, n / o, n / l, 100 * l / o))"
done
/usr/bin/python3 -c "
print('growth from 2,000 to 10,000 files: compare x%.2f, lftp x%.2f (linear: x5)' % (${op_time[10000]} / ${op_time[2000]}, ${lftp_time[10000]} / ${lftp_time[2000]}))
print('goal: the compare operation at least half as fast as lftp (share >= 50 %)')"
