#!/usr/bin/env bash
# file_transfer_bench_calls.sh <build-tree> [files]: socket calls per file of a tree download,
# the operation against the plain blocking Winsock loop (the ceiling of file_transfer_bench.sh).
#
# Under Wine each socket call is a round trip to the wineserver, so the calls a file costs set
# much of a tree's speed. Starts a vsftpd on 127.0.0.1 (tools/servers/vsftpd-start) over one
# folder of <files> (default 200) files of 4 KiB, runs file_transfer_bench.exe tree-down and
# plain-tree with WINEDEBUG=+winsock and prints, per file, how often each traced Winsock entry
# ran and the socket requests in all (sock_ioctl: every call that reaches the wineserver as a
# socket request; closesocket apart). The counts include the log-in and the one listing, spread
# over the files: use a few hundred files. The trees are compared with their source.
#
# Build first:  cmake --build <build-tree> --target file_transfer_bench
# Runs itself inside tools/test-session. Needs root (vsftpd).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${FTP_BENCH_SESSION:-}" ]; then
  FTP_BENCH_SESSION=1 exec "$here/../tools/test-session" "$1" "$0" "$@"
fi
servers="$here/../tools/servers"
tree="$(cd "$1" && pwd)"
nfiles="${2:-200}"
work="$tree/bench-xfer-calls"
op="$tree/bin/file_transfer_bench.exe"
[ -x "$op" ] || { echo "build file_transfer_bench first" >&2; exit 1; }

cleanup() { "$servers/stop" "$work/vsftpd"; rm -rf "$work"; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/local"
"$servers/vsftpd-start" "$work/vsftpd" upload
port="$(cat "$work/vsftpd/port")"
root="$work/vsftpd/root"
mkdir -p "$root/tree/d0"
for ((i = 0; i < nfiles; i++)); do head -c 4096 /dev/urandom >"$root/tree/d0/f$i.bin"; done
chmod -R a+rX "$root"
win() { local p="$1"; echo "Z:${p//\//\\}"; }

# count <mode>: one traced run; the table of calls per file.
count() {
  local mode="$1" out="$work/$1.out" trace="$work/$1.trace"
  rm -rf "$work/local/$mode" && mkdir -p "$work/local/$mode"
  WINEDEBUG=+winsock "$tree/wine-run" "$op" "$port" "$mode" "$root/tree" "$(win "$work/local/$mode")" >"$out" 2>"$trace" ||
    { cat "$out" >&2; exit 1; }
  diff -r "$root/tree" "$work/local/$mode/tree" >/dev/null || { echo "$mode: the tree differs" >&2; exit 1; }
  echo "$mode ($nfiles files): $(grep files/s "$out")"
  # One line per call: the entry's first trace line (later ones report its status).
  grep -oE 'winsock:((WS2_recv_base|WS2_sendto|connect|WSAAsyncSelect|WSAIoctl|sock_ioctl) (socket|handle)|socket af=|closesocket )' "$trace" |
    awk '{print $1}' | sort | uniq -c | awk -v n="$nfiles" '{printf "  %8.2f %s\n", $1 / n, substr($2, 9)}' | sort -rn
  awk -v n="$nfiles" '/winsock:sock_ioctl / {r++} /winsock:closesocket / {c++}
    END {printf "  socket requests per file: %.2f\n", (r + c) / n}' "$trace"
}
count tree-down
count plain-tree
