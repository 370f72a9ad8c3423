"""Scaffolding shared by the scripted fake servers (fakeftp.py, fakesocks.py).

A fake server plays named scenarios, each a table of steps read from JSON files
({"scenarios": {name: {"steps": [...], ...}}}). Every scenario listens on its own
127.0.0.1 port; the map "name port" goes to <state>/ports (written last, atomically)
and the first scenario's port to <state>/port. Each accepted connection is played by
a Connection object of the server's own class (a ScenarioConnection) on a thread of its own.
"""

import argparse
import json
import os
import select
import socket
import struct
import threading
import time

HOLD_LIMIT = 60.0      # seconds a held or finished connection is kept at most

log_lock = threading.Lock()


class Mismatch(Exception):
    """What the peer sent is not what the scenario expects."""


class PeerClosed(Exception):
    """The peer closed the connection while the scenario expected more."""


def reset_on_close(sock):
    """Makes the socket's close a reset (RST) instead of a clean shutdown."""
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


class ScenarioConnection:
    """One accepted connection playing the steps of one scenario: the parts every fake server
    shares. A server's class supplies run_step(step) (False ends the connection) and may
    override after_steps(), on_mismatch(error) and sockets(). log_times puts the time in front
    of each transcript line; close_errors are the exceptions logged as the peer's close."""

    log_times = False
    close_errors = (PeerClosed,)

    def __init__(self, sock, name, number, steps, transcript):
        self.sock = sock
        self.name = name
        self.number = number
        self.steps = steps
        self.transcript = transcript

    def log(self, text):
        prefix = "%.3f " % time.time() if self.log_times else ""
        with log_lock:
            with open(self.transcript, "a", encoding="latin-1") as f:
                f.write("%s%s#%d %s\n" % (prefix, self.name, self.number, text))

    def hold(self):
        """Keeps the connection until the peer closes it (HOLD_LIMIT at most). Peeks only: the
        bytes stay unread, so the peer's sends fill up and block."""
        end = time.monotonic() + HOLD_LIMIT
        while time.monotonic() < end:
            try:
                ready, _, _ = select.select([self.sock], [], [], 0.2)
                if ready:
                    if not self.sock.recv(1, socket.MSG_PEEK):
                        return
                    # Unread bytes keep the socket readable: look again later, not at once.
                    time.sleep(0.2)
            except OSError:
                return

    def send_parts(self, step, send):
        """The step's "send_parts", each with send(part), "part_delay" seconds apart."""
        for i, part in enumerate(step["send_parts"]):
            if i:
                time.sleep(float(step.get("part_delay", 0.2)))
            send(part)

    def run(self):
        self.log("connected")
        try:
            for step in self.steps:
                if not self.run_step(step):
                    return
            self.after_steps()
        except Mismatch as e:
            self.log("mismatch: %s" % e)
            self.on_mismatch(e)
        except self.close_errors:
            self.log("peer closed")
        except OSError as e:
            self.log("socket error %s" % e)
        finally:
            for sock in self.sockets():
                try:
                    if sock:
                        sock.close()
                except OSError:
                    pass

    def after_steps(self):
        """After the last step: the connection is held until the peer closes it."""
        self.hold()

    def on_mismatch(self, error):
        """A failed expectation: the connection is reset."""
        reset_on_close(self.sock)

    def sockets(self):
        """The sockets to close when the connection ends."""
        return (self.sock,)

    def end_step(self, step):
        """The step's closing keys ("close", "reset", "hold"); False when one ended the connection."""
        if step.get("close"):
            self.log("closes")
            self.sock.shutdown(socket.SHUT_RDWR)
            return False
        if step.get("reset"):
            self.log("resets")
            reset_on_close(self.sock)
            return False
        if step.get("hold"):
            self.log("holds")
            self.hold()
            return False
        return True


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
