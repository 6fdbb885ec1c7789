"""The TCP doors of the README's guide for sysops, set up as a sysop does
and listening on 127.0.0.1: the socat line, and systemd's socket
activation with one run per connection (Accept=yes), tried with
systemd-socket-activate. A caller who types the whole interview ahead and
hangs up at once still gets the complete file, in the directory the door
runs in; a caller's Ctrl-C still gets the way out's last bytes; the
superserver's log holds each run's line with its exit code.
"""
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import unittest

from applicants import NOT_SYSOP
from application_files import fixed_clock, read_bytes, scrambled
from build_tree import build_path
from waiting import wait_until

PROGRAM = build_path("zorvapp")
RUN_TIMEOUT = 60
# The README's lines, with a port of the test's.
SOCAT = ["socat", "-d", "-d", "TCP-LISTEN:{port},bind=127.0.0.1,fork,reuseaddr,backlog=512",
         "EXEC:{program},nofork"]
SOCKET_ACTIVATE = ["systemd-socket-activate", "--listen=127.0.0.1:{port}", "--accept", "--inetd", "{program}"]


def free_port():
    with socket.create_server(("127.0.0.1", 0)) as probe:
        return probe.getsockname()[1]


def call(port, keys, hang_up):
    """The caller's whole session: the keys at once, then (hang_up) the end
    of input at once; everything the door sends until it closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=RUN_TIMEOUT) as caller:
        caller.sendall(keys)
        if hang_up:
            caller.shutdown(socket.SHUT_WR)
        received = b""
        while True:
            data = caller.recv(65536)
            if not data:
                return received
            received += data


class Superserver:
    """One superserver, started in a directory of its own with its log
    (standard error) in a file, ready once it says it listens."""

    def __init__(self, test, command, env, listening):
        self.directory = tempfile.mkdtemp(prefix="zorvapp-door-")
        test.addCleanup(shutil.rmtree, self.directory, True)
        self.port = free_port()
        self.log_path = os.path.join(self.directory, "..", os.path.basename(self.directory) + ".log")
        test.addCleanup(os.unlink, self.log_path)
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([part.format(port=self.port, program=PROGRAM) for part in command],
                                            cwd=self.directory, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=log)
        test.addCleanup(self.stop)
        wait_until(lambda: listening in self.log() or self.process.poll() is not None, "the superserver to listen")
        if listening not in self.log():
            raise AssertionError("the superserver never listened: " + self.log())

    def log(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


class TcpDoors(unittest.TestCase):

    def start(self, command, env, listening):
        if shutil.which(command[0]) is None:
            self.skipTest(command[0] + " is not installed (tools/install-test-deps)")
        return Superserver(self, command, env, listening)

    def callers(self, door):
        """A caller who types everything ahead and hangs up, and one who
        presses Ctrl-C, side by side."""
        keys = ("\r".join(NOT_SYSOP.typed()) + "\r").encode("cp437")
        sessions = {}
        threads = [threading.Thread(target=lambda: sessions.update(ahead=call(door.port, keys, True))),
                   threading.Thread(target=lambda: sessions.update(ctrl_c=call(door.port, b"\x03", False)))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(RUN_TIMEOUT)
        return sessions

    def assertDoorWorked(self, door, sessions):
        stem = NOT_SYSOP.stem
        self.assertEqual(os.listdir(door.directory), [stem + ".app"])
        self.assertEqual(scrambled(read_bytes(os.path.join(door.directory, stem + ".app"))), NOT_SYSOP.text)
        # The way out gives the terminal back (auto-wrap on) and says "^C".
        self.assertIn(b"\x1b[?7h", sessions["ctrl_c"][-64:])
        self.assertTrue(sessions["ctrl_c"].endswith(b"^C\r\n"), sessions["ctrl_c"][-64:])
        wait_until(lambda: door.log().count(" exit=") >= 2, "both calls' log lines")
        self.assertIn(" charset=cp437 ", door.log())
        self.assertIn(" stem=%s exit=0 complete" % stem, door.log())
        self.assertIn(" stem= exit=255 break", door.log())

    def test_socat_line(self):
        # socat hands its environment on: LANG=C gives code page 437.
        env = dict(os.environ, LANG="C", LC_ALL="", LC_CTYPE="", **fixed_clock(NOT_SYSOP.clock))
        door = self.start(SOCAT, env, "listening on")
        self.assertDoorWorked(door, self.callers(door))

    def test_systemd_socket_activation(self):
        # It hands on no LANG, only what -E names: code page 437.
        clock = ["--setenv=%s=%s" % item for item in fixed_clock(NOT_SYSOP.clock).items()]
        command = SOCKET_ACTIVATE[:-1] + clock + SOCKET_ACTIVATE[-1:]
        door = self.start(command, dict(os.environ, LANG="sv_SE.UTF-8"), "Listening on")
        self.assertDoorWorked(door, self.callers(door))


if __name__ == "__main__":
    unittest.main()
