# Sourced by the benchmark scripts that time Quillon against a vsftpd on loopback:
#
#   bench_start_server <work>           makes <work> afresh and starts a vsftpd on 127.0.0.2 there
#                                       (tools/servers/vsftpd-pair-start); sets $port and $home
#                                       (the server's root) and removes both on exit
#   make_tree <root> <files> <folders>  <folders> folders of <files>/<folders> files of 100 bytes,
#                                       all dated 2024-01-02 03:04 UTC
#
# The caller sets $here (its own folder) first and runs inside tools/test-session.
servers="$here/../tools/servers"

bench_start_server() {
  work="$1"
  trap '"$servers/stop" "$work/vsftpd"; rm -rf "$work"' EXIT
  rm -rf "$work"
  mkdir -p "$work"
  "$servers/vsftpd-pair-start" "$work/vsftpd" 127.0.0.2 YES
  port="$(cat "$work/vsftpd/port")"
  home="$work/vsftpd/home"
}

make_tree() {
  /usr/bin/python3 - "$@" <<'PY'
import os, sys
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
when = 1704164640
for d in range(folders):
    folder = os.path.join(root, "folder%03d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(files // folders):
        path = os.path.join(folder, "file%05d.dat" % f)
        with open(path, "wb") as out:
            out.write(b"x" * 100)
        os.utime(path, (when, when))
PY
}
