#!/usr/bin/env bash
# ftp_transfer_bench.sh <build-tree> [MiB] [runs]: FTP transfer throughput over loopback.
#
# Starts a vsftpd on 127.0.0.1 (tools/servers/vsftpd-start, with anonymous uploads) over a
# temporary root holding a file of MiB (default 1024) made of one 64 MiB block of random bytes
# repeated, then in the same run times a download and an upload of that file by
#   - curl, natively (download to /dev/null, upload from the file);
#   - a plain blocking Winsock loop under Wine (ftp_transfer_bench.exe plain: 64 KiB recv/send),
#     the most a Windows program moves through a socket on this platform;
#   - the same loop on a non-blocking socket driven by WSAAsyncSelect notices (async), the
#     ceiling of the engine's I/O model;
#   - the FTP engine under Wine (ftp_transfer_bench.exe engine), with its peak memory and the
#     notices and socket calls of the last run; once with the system's socket buffers and once
#     with a 1 MiB receive buffer (SetBufferSize), since each receive costs about the same under
#     Wine whatever its size, so the read size sets the download rate.
# Each is run <runs> times (default 2) and the best is kept. Every upload is compared with the
# source. Prints MB/s (10^6 bytes per second) for each and the engine's share of curl and of the
# plain loop. Cleans up afterwards.
#
# Build first:  cmake --build <build-tree> --target ftp_transfer_bench
# Run:          bench/ftp_transfer_bench.sh /work/build-ftpreal
# Runs itself inside tools/test-session (the engine's hidden windows need Wine's display, and a
# persistent wineserver keeps Wine's start-up out of the figures). Needs root (vsftpd).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${FTP_BENCH_SESSION:-}" ]; then
  FTP_BENCH_SESSION=1 exec "$here/../tools/test-session" "$1" "$0" "$@"
fi
servers="$here/../tools/servers"
tree="$(cd "$1" && pwd)"
mib="${2:-1024}"
runs="${3:-2}"
work="$tree/bench-ftp"
exe="$tree/bin/ftp_transfer_bench.exe"
[ -x "$exe" ] || { echo "build ftp_transfer_bench first" >&2; exit 1; }

cleanup() { "$servers/stop" "$work/vsftpd"; rm -rf "$work"; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"
"$servers/vsftpd-start" "$work/vsftpd" upload
port="$(cat "$work/vsftpd/port")"
root="$work/vsftpd/root"
head -c $((64 << 20)) /dev/urandom >"$work/block.bin"
for _ in $(seq 1 $(( (mib + 63) / 64 ))); do cat "$work/block.bin"; done | head -c $((mib << 20)) >"$root/big.bin"
rm -f "$work/block.bin"
size=$(stat -c %s "$root/big.bin")
echo "file: $size bytes; vsftpd on 127.0.0.1:$port; best of $runs runs"

# best <figures...>: the largest.
best() { printf '%s\n' "$@" | sort -g | tail -1; }
rate() { /usr/bin/python3 -c "print('%.1f' % ($1 / $2 / 1e6))"; }
check_upload() {   # <name>: the uploaded file must equal the source
  cmp -s "$root/big.bin" "$root/incoming/$1" || { echo "upload $1 differs from the source" >&2; exit 1; }
  rm -f "$root/incoming/$1"
}

curl_down=() curl_up=()
for _ in $(seq 1 "$runs"); do
  read -r t n < <(curl -s -o /dev/null -w '%{time_total} %{size_download}\n' "ftp://127.0.0.1:$port/big.bin")
  [ "$n" = "$size" ] || { echo "curl downloaded $n bytes" >&2; exit 1; }
  curl_down+=("$(rate "$n" "$t")")
  read -r t n < <(curl -s -T "$root/big.bin" -w '%{time_total} %{size_upload}\n' \
                  "ftp://127.0.0.1:$port/incoming/curl.bin")
  check_upload curl.bin
  curl_up+=("$(rate "$n" "$t")")
done

win_source="Z:${root//\//\\}\\big.bin"
plain_down=() plain_up=() async_down=() async_up=() engine_down=() engine_up=() big_down=() big_up=()
details=""
for _ in $(seq 1 "$runs"); do
  for mode in plain async engine engine1m; do
    args=("${mode%1m}" "$port" big.bin "$win_source" "incoming/$mode.bin")
    [ "$mode" = engine1m ] && args+=(1048576)
    out="$("$tree/wine-run" "$exe" "${args[@]}" 2>/dev/null)" || { echo "$out" >&2; exit 1; }
    check_upload "$mode.bin"
    down="$(echo "$out" | awk '$2 == "download" {print $(NF-1)}')"
    up="$(echo "$out" | awk '$2 == "upload" {print $(NF-1)}')"
    case "$mode" in
      plain) plain_down+=("$down"); plain_up+=("$up") ;;
      async) async_down+=("$down"); async_up+=("$up") ;;
      engine) engine_down+=("$down"); engine_up+=("$up"); details="$(echo "$out" | grep -E -- '-io|memory')" ;;
      engine1m) big_down+=("$down"); big_up+=("$up") ;;
    esac
  done
done

cd_="$(best "${curl_down[@]}")" cu="$(best "${curl_up[@]}")"
pd="$(best "${plain_down[@]}")" pu="$(best "${plain_up[@]}")"
ad="$(best "${async_down[@]}")" au="$(best "${async_up[@]}")"
ed="$(best "${engine_down[@]}")" eu="$(best "${engine_up[@]}")"
bd="$(best "${big_down[@]}")" bu="$(best "${big_up[@]}")"
printf '%-34s %10s %10s\n' "MB/s" download upload
printf '%-34s %10s %10s\n' "curl (native)" "$cd_" "$cu"
printf '%-34s %10s %10s\n' "plain Winsock loop (Wine, 64 KiB)" "$pd" "$pu"
printf '%-34s %10s %10s\n' "WSAAsyncSelect loop (Wine, 64 KiB)" "$ad" "$au"
printf '%-34s %10s %10s\n' "FTP engine (Wine)" "$ed" "$eu"
printf '%-34s %10s %10s\n' "FTP engine, 1 MiB receive buffer" "$bd" "$bu"
/usr/bin/python3 -c "
print('engine / curl:  download %.0f %%, upload %.0f %% (goal: at least 50 %%)' % (100 * $ed / $cd_, 100 * $eu / $cu))
print('engine / plain: download %.0f %%, upload %.0f %% (goal where curl is out of the platform\'s reach: at least 80 %%)' % (100 * $ed / $pd, 100 * $eu / $pu))
print('engine with 1 MiB receive buffer / curl: download %.0f %%, upload %.0f %%' % (100 * $bd / $cd_, 100 * $bu / $cu))"
echo "engine (system buffers), last run:"
echo "$details"
