# Helpers for the loopback server fixtures (sourced).

# free_port: prints a TCP port on 127.0.0.1 that is free right now, taken below the system's
# range of ephemeral ports: there the kernel never hands it to a connection or to a listener
# bound to port 0 (the servers' passive-mode data ports, the tests' own listeners) between this
# choice and the server's bind. Two fixtures starting at once may still draw the same port:
# serve below checks that the listener it finds is its own server's.
free_port() {
  /usr/bin/python3 - <<'PY'
import random, socket
try:
    low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
except (OSError, ValueError, IndexError):
    low = 32768
candidates = list(range(10000, low)) if low > 12000 else []
random.shuffle(candidates)
for port in candidates[:200] + [0]:
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        s.close()
        continue
    print(s.getsockname()[1])
    s.close()
    break
PY
}

# own_listener <state-dir> <port> <address> <seconds>: waits until a process of the server
# start_daemon recorded in <state-dir> listens on <address>:<port>. A connection alone does not
# tell: another process may hold the port (the server then failed to bind and ended). Exits 0
# when the listener is the server's, 3 when the server (the process started) has ended, 1 when
# time ran out.
own_listener() {
  /usr/bin/python3 - "$(cat "$1/pid")" "$2" "$3" "$4" <<'PY'
import os, socket, struct, sys, time
group, port, address, limit = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], float(sys.argv[4])
wanted = {"%08X" % struct.unpack("<I", socket.inet_aton(a))[0] for a in (address, "0.0.0.0")}

def leader_alive():
    try:
        stat = open("/proc/%d/stat" % group).read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] not in ("Z", "X")

def members():
    # The leader first; the whole group (a scan of every process) only when the leader itself
    # does not hold the listener.
    yield str(group)
    for name in os.listdir("/proc"):
        if not name.isdigit() or name == str(group):
            continue
        try:
            stat = open("/proc/%s/stat" % name).read()
        except OSError:
            continue
        if int(stat[stat.rindex(")") + 2:].split()[2]) == group:
            yield name

def listeners():
    inodes = set()
    with open("/proc/net/tcp") as table:
        next(table)
        for line in table:
            fields = line.split()
            host, hexport = fields[1].split(":")
            if fields[3] == "0A" and int(hexport, 16) == port and host in wanted:
                inodes.add(fields[9])
    return inodes

def holds(pid, found):
    try:
        links = [os.readlink("/proc/%s/fd/%s" % (pid, fd)) for fd in os.listdir("/proc/%s/fd" % pid)]
    except OSError:
        return False
    return any(link[8:-1] in found for link in links if link.startswith("socket:["))

end = time.time() + limit
while time.time() < end:
    if not leader_alive():
        sys.exit(3)
    found = listeners()
    if found and any(holds(pid, found) for pid in members()):
        sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
PY
}

# serve <state-dir> <what> <address> <configure> <command...>: starts a server on a free port of
# <address> and waits until it listens there; writes the port to <state-dir>/port. <configure>
# is called with the port first (to write the configuration); "@PORT@" in the command's words
# is replaced with it. A port another process took meanwhile costs another try on a new port.
serve() {
  # Locals with names of their own: <configure> runs inside this function and sees its caller's
  # variables (bash scoping).
  local serve_state="$1" serve_what="$2" serve_address="$3" serve_configure="$4"
  shift 4
  local serve_attempt serve_port serve_rc
  for serve_attempt in 1 2 3 4 5; do
    serve_port="$(free_port)"
    "$serve_configure" "$serve_port"
    start_daemon "$serve_state" "${@//@PORT@/$serve_port}"
    serve_rc=0
    own_listener "$serve_state" "$serve_port" "$serve_address" 60 || serve_rc=$?
    if [ "$serve_rc" -eq 0 ]; then
      echo "$serve_port" >"$serve_state/port"
      return 0
    fi
    [ "$serve_rc" -eq 3 ] || break
    echo "$serve_what ended at its start (port $serve_port taken?); trying another port:" >&2
    cat "$serve_state/server.log" >&2
  done
  echo "$serve_what did not start:" >&2
  cat "$serve_state/server.log" >&2
  return 1
}

# set_password <user> <password>: one change of the system's password file at a time (fixtures
# that start side by side set their accounts at once; chpasswd's own lock waits only so long).
set_password() {
  echo "$1:$2" | flock /run/lock/fixture-passwords chpasswd
}

# process_start_time <pid>: the process's start time (clock ticks since boot), empty when it is
# gone. With the pid it names one process for good: pids are reused (pid_max can be 32768).
process_start_time() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
  stat="${stat##*) }"   # the command name may hold blanks and parentheses
  set -- $stat
  echo "${20}"
}

# start_daemon <state-dir> <command...>: starts a server in its own session, detached from the
# caller's output (CTest waits for every holder of its pipes), and records its pid and start
# time (tools/servers/stop signals nothing but that process's group).
start_daemon() {
  local state="$1"; shift
  setsid "$@" >"$state/server.log" 2>&1 </dev/null &
  echo $! >"$state/pid"
  process_start_time $! >"$state/pid-start"
}
