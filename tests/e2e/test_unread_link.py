"""Callers who hold a door without reading: a telnet client that floods the
program with option requests and never reads what comes back, and one that
asks again after every refusal. On a socket pair, with the caller's side
never read until the run has ended: the run still ends on SIGTERM, and on
its own once the caller has received nothing for a minute while output
waits (here on a clock 600 times as fast), as a hang-up; a refused option
is answered once however often it is asked for.
"""

import os
import signal
import socket
import tempfile
import threading
import time
import unittest

from build_tree import build_path, fast_clock
from pty_terminal import Program
from waiting import wait_until

HANG_UP = 129
TERMINATED = 143
RUN_TIMEOUT = 60
IAC, WILL, WONT, DO, DONT = 255, 251, 252, 253, 254
# Options the program does not use, offered and asked for again and again.
LOOPED_OPTIONS = (24, 32, 35, 39)
FLOOD_BYTES = 3 * 1024 * 1024
# A run that stopped reading its input holds the flood up for good.
FLOOD_PATIENCE = 20


def offers(times):
    """Each looped option offered, 'times' over: every offer is refused."""
    return b"".join(bytes([IAC, WILL, o]) for o in LOOPED_OPTIONS) * times


def option_requests(times):
    """Each looped option offered and asked for, then withdrawn, 'times' over."""
    once = b"".join(bytes([IAC, WILL, o, IAC, DO, o, IAC, WONT, o, IAC, DONT, o]) for o in LOOPED_OPTIONS)
    return once * times


def refusals(data):
    """How many refusals of the looped options the program sent."""
    return sum(data.count(bytes([IAC, verb, o])) for o in LOOPED_OPTIONS for verb in (WONT, DONT))


class UnreadCaller(unittest.TestCase):

    def start(self, env=None):
        workdir = tempfile.mkdtemp(prefix="zorvapp-unread-")
        self.addCleanup(os.system, "rm -rf " + workdir)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C", "TERM": "ansi"}
        environment.update(env or {})
        program = Program(build_path("zorvapp"), workdir, environment, socket="pair")
        self.addCleanup(program.close)
        return program

    def flood(self, program, stop):
        """Offers options until FLOOD_BYTES went or 'stop' is set."""
        endpoint = socket.socket(fileno=os.dup(program.input))
        endpoint.setblocking(False)
        chunk = offers(1000)
        try:
            while self.sent < FLOOD_BYTES and not stop.is_set():
                try:
                    self.sent += endpoint.send(chunk)
                except BlockingIOError:
                    time.sleep(0.01)
                except OSError:
                    break
        finally:
            endpoint.close()
            self.flood_over.set()

    def flood_in_background(self, program):
        self.sent = 0
        self.flood_over = threading.Event()
        stop = threading.Event()
        thread = threading.Thread(target=self.flood, args=(program, stop))
        thread.start()
        self.addCleanup(thread.join)
        self.addCleanup(stop.set)
        return stop

    def read_all(self, program):
        chunks = []
        while program.wait_readable(0.5):
            chunk = program.read()
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)

    def test_sigterm_ends_a_run_whose_caller_floods_and_never_reads(self):
        program = self.start()
        stop = self.flood_in_background(program)
        # All of it taken, or the program's side full: nothing has been read.
        self.flood_over.wait(FLOOD_PATIENCE)
        os.kill(program.pid, signal.SIGTERM)
        wait_until(lambda: program.poll() is not None, "the end after SIGTERM", RUN_TIMEOUT)
        stop.set()
        self.assertEqual(program.poll(), TERMINATED)
        self.assertLessEqual(refusals(self.read_all(program)), 2 * len(LOOPED_OPTIONS))

    def test_a_caller_who_reads_nothing_for_a_minute_is_hung_up(self):
        program = self.start(env=fast_clock(600))
        stop = self.flood_in_background(program)
        wait_until(lambda: program.poll() is not None, "the end of a run nobody reads", RUN_TIMEOUT)
        stop.set()
        self.assertEqual(program.poll(), HANG_UP)
        self.assertIn(b" exit=129 hang-up", program.log())

    def test_an_option_loop_costs_one_answer_each(self):
        program = self.start()
        program.write(option_requests(200))
        data = b""
        deadline = time.monotonic() + RUN_TIMEOUT
        # The program has read the loop when its answers stop growing; a
        # Ctrl-C then ends the run.
        while time.monotonic() < deadline and refusals(data) < 2 * len(LOOPED_OPTIONS):
            if program.wait_readable(0.2):
                data += program.read()
        program.write(option_requests(200) + b"\x03")
        while program.poll() is None and time.monotonic() < deadline:
            if program.wait_readable(0.2):
                data += program.read()
        data += self.read_all(program)
        self.assertEqual(program.wait(), 255)
        self.assertEqual(refusals(data), 2 * len(LOOPED_OPTIONS))


if __name__ == "__main__":
    unittest.main()
