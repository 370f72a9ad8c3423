#!/usr/bin/python3
"""Scripted fake SOCKS server for the SOCKS client's tests: plays fixed byte dialogues on loopback.

A real SOCKS server answers correctly; the client must also cope with every refusal code, odd
version bytes, replies in pieces, address types it does not take and servers that insist on a
method it did not offer. This server plays such dialogues from tables and checks the client's
requests byte for byte. Usage:

    fakesocks.py --state DIR SCENARIOS.json [MORE.json ...]

Every named scenario gets its own listening port on 127.0.0.1; when all are bound the map is
written to DIR/ports ("name port" a line) and the first port to DIR/port. Each accepted
connection plays its scenario's steps from the start, in its own thread. What each connection
received and sent is appended to DIR/transcript.log, one line per step, as hexadecimal bytes.
No connection is ever made onward: the destinations in the requests are only compared.

Scenario file (JSON):
    {"scenarios": {"name": {"comment": "...", "steps": [step, ...]}}}

A step is an object; its keys are carried out in this order:
    "delay": seconds     sleep first (the connection is not read meanwhile)
    "quiet": seconds     watch the connection that long: nothing may arrive (a client that sends
                         before it may, e.g. before the second BIND reply, is a mismatch)
    "expect": "HEX"      read exactly that many bytes and require them to be these bytes
                         (blanks in HEX are ignored; they only group fields for the reader)
    "expect_count": n    read exactly n bytes, whatever they are
    "expect_text": "TEXT" the same as "expect" for the bytes of TEXT (Latin-1): the FTP dialogue
                         that follows a granted CONNECT when the scenario plays the FTP server too
    "send": "HEX"        send these bytes
    "send_text": "TEXT"  send TEXT (each character one byte, Latin-1); with "send", TEXT follows
                         the bytes in the same write, so that the client receives both at once
    "send_parts": [HEX..] send the pieces one by one, "part_delay" seconds apart (default 0.2),
                         so that the client receives them separately
    "expect_close": true wait until the client closes the connection (nothing may arrive first)
    "close": true        close the connection (clean shutdown)
    "reset": true        close the connection with a reset
    "hold": true         keep the connection, reading nothing, until the client closes it
A step {"connection": n} starts the steps that only the scenario's n-th accepted connection
plays (1-based; up to the next such step), so that one scenario scripts a control connection and
the data connection a client opens through the same proxy after it. With k such parts the
numbering starts again after the k-th connection, so that a test run again (ctest --repeat)
meets the same dialogue. Scenarios without such steps play all their steps on every connection.
When an expectation fails the mismatch is logged and the connection is reset, so that the
client sees a connection error instead of the reply the test waits for. After the last step the
connection is held until the client closes it (60 s at most).
"""
import select
import socket
import sys
import time

import scenario_server
from scenario_server import Mismatch, PeerClosed

READ_LIMIT = 30.0      # seconds an expectation waits for its bytes


def hex_bytes(text):
    return bytes.fromhex("".join(text.split()))


class Connection(scenario_server.ScenarioConnection):
    """One accepted connection playing one scenario."""

    def __init__(self, sock, name, number, steps, transcript):
        super().__init__(sock, name, number, steps_of_connection(steps, number), transcript)

    def read_exactly(self, count):
        data = b""
        end = time.monotonic() + READ_LIMIT
        while len(data) < count:
            left = end - time.monotonic()
            if left <= 0:
                raise Mismatch("time-out after %d of %d bytes: %s" % (len(data), count, data.hex()))
            ready, _, _ = select.select([self.sock], [], [], left)
            if not ready:
                continue
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                if data:
                    raise Mismatch("closed after %d of %d bytes: %s" % (len(data), count, data.hex()))
                raise PeerClosed()
            data += chunk
        self.log("< " + data.hex())
        return data

    def send(self, data):
        self.log("> " + data.hex())
        self.sock.sendall(data)

    def wait_close(self, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ready, _, _ = select.select([self.sock], [], [], 0.2)
            if ready:
                data = self.sock.recv(4096)
                if not data:
                    return
                raise Mismatch("expected the client to close, got %s" % data.hex())
        raise Mismatch("the client did not close")

    def expect_quiet(self, seconds):
        ready, _, _ = select.select([self.sock], [], [], seconds)
        if ready:
            data = self.sock.recv(4096, socket.MSG_PEEK)
            raise Mismatch("expected nothing for %.1f s, got %s" % (seconds, data.hex() or "a close"))

    def run_step(self, step):
        if "delay" in step:
            time.sleep(float(step["delay"]))
        if "quiet" in step:
            self.expect_quiet(float(step["quiet"]))
        if "expect" in step:
            wanted = hex_bytes(step["expect"])
            got = self.read_exactly(len(wanted))
            if got != wanted:
                raise Mismatch("expected %s got %s" % (wanted.hex(), got.hex()))
        if "expect_text" in step:
            wanted = step["expect_text"].encode("latin-1")
            got = self.read_exactly(len(wanted))
            if got != wanted:
                raise Mismatch("expected %r got %r" % (wanted, got))
        if "expect_count" in step:
            self.read_exactly(int(step["expect_count"]))
        if "send" in step or "send_text" in step:
            self.send(hex_bytes(step.get("send", "")) + step.get("send_text", "").encode("latin-1"))
        if "send_parts" in step:
            self.send_parts(step, lambda part: self.send(hex_bytes(part)))
        if step.get("expect_close"):
            self.wait_close(READ_LIMIT)
            self.log("client closed, as expected")
            return False
        return self.end_step(step)


def steps_of_connection(steps, number):
    """The steps the number-th connection plays (see {"connection": n} above)."""
    parts = [int(step["connection"]) for step in steps if "connection" in step]
    if not parts:
        return steps
    wanted = (number - 1) % max(parts) + 1
    mine, current = [], None
    for step in steps:
        if "connection" in step:
            current = int(step["connection"])
        elif current == wanted:
            mine.append(step)
    return mine


def check_table(scenarios):
    """Refuses a malformed table at start-up rather than in the middle of a test."""
    for name, scenario in scenarios.items():
        for step in scenario.get("steps", []):
            for key in ("expect", "send"):
                if key in step:
                    hex_bytes(step[key])
            for part in step.get("send_parts", []):
                hex_bytes(part)
            if "expect_text" in step:
                step["expect_text"].encode("latin-1")


def main():
    return scenario_server.run(Connection, validate=check_table)


if __name__ == "__main__":
    sys.exit(main())
