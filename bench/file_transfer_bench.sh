#!/usr/bin/env bash
# file_transfer_bench.sh <build-tree> [MiB] [files] [runs]: the local-remote transfer operation
# over loopback against its peers.
#
# Starts a vsftpd on 127.0.0.1 (tools/servers/vsftpd-start, anonymous uploads) over a temporary
# root holding a file of MiB (default 1024) and a tree of <files> (default 2000) files of 4 KiB
# in 20 folders, then in the same run times, each <runs> times (default 3):
#   - curl, natively: the file downloaded to the local disk and uploaded from it;
#   - lftp `mirror`, natively: the tree downloaded to the local disk, and `mirror -R` up;
#   - the FTP engine under Wine (ftp_transfer_bench.exe engine, 1 MiB receive buffer): the
#     engine-level figure, download read and dropped;
#   - a plain blocking Winsock loop under Wine (ftp_transfer_bench.exe plain, 64 KiB sends): the
#     best a Windows program sends on this platform, the reference for uploads;
#   - the operation under Wine (file_transfer_bench.exe) with default settings ("system default"
#     buffers, so the operation chooses), for the file and the tree both ways, writing to the
#     same disk as curl and lftp; and, for the file, with 64 KiB socket buffers set by the user.
#   - the ceiling of a tree download under Wine (file_transfer_bench.exe plain-tree): a blocking
#     Winsock loop doing the least the protocol allows (one control connection, one LIST per
#     directory, per file PASV + connect + RETR + read to the end + the replies), to the same disk;
#     and of a tree upload (plain-tree-up: per file PASV + connect + STOR + send + close + the
#     replies, from the same disk).
# MiB 0 leaves out the single file (tree figures only). The runs alternate the programs; each
# figure is the median of its runs (the mean of the middle two for an even count). For the trees
# the median time between consecutive files is printed too (the median of each run's
# median, ceiling against operation): a shared machine's bursts of load move the totals by tens
# of per cent, this figure by a few.
# vsftpd runs as the launching user and so cannot chroot: absolute paths name the machine's own
# folders, and the operation and lftp are given the root's full path. Every transferred file is
# compared with its source. Prints MB/s (10^6 bytes per second) and
# files per second, the operation's share of each goal, and its peak working set (memory flat
# whatever the file size). Cleans up afterwards.
#
# FILE_TRANSFER_BENCH_LOAD=<n> runs n CPU-bound processes beside the whole run (the figures of
# a busy machine); they are stopped at the end.
#
# Build first:  cmake --build <build-tree> --target file_transfer_bench ftp_transfer_bench
# Runs itself inside tools/test-session. Needs root (vsftpd) and lftp (tools/deps/ftp.txt).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${FTP_BENCH_SESSION:-}" ]; then
  FTP_BENCH_SESSION=1 exec "$here/../tools/test-session" "$1" "$0" "$@"
fi
servers="$here/../tools/servers"
tree="$(cd "$1" && pwd)"
mib="${2:-1024}"
nfiles="${3:-2000}"
runs="${4:-3}"
work="$tree/bench-xfer"
op="$tree/bin/file_transfer_bench.exe"
engine="$tree/bin/ftp_transfer_bench.exe"
[ -x "$op" ] && [ -x "$engine" ] || { echo "build file_transfer_bench and ftp_transfer_bench first" >&2; exit 1; }
command -v lftp >/dev/null || { echo "lftp is not installed (tools/install-deps)" >&2; exit 1; }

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
if [ "$mib" -gt 0 ]; then
head -c $((64 << 20)) /dev/urandom >"$work/block.bin"
for _ in $(seq 1 $(( (mib + 63) / 64 ))); do cat "$work/block.bin"; done | head -c $((mib << 20)) >"$root/big.bin"
rm -f "$work/block.bin"
fi
size=$(stat -c %s "$root/big.bin" 2>/dev/null || echo 0)
# One process writes the tree (a process per file takes minutes on a busy machine).
/usr/bin/python3 -c "
import os, sys
for i in range(int(sys.argv[2])):
    folder = os.path.join(sys.argv[1], 'd%d' % (i % 20))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'f%d.bin' % i), 'wb') as f:
        f.write(os.urandom(4096))
" "$root/tree" "$nfiles"
chmod -R a+rX "$root"
for ((i = 0; i < ${FILE_TRANSFER_BENCH_LOAD:-0}; i++)); do
  bash -c 'while :; do :; done' &
  load_pids+=("$!")
done
echo "file: $size bytes; tree: $nfiles files of 4 KiB; vsftpd on 127.0.0.1:$port; median of $runs runs"
[ "${#load_pids[@]}" -gt 0 ] && echo "with ${#load_pids[@]} CPU-bound processes beside it"

win() { local p="$1"; echo "Z:${p//\//\\}"; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
rate() { /usr/bin/python3 -c "print('%.1f' % ($1 / $2 / 1e6))"; }
per_second() { /usr/bin/python3 -c "print('%.0f' % ($1 / $2))"; }
now() { date +%s.%N; }
since() { /usr/bin/python3 -c "print($(now) - $1)"; }
same_file() { cmp -s "$1" "$2" || { echo "$3: $2 differs from $1" >&2; exit 1; }; }
same_tree() { diff -r "$1" "$2" >/dev/null || { echo "$3: $2 differs from $1" >&2; exit 1; }; }
# The upload folder emptied, with the tree's folders made (anonymous users may not make folders).
fresh_incoming() {
  rm -rf "$root/incoming"/*
  for ((d = 0; d < 20; d++)); do mkdir -p "$root/incoming/tree/d$d"; done
  chmod -R a+rwX "$root/incoming"
}
# run_op <mode> <source> <destination> [buffers...]: MB/s, files/s and memory of one run.
run_op() {
  local out
  out="$("$tree/wine-run" "$op" "$port" "$@" 2>/dev/null)" || { echo "$out" >&2; exit 1; }
  op_rate="$(echo "$out" | awk '{for (i = 1; i < NF; i++) if ($(i+1) == "MB/s") print $i}')"
  op_files="$(echo "$out" | awk '{for (i = 1; i < NF; i++) if ($(i+1) == "files/s") print $i}')"
  op_memory="$(echo "$out" | awk '/peak working set/ {print $5}')"
  op_file_ms="$(echo "$out" | awk '/per-file median/ {print $3}')"
}

curl_down=() curl_up=() lftp_down=() lftp_up=() engine_down=() plain_up=()
plain_tdown=() plain_tup=() op_tdown_ms=() plain_tdown_ms=() op_tup_ms=() plain_tup_ms=() op_down=() op_up=() op_tdown=() op_tup=() op_small_down=() op_small_up=()
mem_file="" mem_tree=""
for _ in $(seq 1 "$runs"); do
  fresh_incoming
  if [ "$mib" -gt 0 ]; then
    rm -f "$work/local/curl.bin"
    t0="$(now)"; curl -s -o "$work/local/curl.bin" "ftp://127.0.0.1:$port/big.bin"; t="$(since "$t0")"
    same_file "$root/big.bin" "$work/local/curl.bin" curl
    curl_down+=("$(rate "$size" "$t")")
    t0="$(now)"; curl -s -T "$work/local/curl.bin" "ftp://127.0.0.1:$port/incoming/curl.bin"; t="$(since "$t0")"
    same_file "$root/big.bin" "$root/incoming/curl.bin" "curl upload"
    curl_up+=("$(rate "$size" "$t")")
    rm -f "$work/local/curl.bin" "$root/incoming/curl.bin"
  fi

  rm -rf "$work/local/lftp-tree"
  t0="$(now)"; lftp -e "set net:max-retries 1; mirror --parallel=1 $root/tree $work/local/lftp-tree; quit" "ftp://anonymous:x@127.0.0.1:$port" >/dev/null
  t="$(since "$t0")"
  same_tree "$root/tree" "$work/local/lftp-tree" lftp
  lftp_down+=("$(per_second "$nfiles" "$t")")
  t0="$(now)"; lftp -e "set net:max-retries 1; mirror -R --parallel=1 $work/local/lftp-tree $root/incoming/tree; quit" "ftp://anonymous:x@127.0.0.1:$port" >/dev/null
  t="$(since "$t0")"
  same_tree "$root/tree" "$root/incoming/tree" "lftp upload"
  lftp_up+=("$(per_second "$nfiles" "$t")")
  fresh_incoming

  if [ "$mib" -gt 0 ]; then
    out="$("$tree/wine-run" "$engine" engine "$port" big.bin "$(win "$root/big.bin")" incoming/engine.bin 1048576 2>/dev/null)"
    engine_down+=("$(echo "$out" | awk '$2 == "download" {print $(NF-1)}')")
    rm -f "$root/incoming/engine.bin"
    out="$("$tree/wine-run" "$engine" plain "$port" big.bin "$(win "$root/big.bin")" incoming/plain.bin 2>/dev/null)"
    plain_up+=("$(echo "$out" | awk '$2 == "upload" {print $(NF-1)}')")
    rm -f "$root/incoming/plain.bin"

    rm -rf "$work/local/op" && mkdir -p "$work/local/op"
    run_op down "$root/big.bin" "$(win "$work/local/op")"
    same_file "$root/big.bin" "$work/local/op/big.bin" "operation download"
    op_down+=("$op_rate"); mem_file="$op_memory"
    run_op up "$(win "$work/local/op/big.bin")" "$root/incoming"
    same_file "$root/big.bin" "$root/incoming/big.bin" "operation upload"
    op_up+=("$op_rate")
    rm -f "$root/incoming/big.bin"
    run_op down "$root/big.bin" "$(win "$work/local/op")" 65536 65536
    op_small_down+=("$op_rate")
    run_op up "$(win "$work/local/op/big.bin")" "$root/incoming" 65536 65536
    op_small_up+=("$op_rate")
    rm -rf "$work/local/op" "$root/incoming/big.bin"
  fi

  mkdir -p "$work/local/op"
  run_op tree-down "$root/tree" "$(win "$work/local/op")"
  same_tree "$root/tree" "$work/local/op/tree" "operation tree download"
  op_tdown+=("$op_files"); op_tdown_ms+=("$op_file_ms"); mem_tree="$op_memory"
  run_op tree-up "$(win "$work/local/op/tree")" "$root/incoming"
  same_tree "$root/tree" "$root/incoming/tree" "operation tree upload"
  op_tup+=("$op_files"); op_tup_ms+=("$op_file_ms")
  rm -rf "$work/local/op"

  mkdir -p "$work/local/plain"
  run_op plain-tree "$root/tree" "$(win "$work/local/plain")"
  same_tree "$root/tree" "$work/local/plain/tree" "plain Winsock tree download"
  plain_tdown+=("$op_files"); plain_tdown_ms+=("$op_file_ms")
  fresh_incoming
  run_op plain-tree-up "$(win "$work/local/plain/tree")" "$root/incoming"
  same_tree "$root/tree" "$root/incoming/tree" "plain Winsock tree upload"
  plain_tup+=("$op_files"); plain_tup_ms+=("$op_file_ms")
  rm -rf "$work/local/plain"
done

cd_="$(median "${curl_down[@]}")" cu="$(median "${curl_up[@]}")"
ld="$(median "${lftp_down[@]}")" lu="$(median "${lftp_up[@]}")"
ed="$(median "${engine_down[@]}")" pu="$(median "${plain_up[@]}")"
od="$(median "${op_down[@]}")" ou="$(median "${op_up[@]}")"
sd="$(median "${op_small_down[@]}")" su="$(median "${op_small_up[@]}")"
td="$(median "${op_tdown[@]}")" tu="$(median "${op_tup[@]}")" pt="$(median "${plain_tdown[@]}")"
ptu="$(median "${plain_tup[@]}")"
tum="$(median "${op_tup_ms[@]}")" ptum="$(median "${plain_tup_ms[@]}")"
tdm="$(median "${op_tdown_ms[@]}")" ptm="$(median "${plain_tdown_ms[@]}")"
if [ "$mib" -gt 0 ]; then
  printf '%-44s %10s %10s\n' "one file, MB/s" download upload
  printf '%-44s %10s %10s\n' "curl (native, to and from disk)" "$cd_" "$cu"
  printf '%-44s %10s %10s\n' "FTP engine (Wine, 1 MiB receive buffer)" "$ed" "-"
  printf '%-44s %10s %10s\n' "plain Winsock send loop (Wine, 64 KiB)" "-" "$pu"
  printf '%-44s %10s %10s\n' "operation (Wine, default settings)" "$od" "$ou"
  printf '%-44s %10s %10s\n' "operation, 64 KiB buffers set by the user" "$sd" "$su"
  /usr/bin/python3 -c "
print('download / curl:        %.0f %% (goal: at least 50 %%)' % (100 * $od / $cd_))
print('upload / plain loop:    %.0f %% (goal: at least 80 %%)' % (100 * $ou / $pu))"
fi
printf '%-44s %10s %10s\n' "tree of $nfiles files, files/s" download upload
printf '%-44s %10s %10s\n' "lftp mirror (native)" "$ld" "$lu"
printf '%-44s %10s %10s\n' "plain Winsock loop (Wine, the ceiling)" "$pt" "$ptu"
printf '%-44s %10s %10s\n' "operation (Wine, default settings)" "$td" "$tu"
/usr/bin/python3 -c "
print('tree down / lftp:       %.0f %%, tree up / lftp: %.0f %% (goal: at least 50 %%)' % (100 * $td / $ld, 100 * $tu / $lu))
print('tree down / ceiling:    %.0f %% (the ceiling is %.0f %% of lftp)' % (100 * $td / $pt, 100 * $pt / $ld))
print('tree up / ceiling:      %.0f %% (the ceiling is %.0f %% of lftp)' % (100 * $tu / $ptu, 100 * $ptu / $lu))
print('per-file median, ms:    down: ceiling %.3f, operation %.3f: %.0f %% of the ceiling\'s rate (load bursts left out)' % ($ptm, $tdm, 100 * $ptm / $tdm))
print('                        up:   ceiling %.3f, operation %.3f: %.0f %% of the ceiling\'s rate' % ($ptum, $tum, 100 * $ptum / $tum))"
[ "$mib" -gt 0 ] && echo "operation peak working set: $mem_file KiB after the $mib MiB file"
echo "operation peak working set: $mem_tree KiB after the tree"
