"""A caller of the tests' Win32 board (board.cpp) under wine: the board
takes the call on a TCP port of its own, writes DOOR32.SYS into the node
directory and runs build/win/zorvapp.exe there on the caller's socket,
inherited or as its standard handles. The caller speaks telnet as a BBS
client does (slow_link's hello and filter; a 255 typed is sent doubled),
and BoardCaller shows what it receives on the e2e harness's pyte screen,
a code page 437 BBS client (SyncTERM's CTerm) by default.

BoardCall has the interface of pty_terminal.Program that the harness
drives; its exit code is the door's, as the board reports it, and its log
the door's standard error (the sysop's log line).

    app = BoardCaller(standard=True).start()
    app.wait_for_cursor(*places.FIELD_PLACES[0], timeout=60)
"""
import os
import select
import socket
import subprocess
import time

import wine
from harness import Zorvapp
from slow_link import IAC, TELNET_HELLO, TelnetFilter

START_TIMEOUT = 60
# Wine may run a board's process on after its "door exit" line a while.
END_TIMEOUT = 30


def windows_path(path):
    """A Unix path as a Windows program under wine names it (wine's Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class BoardCall:
    """One call: the board started under wine for node (a directory) with
    minutes left on line 9, the door on the socket (standard=True: on its
    standard handles too), the caller connected and its hello sent."""

    def __init__(self, node, minutes=60, standard=False):
        door = wine.program("zorvapp.exe")
        args = (["--standard"] if standard else []) + [str(minutes), windows_path(node), windows_path(door), "%d"]
        self.board = wine.start(wine.program("board.exe"), args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.said = b""
        self.exit_code = None
        self.ended = None
        self.filter = TelnetFilter()
        words = self._line(b"listening ").split()
        self.caller = socket.create_connection(("127.0.0.1", int(words[1])), timeout=START_TIMEOUT)
        self.caller.settimeout(None)
        self.caller.sendall(TELNET_HELLO)

    def _line(self, start, timeout=START_TIMEOUT):
        """The board's next line on standard output, which must begin so."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.said:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.board.stdout], [], [], left)[0]:
                raise AssertionError("the board said no %r in %s s (said %r)" % (start, timeout, self.said))
            chunk = os.read(self.board.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError("the board ended (%s) before %r: %s"
                                     % (self.board.wait(), start, self.board.stderr.read()))
            self.said += chunk
        line, self.said = self.said.split(b"\n", 1)
        if not line.startswith(start):
            raise AssertionError("the board said %r, not %r" % (line, start))
        return line.rstrip(b"\r")

    # What the caller receives.

    def wait_readable(self, timeout):
        try:
            return bool(select.select([self.caller], [], [], timeout)[0])
        except (OSError, ValueError):
            return True

    def read(self):
        """What came, the telnet commands taken out; b"" at the end, None
        when only telnet came."""
        try:
            data = self.caller.recv(65536)
        except OSError:
            return b""
        if not data:
            return b""
        return self.filter.take(data) or None

    # What the caller sends.

    def write(self, data):
        """Typed bytes, a 255 doubled as telnet sends it; False once the
        connection takes no more."""
        return self.command(data.replace(bytes([IAC]), bytes([IAC, IAC])))

    def command(self, data):
        """Bytes sent as they are: telnet's own commands."""
        try:
            self.caller.sendall(data)
            return True
        except OSError:
            return False

    def close_input(self):
        """The caller hangs up: the connection is closed."""
        self.caller.close()

    # The door's end, as the board reports it.

    def poll(self):
        if self.exit_code is None and (b"\n" in self.said or select.select([self.board.stdout], [], [], 0)[0]):
            self.exit_code = int(self._line(b"door exit ").split()[2])
            self.ended = time.monotonic()
        return self.exit_code

    def log(self):
        """The door's standard error, once the board has ended."""
        self.board.wait(END_TIMEOUT)
        return self.board.stderr.read()

    def kill(self):
        """The board ended, and the door with it: it sees the caller hang up."""
        self.caller.close()
        if self.board.poll() is None:
            self.board.kill()
        self.board.wait()

    def close(self):
        self.kill()
        self.board.stdout.close()
        self.board.stderr.close()


class BoardCaller(Zorvapp):
    """The harness's screen and answering terminal, the program behind the
    board; the node directory is the run's working directory."""

    def __init__(self, minutes=60, standard=False, terminal="cterm", charset="cp437", **options):
        super().__init__(terminal=terminal, charset=charset, **options)
        self.minutes = minutes
        self.standard = standard
        self.pipe = True

    def start(self):
        self.program = BoardCall(self.workdir, self.minutes, self.standard)
        return self._start_reading()
