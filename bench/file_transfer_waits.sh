#!/usr/bin/env bash
# file_transfer_waits.sh <build-tree> [files] [runs]: where a tree transfer waits, per file, the
# operation against the plain blocking Winsock loop (the ceiling of file_transfer_bench.sh).
#
# On a machine with more runnable threads than CPUs every wake-up of a blocked thread waits for
# a CPU, so the times a transfer blocks (on the wineserver, on a socket, on a window message)
# set its speed there more than the CPU it uses. Starts a vsftpd on 127.0.0.1 over one folder of
# <files> (default 300) files of 4 KiB and runs, alternately <runs> times (default 2), the
# operation's tree download and upload and the plain loops (file_transfer_bench.exe), each under
# `perf sched record`, and prints per file and per thread of the Windows process and of the
# wineserver: the times it was switched out (blocked, and preempted) and the median and mean
# time from its wake-up to running again. The medians of the runs are printed.
#
# FILE_TRANSFER_BENCH_LOAD=<n> runs n CPU-bound processes beside it (stopped at the end).
# FILE_TRANSFER_WAITS_EARLIER=<file_transfer_bench.exe of an earlier build> measures that
# build's operation too, in the same runs ("earlier-tree-down", "earlier-tree-up").
# Build first:  cmake --build <build-tree> --target file_transfer_bench
# Runs itself inside tools/test-session. Needs root (vsftpd, perf).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${FTP_BENCH_SESSION:-}" ]; then
  FTP_BENCH_SESSION=1 exec "$here/../tools/test-session" "$1" "$0" "$@"
fi
servers="$here/../tools/servers"
tree="$(cd "$1" && pwd)"
nfiles="${2:-300}"
runs="${3:-2}"
work="$tree/bench-xfer-waits"
op="$tree/bin/file_transfer_bench.exe"
[ -x "$op" ] || { echo "build file_transfer_bench first" >&2; exit 1; }
command -v perf >/dev/null || { echo "perf is not installed" >&2; exit 1; }

load_pids=()
cleanup() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$servers/stop" "$work/vsftpd"; rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/local"
"$servers/vsftpd-start" "$work/vsftpd" upload
port="$(cat "$work/vsftpd/port")"
root="$work/vsftpd/root"
/usr/bin/python3 -c "
import os, sys
os.makedirs(sys.argv[1])
for i in range(int(sys.argv[2])):
    with open(os.path.join(sys.argv[1], 'f%d.bin' % i), 'wb') as f:
        f.write(os.urandom(4096))
" "$root/tree/d0" "$nfiles"
chmod -R a+rX "$root"
for ((i = 0; i < ${FILE_TRANSFER_BENCH_LOAD:-0}; i++)); do
  bash -c 'while :; do :; done' &
  load_pids+=("$!")
done
win() { local p="$1"; echo "Z:${p//\//\\}"; }
fresh_incoming() {
  rm -rf "$root/incoming"/*
  mkdir -p "$root/incoming/tree/d0"
  chmod -R a+rwX "$root/incoming"
}

# Our wineserver: the one serving this build tree's prefix (it works in a folder named after the
# prefix's device and inode).
server_dir="$(printf 'server-%x-%x' $(stat -c '%d %i' "$tree/wineprefix"))"
our_wineserver() {
  local p
  for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
    case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$server_dir") echo "$p"; return ;; esac
  done
}

# measure [earlier] <mode> <source> <destination>: one run under perf sched; appends "<mode> <key>
# <value>" lines to $work/figures.
measure() {
  local exe="$op" label=""
  if [ "$1" = earlier ]; then exe="$FILE_TRANSFER_WAITS_EARLIER" label="earlier-"; shift; fi
  local mode="$1" data="$work/sched.data" out="$work/run.out" pid perf_pid
  perf sched record -q -o "$data" -- "$tree/wine-run" "$exe" "$port" "$mode" "$2" "$3" >"$out" 2>/dev/null &
  perf_pid=$!
  # The program's threads, collected while it runs (its command line names our server's port).
  : >"$work/tids"
  while kill -0 "$perf_pid" 2>/dev/null; do
    for pid in $(pgrep -f "file_transfer_bench.exe $port $mode " || true); do
      ls "/proc/$pid/task" >>"$work/tids" 2>/dev/null || true
    done
    sleep 0.05
  done
  wait "$perf_pid" || { cat "$out" >&2; exit 1; }
  local rate
  rate="$(awk '{for (i = 1; i < NF; i++) if ($(i+1) == "files/s") print $i}' "$out")"
  echo "$label$mode files/s $rate" >>"$work/figures"
  perf sched timehist -i "$data" 2>/dev/null | /usr/bin/python3 -c "
import sys, statistics, collections
mode, n, server = sys.argv[1].replace(' ', '-'), int(sys.argv[2]), sys.argv[3]
tids = set(open(sys.argv[4]).read().split())
switches = collections.Counter(); delays = collections.defaultdict(list)
for line in sys.stdin:
    f = line.split()
    if len(f) < 6 or not f[0][0].isdigit() or 'awakened:' in line:
        continue
    # time [cpu] task[tid] wait sch-delay run-time
    tid = f[2].rsplit('[', 1)[-1].rstrip(']').split('/')[0]
    if tid == server:
        who = 'wineserver'
    elif tid in tids:
        who = 'program ' + tid
    else:
        continue
    try:
        delay = float(f[4])
    except ValueError:
        continue
    switches[who] += 1
    delays[who].append(delay)
# The program's busiest thread apart, its other threads together.
program = sorted((w for w in switches if w.startswith('program ')), key=lambda w: -switches[w])
groups = [('wineserver', ['wineserver']), ('program main thread', program[:1]), ('program other threads', program[1:])]
for label, members in groups:
    count = sum(switches[w] for w in members)
    d = [x for w in members for x in delays[w]]
    print('%s %s: switches %.2f' % (mode, label, count / n))
    if d:
        print('%s %s: delay median ms %.3f' % (mode, label, statistics.median(d)))
        print('%s %s: delay mean ms %.3f' % (mode, label, statistics.mean(d)))
        print('%s %s: delay total ms %.3f' % (mode, label, sum(d) / n))
" "$label$mode" "$nfiles" "$(our_wineserver)" "$work/tids" >>"$work/figures"
  rm -f "$data" "$data.old"
}

: >"$work/figures"
for _ in $(seq 1 "$runs"); do
  rm -rf "$work/local"/* && mkdir -p "$work/local/op" "$work/local/plain"
  measure tree-down "$root/tree" "$(win "$work/local/op")"
  diff -r "$root/tree" "$work/local/op/tree" >/dev/null || { echo "tree-down: the tree differs" >&2; exit 1; }
  measure plain-tree "$root/tree" "$(win "$work/local/plain")"
  diff -r "$root/tree" "$work/local/plain/tree" >/dev/null || { echo "plain-tree: the tree differs" >&2; exit 1; }
  fresh_incoming
  measure tree-up "$(win "$work/local/op/tree")" "$root/incoming"
  diff -r "$root/tree" "$root/incoming/tree" >/dev/null || { echo "tree-up: the tree differs" >&2; exit 1; }
  if [ -n "${FILE_TRANSFER_WAITS_EARLIER:-}" ]; then
    rm -rf "$work/local/earlier" && mkdir -p "$work/local/earlier"
    measure earlier tree-down "$root/tree" "$(win "$work/local/earlier")"
    diff -r "$root/tree" "$work/local/earlier/tree" >/dev/null || { echo "earlier tree-down: the tree differs" >&2; exit 1; }
    fresh_incoming
    measure earlier tree-up "$(win "$work/local/earlier/tree")" "$root/incoming"
    diff -r "$root/tree" "$root/incoming/tree" >/dev/null || { echo "earlier tree-up: the tree differs" >&2; exit 1; }
  fi
  fresh_incoming
  measure plain-tree-up "$(win "$work/local/plain/tree")" "$root/incoming"
  diff -r "$root/tree" "$root/incoming/tree" >/dev/null || { echo "plain-tree-up: the tree differs" >&2; exit 1; }
done
echo "$nfiles files of 4 KiB, median of $runs runs; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ "${#load_pids[@]}" -gt 0 ] && echo "with ${#load_pids[@]} CPU-bound processes beside it"
echo "per file: switches out of each thread (blocked or preempted), wake-up to run delay (ms)"
/usr/bin/python3 -c "
import sys, statistics, collections
values = collections.defaultdict(list)
for line in open(sys.argv[1]):
    f = line.split()
    values[(f[0], ' '.join(f[1:-1]))].append(float(f[-1]))
for key in sorted(values):
    print('  %-14s %-36s %10.3f' % (key[0], key[1], statistics.median(values[key])))
" "$work/figures"
