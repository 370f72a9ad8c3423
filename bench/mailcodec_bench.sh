#!/usr/bin/env bash
# mailcodec_bench.sh <build-tree> [MB...]: the mail codec's encoders and decoders against the
# native tools and the plain Wine loop, in the same runs.
#
# For each size (default 1 10 100 MB: 1x, 10x, 100x) pseudo-random data from a fixed seed is
# encoded and decoded RUNS times (environment, default 5), the contenders taking turns (the
# native tools first in odd rounds, last in even ones; the ceiling before ours in every other):
#   - native: coreutils `base64 -w 76` / `base64 -d`, sharutils `uuencode` / `uudecode` (wall
#     time of the tool's run, its start included: a few milliseconds that weigh at 1 MB),
#   - ceiling: the plain Wine loop for the same bytes (mailcodec_bench.exe: the input read and as
#     many bytes as the pass makes written with ReadFile/WriteFile, no encoding work, at the
#     quickest of three call sizes), timed inside the process,
#   - ours: the codec's UUEncodeToFile, then UULoadFile + UUDecodeFile of its result, timed
#     inside the process (Wine's start is not counted, nor for the ceiling).
# Prints the medians in MB/s of data (the unencoded size), ours over the native tool's (goal: at
# least 1x) and ours over the ceiling, with the load average. Every round's outputs are checked:
# our encoded lines are byte for byte the native tool's (line ends and our part header aside), our
# decoded files the input.
# BEFORE=<another mailcodec_bench.exe> (an earlier version's, in the tree's bin folder) runs its
# round beside ours in every round (before ours in odd rounds, after in even ones): its encoders'
# medians are printed beside ours, and its outputs checked the same way (the begin line aside).
# Then, unless ITEMS is empty, loads and decodes inputs of ITEMS (default "2000 20000") one-line
# uuencoded files and prints the time per item beside the plain Wine create loop.
# Everything written (in <tree>/bench-mailcodec) is deleted when it ends.
# Build first: cmake --build <build-tree> --target mailcodec_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 100)
runs="${RUNS:-5}"
items="${ITEMS-2000 20000}"
work="$tree/bench-mailcodec"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT   # everything written is deleted
cd "$work"
win() { echo "Z:${1//\//\\}"; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
# seconds of one native run, by the shell's own clock (no process but the tool's)
TIMEFORMAT=%R
fail() { echo "mailcodec_bench: $*" >&2; exit 1; }

native_round() {
  nat_b64_enc+=("$({ time base64 -w 76 input.bin > ref.b64; } 2>&1)")
  nat_b64_dec+=("$({ time base64 -d ref.b64 > ref.b64.out; } 2>&1)")
  nat_uu_enc+=("$({ time uuencode input.bin bench.bin > ref.uu; } 2>&1)")
  nat_uu_dec+=("$({ time uudecode -o ref.uu.out ref.uu; } 2>&1)")
  cmp -s input.bin ref.b64.out && cmp -s input.bin ref.uu.out || fail "a native tool's round trip differs"
  rm -f ref.b64.out ref.uu.out
}

# figure <lines> <who> <encoding> <pass>: the seconds of one line of mailcodec_bench's output
figure() { echo "$1" | awk -v w="$2" -v e="$3" -v p="$4" '$1 == w && $2 == e && $3 == p {print $4}'; }

before_round() {
  local out
  out=$("$tree/wine-run" "$BEFORE" "$(win "$work/input.bin")" "$(win "$work")" "$1" 2>/dev/null)
  before_base64+=("$(figure "$out" ours base64 encode)"); before_uuencode+=("$(figure "$out" ours uuencode encode)")
  [ -z "$(echo "$out" | grep '^ours' | grep -v -e '(rc 0,' -e '(rc 0/0,')" ] || fail "a codec call failed: $out"
  cmp -s <(tr -d '\r' < bench-base64.001 | grep -v -e '^_=_' -e '^$') ref.b64 &&
    cmp -s <(tr -d '\r' < bench-uuencode.001 | sed -n '/^begin /,/^end$/p' | sed 1d) <(sed 1d ref.uu) ||
    fail "the earlier build's encoded text differs"
  rm -f bench-*
}

ours_round() {
  local out
  out=$("$tree/wine-run" "$tree/bin/mailcodec_bench.exe" "$(win "$work/input.bin")" "$(win "$work")" "$1" 2>/dev/null)
  for enc in base64 uuencode; do
    for pass in encode decode; do
      local o c
      o=$(figure "$out" ours $enc $pass); c=$(figure "$out" ceiling $enc $pass)
      [ -n "$o" ] && [ -n "$c" ] || fail "no figure for $enc $pass in: $out"
      eval "ours_${enc}_${pass}+=($o)"; eval "ceil_${enc}_${pass}+=($c)"
    done
  done
  [ -z "$(echo "$out" | grep '^ours' | grep -v -e '(rc 0,' -e '(rc 0/0,')" ] || fail "a codec call failed: $out"
  calls+=("$(echo "$out" | sed -n 's/.*calls of \([0-9]*\) KiB.*/\1/p' | tr '\n' ' ')")
  # Our encoded lines are the native tools' (CR LF and the part header aside); the decodes the input.
  cmp -s <(tr -d '\r' < bench-base64.001 | grep -v -e '^_=_' -e '^$') ref.b64 ||
    fail "our Base64 text differs from coreutils base64's"
  cmp -s <(tr -d '\r' < bench-uuencode.001 | sed -n '/^begin /,/^end$/p') ref.uu ||
    fail "our uuencoded text differs from sharutils uuencode's"
  cmp -s input.bin bench-base64.out && cmp -s input.bin bench-uuencode.out || fail "our round trip differs"
  rm -f bench-*
}

row() {  # row <label> <MB> <native-name> <native secs...> -- <ceiling secs...> -- <ours secs...>
  local label=$1 mb=$2 tool=$3; shift 3
  local n=() c=() o=()
  while [ "$1" != -- ]; do n+=("$1"); shift; done; shift
  while [ "$1" != -- ]; do c+=("$1"); shift; done; shift
  o=("$@")
  local mn mc mo
  mn=$(median "${n[@]}"); mc=$(median "${c[@]}"); mo=$(median "${o[@]}")
  printf '  %-16s ours %8.1f MB/s   ceiling %8.1f MB/s   %-17s %8.1f MB/s   ours/native %.2fx   ours/ceiling %.2f   ours: %s s\n' \
    "$label" "$(echo "$mb / $mo" | bc -l)" "$(echo "$mb / $mc" | bc -l)" "$tool" "$(echo "$mb / $mn" | bc -l)" \
    "$(echo "$mn / $mo" | bc -l)" "$(echo "$mc / $mo" | bc -l)" "${o[*]}"
}

for mb in "${sizes[@]}"; do
  /usr/bin/python3 -c "
import random, sys
r = random.Random(1)
with open('input.bin', 'wb') as f:
    for _ in range(int(sys.argv[1])):
        f.write(r.randbytes(1 << 20))
" "$mb"
  chmod 644 input.bin   # "begin 644" from both encoders
  nat_b64_enc=(); nat_b64_dec=(); nat_uu_enc=(); nat_uu_dec=(); calls=()
  ours_base64_encode=(); ours_base64_decode=(); ours_uuencode_encode=(); ours_uuencode_decode=()
  ceil_base64_encode=(); ceil_base64_decode=(); ceil_uuencode_encode=(); ceil_uuencode_decode=()
  load_start=$(cut -d' ' -f1-3 /proc/loadavg)
  before_base64=(); before_uuencode=()
  for r in $(seq "$runs"); do
    if [ $((r % 2)) = 1 ]; then
      native_round; [ -n "${BEFORE:-}" ] && before_round $(((r / 2) % 2)); ours_round $(((r / 2) % 2))
    else
      ours_round $(((r / 2) % 2)); [ -n "${BEFORE:-}" ] && before_round $(((r / 2) % 2)); native_round
    fi
  done
  echo "== $mb MB, $runs alternating rounds, medians; load $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
  row "Base64 encode" "$mb" "coreutils base64" "${nat_b64_enc[@]}" -- "${ceil_base64_encode[@]}" -- "${ours_base64_encode[@]}"
  row "uuencode" "$mb" "sharutils" "${nat_uu_enc[@]}" -- "${ceil_uuencode_encode[@]}" -- "${ours_uuencode_encode[@]}"
  row "Base64 decode" "$mb" "base64 -d" "${nat_b64_dec[@]}" -- "${ceil_base64_decode[@]}" -- "${ours_base64_decode[@]}"
  row "uudecode" "$mb" "sharutils" "${nat_uu_dec[@]}" -- "${ceil_uuencode_decode[@]}" -- "${ours_uuencode_decode[@]}"
  if [ -n "${BEFORE:-}" ]; then
    printf '  before: Base64 encode %8.1f MB/s, uuencode %8.1f MB/s   runs: %s / %s\n' \
      "$(echo "$mb / $(median "${before_base64[@]}")" | bc -l)" "$(echo "$mb / $(median "${before_uuencode[@]}")" | bc -l)" \
      "${before_base64[*]}" "${before_uuencode[*]}"
  fi
  echo "  ceiling's quickest call sizes (KiB; b64 enc, dec, uu enc, dec) by round: $(printf '[%s] ' "${calls[@]}")"
  echo "  outputs: our encoded lines identical to the native tools', every decode identical to the input"
  rm -f input.bin ref.*
done

if [ -n "$items" ]; then
  # shellcheck disable=SC2086
  "$tree/wine-run" "$tree/bin/mailcodec_bench.exe" --items "$(win "$work")" $items 2>/dev/null
fi
