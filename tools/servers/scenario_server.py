"""Scaffolding shared by the scripted fake servers (fakeftp.py, fakesocks.py).

A fake server plays named scenarios, each a table of steps read from JSON files
({"scenarios": {name: {"steps": [...], ...}}}). Every scenario listens on its own
127.0.0.1 port; the map "name port" goes to <state>/ports (written last, atomically)
and the first scenario's port to <state>/port. Each accepted connection is played by
a Connection object of the server's own class on a thread of its own.
"""

import argparse
import json
import os
import socket
import threading


def load_scenarios(files):
    scenarios = {}
    for path in files:
        with open(path, encoding="utf-8") as f:
            scenarios.update(json.load(f)["scenarios"])
    return scenarios


def serve(connection_class, name, scenario, listener, transcript):
    number = 0
    while True:
        sock, _ = listener.accept()
        number += 1
        conn = connection_class(sock, name, number, scenario.get("steps", []), transcript)
        threading.Thread(target=conn.run, daemon=True).start()


def run(connection_class, validate=None, configure_listener=None):
    """Parses --state and the scenario files, listens, writes the port map, serves forever.
    validate(scenarios) may raise to refuse a malformed table at start-up;
    configure_listener(socket, scenario) may set socket options before bind."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    scenarios = load_scenarios(args.files)
    if validate:
        validate(scenarios)

    transcript = os.path.join(args.state, "transcript.log")
    listeners = []
    for name, scenario in scenarios.items():
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if configure_listener:
            configure_listener(s, scenario)
        s.bind(("127.0.0.1", 0))
        s.listen(16)
        listeners.append((name, scenario, s))

    lines = "".join("%s %d\n" % (name, s.getsockname()[1]) for name, _, s in listeners)
    tmp = os.path.join(args.state, "ports.tmp")
    with open(tmp, "w") as f:
        f.write(lines)
    with open(os.path.join(args.state, "port"), "w") as f:
        f.write("%d\n" % listeners[0][2].getsockname()[1])
    os.rename(tmp, os.path.join(args.state, "ports"))

    threads = [threading.Thread(target=serve, args=(connection_class, n, sc, s, transcript), daemon=True)
               for n, sc, s in listeners]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return 0
