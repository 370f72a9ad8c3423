#!/usr/bin/env bash
# coffer_list_bench.sh <build-tree> [entries...]: coffer32's archive list against Python, unzip
# and the plain Wine loop for the same rows.
#
# For each ENTRIES (default 1000 10000 100000: 1x, 10x, 100x) makes a zip of that many
# empty-ish members with Python's zipfile from a fixed seed (random order, many extensions,
# folders, names with bytes of 0x80 and above), then in the same run times
#   - unzip -l (natively),
#   - Python zipfile: open + infolist(), then sorted() by name, size and date,
#   - coffer_list_bench.exe under Wine and Xvfb: open to shown and sorted on the real list, then
#     the sorts by name, size, date and a second click; then in the same process the plain Wine
#     loop (the ceiling): the zip read whole, its rows' texts made and a bare virtual list given
#     their count and painted (a bare list filled row by row is printed beside it).
# unzip and coffer_list_bench.exe take turns RUNS times (environment, default 3); the medians
# are printed. Goals: open within 4x zipfile, each sort within 10x sorted(); scaling linear.
# Everything written (in <tree>/bench-coffer-list) is deleted when it ends.
#
# Build first:  cmake --build <build-tree> --target coffer32 cy32 coffer_list_bench
set -euo pipefail
tree="$(cd "$1" && pwd)"
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)
runs="${RUNS:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$tree/bench-coffer-list"
trap 'rm -rf "$work"' EXIT
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
for n in "${counts[@]}"; do
rm -rf "$work"
mkdir -p "$work"
zip="$work/list-$n.zip"
echo "== $n entries ($runs alternating runs, medians; load $(cut -d' ' -f1-3 /proc/loadavg))"
/usr/bin/python3 - "$zip" "$n" <<'PY'
import random, sys, zipfile, time
path, n = sys.argv[1], int(sys.argv[2])
r = random.Random(24)
exts = ['txt', 'doc', 'c', 'h', 'exe', 'dll', 'zip', 'jpg', 'png', 'html', 'xml', 'ini', 'dat', 'bin', 'md']
names = set()
while len(names) < n:
    folder = '/'.join(r.choice(['src', 'docs', 'img', 'año', 'café', 'lib', 'test']) for _ in range(r.randint(0, 3)))
    name = ''.join(r.choice('abcdefghijklmnopqrstuvwxyzñé0123456789') for _ in range(r.randint(3, 14)))
    names.add((folder + '/' if folder else '') + name + '.' + r.choice(exts))
names = list(names)
r.shuffle(names)
with zipfile.ZipFile(path, 'w', zipfile.ZIP_STORED) as z:
    for i, name in enumerate(names):
        info = zipfile.ZipInfo(name, date_time=(1990 + r.randint(0, 30), r.randint(1, 12), r.randint(1, 28),
                                                r.randint(0, 23), r.randint(0, 59), 0))
        z.writestr(info, b'x' * r.randint(0, 40))
t = time.perf_counter()
z = zipfile.ZipFile(path)
infos = z.infolist()
t_open = time.perf_counter() - t
print(f"python zipfile open + infolist: {t_open*1000:.0f} ms ({len(infos)} entries)")
for what, key in [("name", lambda i: i.filename.rsplit('/', 1)[-1].lower()), ("size", lambda i: -i.file_size),
                  ("date", lambda i: i.date_time)]:
    t = time.perf_counter()
    sorted(infos, key=key)
    print(f"python sorted() by {what}: {(time.perf_counter() - t)*1000:.0f} ms")
PY
winzip="Z:${zip//\//\\}"
u=() o=() c=() so=() f=()
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  unzip -l "$zip" >/dev/null
  u+=("$(echo "($(date +%s.%N) - $start) * 1000" | bc | cut -d. -f1)")
  out=$("$here/../tools/test-session" "$tree" "$tree/wine-run" "$tree/bin/coffer_list_bench.exe" "$winzip")
  o+=("$(echo "$out" | sed -n 's/^open, shown and sorted: \([0-9]*\) ms.*/\1/p')")
  c+=("$(echo "$out" | sed -n 's/^plain Wine read + virtual list (ceiling): \([0-9]*\) ms.*/\1/p')")
  f+=("$(echo "$out" | sed -n 's/^plain Wine read + list filled row by row: \([0-9]*\) ms.*/\1/p')")
  so+=("$(echo "$out" | sed -n 's/^sort by name: \([0-9]*\) ms.*/\1/p')")
done
mo=$(median "${o[@]}"); mc=$(median "${c[@]}")
printf '  %-44s %8s ms   runs: %s\n' "unzip -l (native)" "$(median "${u[@]}")" "${u[*]}"
printf '  %-44s %8s ms   runs: %s\n' "plain Wine read + virtual list (ceiling)" "$mc" "${c[*]}"
printf '  %-44s %8s ms   runs: %s\n' "plain Wine read + list filled row by row" "$(median "${f[@]}")" "${f[*]}"
printf '  %-44s %8s ms   runs: %s\n' "coffer32 open, shown and sorted (ours)" "$mo" "${o[*]}"
printf '  %-44s %8s ms   runs: %s\n' "coffer32 sort by name" "$(median "${so[@]}")" "${so[*]}"
printf '  coffer32 / ceiling %.2f; %.3f ms an entry\n' "$(echo "$mo / $mc" | bc -l)" "$(echo "$mo / $n" | bc -l)"
done
