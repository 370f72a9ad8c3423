# Helpers for the loopback server fixtures (sourced).

# free_port: prints a TCP port on 127.0.0.1 that is free right now.
free_port() {
  /usr/bin/python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# wait_port <port> [seconds]: waits until something accepts connections on 127.0.0.1:<port>.
wait_port() {
  local port="$1" limit="${2:-60}"
  /usr/bin/python3 - "$port" "$limit" <<'PY'
import socket, sys, time
port, limit = int(sys.argv[1]), float(sys.argv[2])
end = time.time() + limit
while time.time() < end:
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY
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
