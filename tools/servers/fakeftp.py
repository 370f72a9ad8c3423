#!/usr/bin/python3
"""Scripted fake FTP server for the engine's tests: plays fixed dialogues on loopback.

Real servers cannot be made to send odd replies (a code mismatch in a multi-line reply, a 1xx
greeting, the texts of old systems, proxy login exchanges) or to stop reading. This server plays
such dialogues from tables. Usage:

    fakeftp.py --state DIR SCENARIOS.json [MORE.json ...]

Every named scenario gets its own listening port on 127.0.0.1; when all are bound the map is
written to DIR/ports ("name port" a line) and the first port to DIR/port. Each accepted
connection plays its scenario's steps from the start, in its own thread, so tests may connect
to one scenario at the same time. What each connection received is appended to
DIR/transcript.log.

Scenario file (JSON):
    {"scenarios": {"name": {"comment": "...", "rcvbuf": 4096, "steps": [step, ...]}}}
"rcvbuf" (optional) sets the receive buffer of the accepted sockets, so that a peer that stops
reading makes the client's sends block sooner.

A step is an object; its keys are carried out in this order:
    "delay": seconds     sleep first (the connection is not read meanwhile)
    "await_blocked_sender": true  read nothing until the peer's bytes fill the receive queue:
                         bytes are waiting and their count has not grown for a second (the
                         peer's send can then go no further)
    "rcvbuf": bytes      then set the connection's receive buffer (to read fast again)
    "pasv": true         open a data listener on 127.0.0.1; sets {pasv} to "127,0,0,1,p1,p2"
                         (use it in a "send" with "format": true)
    "expect": "LINE"     read one line (CR LF or LF ended) and require it to equal LINE
    "expect_re": "RE"    read one line and require it to match RE as a whole
    "expect_any": true   read one line, whatever it is
    "capture_abort": true  read, capturing urgent (out-of-band) bytes, until "ABOR" CR LF has
                         arrived in band; sets {inline_hex} and {urgent_hex}
    "data_connect": true connect a data connection to the address of the last PORT line read
    "data_accept": true  accept the data connection on the "pasv" listener
    "data_connect_extra": true  connect one more connection to the last PORT address, as another
                         local program guessing the port would; it sends "data_extra_send" when
                         given and is kept until "extra_expect_closed"
    "send": "TEXT"       send TEXT (each character one byte, Latin-1: "\u00ff" is byte 255);
                         with "format": true, {line}, {line_len}, {inline_hex} and {urgent_hex}
                         are replaced by what the step read
                         ("repeat": N sends the text N times over)
    "send_urgent": "X"   send X as urgent (out-of-band) data
    "send_parts": [..]   send the pieces one by one, "part_delay" seconds apart (default 0.2),
                         so that the client receives them separately
    "data_send": "TEXT"  send TEXT on the data connection ("data_repeat": N sends it N times)
    "data_send_bytes": N send N bytes of the pattern byte i = i % 251 on the data connection
    "data_recv": true    read the data connection until the peer closes it; what came is logged
                         (length and SHA-1) and, with "data_expect": "TEXT", must equal TEXT
    "data_drain": true   read whatever the data connection holds without waiting for its end
    "data_close": true   close the data connection (clean shutdown)
    "data_reset": true   close the data connection with a reset
    "extra_expect_closed": true  read the extra connection until the peer closes it; it must
                         have sent nothing
    "close": true        close the connection (clean shutdown)
    "reset": true        close the connection with a reset
    "hold": true         stop reading; keep the connection until the peer closes it (60 s at most)
When an expectation fails the server replies "599 fake server expected ... got ..." and closes.
After the last step every further line is answered "599 fake server: no step for ..." until the
peer closes the connection.
"""
import fcntl
import hashlib
import re
import select
import socket
import struct
import sys
import termios
import time

import scenario_server
from scenario_server import HOLD_LIMIT, Mismatch, PeerClosed

READ_LIMIT = 60.0      # seconds an expectation waits for its line


class Connection(scenario_server.ScenarioConnection):
    """One accepted connection playing one scenario."""

    log_times = True
    close_errors = (PeerClosed, ConnectionError)

    def __init__(self, sock, name, number, steps, transcript):
        super().__init__(sock, name, number, steps, transcript)
        self.pending = b""          # bytes read past the last line
        self.vars = {}
        self.port_target = None     # (address, port) of the last PORT line
        self.pasv_listener = None
        self.data = None            # the data connection
        self.extra = None           # a further connection to the PORT address

    def read_line(self):
        # Chunks are collected in a list and only the new one is searched: a long line arrives
        # in thousands of small receives when the receive buffer is small.
        chunks = [self.pending]
        found = b"\n" in self.pending
        end = time.monotonic() + READ_LIMIT
        while not found:
            left = end - time.monotonic()
            if left <= 0:
                raise Mismatch("time-out waiting for a line")
            ready, _, _ = select.select([self.sock], [], [], left)
            if not ready:
                continue
            data = self.sock.recv(262144)
            if not data:
                raise PeerClosed()
            chunks.append(data)
            found = b"\n" in data
        line, self.pending = b"".join(chunks).split(b"\n", 1)
        if line.endswith(b"\r"):
            line = line[:-1]
        text = line.decode("latin-1")
        self.log("< " + (text if len(text) <= 200 else text[:200] + "...(%d bytes)" % len(text)))
        self.vars["line"] = text
        self.vars["line_len"] = len(text)
        m = re.fullmatch(r"PORT (\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", text)
        if m:
            n = [int(x) for x in m.groups()]
            self.port_target = ("%d.%d.%d.%d" % tuple(n[:4]), n[4] * 256 + n[5])
        return text

    def open_pasv(self):
        self.pasv_listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.pasv_listener.bind(("127.0.0.1", 0))
        self.pasv_listener.listen(1)
        port = self.pasv_listener.getsockname()[1]
        self.vars["pasv"] = "127,0,0,1,%d,%d" % (port >> 8, port & 0xFF)
        self.log("data listener on %d" % port)

    def data_connect(self):
        if not self.port_target:
            raise Mismatch("no PORT line to connect to")
        if not self.port_target[0].startswith("127."):
            raise Mismatch("PORT address %s is not a loopback address" % self.port_target[0])
        self.data = socket.create_connection(self.port_target, timeout=READ_LIMIT)
        self.log("data connected to %s:%d" % self.port_target)

    def data_connect_extra(self, step):
        if not self.port_target:
            raise Mismatch("no PORT line to connect to")
        self.extra = socket.create_connection(self.port_target, timeout=READ_LIMIT)
        self.log("extra connection to %s:%d" % self.port_target)
        if "data_extra_send" in step:
            self.extra.sendall(step["data_extra_send"].encode("latin-1"))

    def extra_expect_closed(self):
        if not self.extra:
            raise Mismatch("no extra connection")
        received = b""
        try:
            while True:
                chunk = self.extra.recv(65536)
                if not chunk:
                    break
                received += chunk
        except ConnectionResetError:
            pass
        except socket.timeout:
            raise Mismatch("time-out waiting for the extra connection's close")
        self.log("extra connection closed by the peer after %d bytes" % len(received))
        if received:
            raise Mismatch("the extra connection received %r" % received[:40])

    def data_accept(self):
        if not self.pasv_listener:
            raise Mismatch("no data listener")
        self.pasv_listener.settimeout(READ_LIMIT)
        try:
            self.data, peer = self.pasv_listener.accept()
        except socket.timeout:
            raise Mismatch("time-out waiting for the data connection")
        self.data.settimeout(READ_LIMIT)
        self.log("data accepted from %s:%d" % peer)

    def data_recv(self, step):
        chunks = []
        while True:
            chunk = self.data.recv(262144)
            if not chunk:
                break
            chunks.append(chunk)
        data = b"".join(chunks)
        self.log("data received %d bytes sha1 %s" % (len(data), hashlib.sha1(data).hexdigest()))
        if "data_expect" in step and data != step["data_expect"].encode("latin-1"):
            raise Mismatch("data expected %r got %r" % (step["data_expect"][:40], data[:40]))

    def data_drain(self):
        self.data.setblocking(False)
        total = 0
        try:
            while True:
                chunk = self.data.recv(262144)
                if not chunk:
                    break
                total += len(chunk)
        except (BlockingIOError, OSError):
            pass
        self.data.setblocking(True)
        self.data.settimeout(READ_LIMIT)
        self.log("data drained %d bytes" % total)

    def data_send(self, payload):
        self.log("data sends %d bytes" % len(payload))
        try:
            self.data.sendall(payload)
        except OSError as e:
            # An aborting client may close its end while the bytes are still going out.
            self.log("data send stopped: %s" % e)

    def close_data(self, reset):
        if not self.data:
            return
        if reset:
            scenario_server.reset_on_close(self.data)
        else:
            try:
                self.data.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self.data.close()
        self.data = None
        self.log("data resets" if reset else "data closes")

    def capture_abort(self):
        inline, urgent = self.pending, b""
        self.pending = b""
        end = time.monotonic() + READ_LIMIT
        while b"ABOR\r\n" not in inline:
            left = end - time.monotonic()
            if left <= 0:
                raise Mismatch("time-out waiting for ABOR")
            readable, _, exceptional = select.select([self.sock], [], [self.sock], left)
            if exceptional:
                try:
                    urgent += self.sock.recv(1, socket.MSG_OOB)
                except OSError:
                    pass        # the mark was already passed
            if readable:
                try:
                    data = self.sock.recv(65536)
                except OSError:
                    data = b""
                if not data and not exceptional:
                    raise PeerClosed()
                inline += data
        head, self.pending = inline.split(b"ABOR\r\n", 1)
        inline = head + b"ABOR\r\n"
        self.vars["inline_hex"] = inline.hex()
        self.vars["urgent_hex"] = urgent.hex()
        self.log("< abort in band %s urgent %s" % (inline.hex(), urgent.hex()))

    def send(self, text, step):
        if step.get("format"):
            text = text.format(**self.vars)
        self.log("> " + (text if len(text) <= 200 else text[:200] + "..."))
        self.sock.sendall(text.encode("latin-1"))


    def await_blocked_sender(self):
        end = time.monotonic() + READ_LIMIT
        last, steady_since = -1, time.monotonic()
        while time.monotonic() < end:
            waiting = struct.unpack("i", fcntl.ioctl(self.sock.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]
            now = time.monotonic()
            if waiting != last:
                last, steady_since = waiting, now
            elif waiting > 0 and now - steady_since >= 1.0:
                self.log("peer blocked with %d bytes waiting" % waiting)
                return
            time.sleep(0.05)
        raise Mismatch("time-out waiting for the peer's bytes to fill the receive queue")

    def run_step(self, step):
        if "delay" in step:
            time.sleep(float(step["delay"]))
        if step.get("await_blocked_sender"):
            self.await_blocked_sender()
        if "rcvbuf" in step:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, int(step["rcvbuf"]))
        if step.get("pasv"):
            self.open_pasv()
        if "expect" in step:
            line = self.read_line()
            if line != step["expect"]:
                raise Mismatch("expected %r got %r" % (step["expect"], line))
        if "expect_re" in step:
            line = self.read_line()
            if not re.fullmatch(step["expect_re"], line, re.S):
                raise Mismatch("expected /%s/ got %r" % (step["expect_re"], line[:80]))
        if step.get("expect_any"):
            self.read_line()
        if step.get("capture_abort"):
            self.capture_abort()
        if step.get("data_connect"):
            self.data_connect()
        if step.get("data_accept"):
            self.data_accept()
        if step.get("data_connect_extra"):
            self.data_connect_extra(step)
        if "send" in step:
            self.send(step["send"] * int(step.get("repeat", 1)), step)
        if "send_urgent" in step:
            data = step["send_urgent"].encode("latin-1")
            self.log("> urgent " + data.hex())
            self.sock.send(data, socket.MSG_OOB)
        if "send_parts" in step:
            self.send_parts(step, lambda part: self.send(part, step))
        if "data_send" in step:
            self.data_send(step["data_send"].encode("latin-1") * int(step.get("data_repeat", 1)))
        if "data_send_bytes" in step:
            self.data_send(bytes(i % 251 for i in range(int(step["data_send_bytes"]))))
        if step.get("data_recv"):
            self.data_recv(step)
        if step.get("data_drain"):
            self.data_drain()
        if step.get("data_close") or step.get("data_reset"):
            self.close_data(bool(step.get("data_reset")))
        if step.get("extra_expect_closed"):
            self.extra_expect_closed()
        return self.end_step(step)

    def after_steps(self):
        # Script done: answer whatever else comes until the peer closes.
        end = time.monotonic() + HOLD_LIMIT
        while time.monotonic() < end:
            line = self.read_line()
            self.sock.sendall(("599 fake server: no step for %s\r\n" % line[:80]).encode("latin-1"))

    def on_mismatch(self, error):
        try:
            self.sock.sendall(("599 fake server %s\r\n" % error).encode("latin-1", "replace"))
        except OSError:
            pass

    def sockets(self):
        return (self.extra, self.data, self.pasv_listener, self.sock)


def set_receive_buffer(sock, scenario):
    if "rcvbuf" in scenario:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, int(scenario["rcvbuf"]))


def main():
    return scenario_server.run(Connection, configure_listener=set_receive_buffer)


if __name__ == "__main__":
    sys.exit(main())
