"""End-to-end harness: the real zorvapp binary in a pseudo-terminal (or on
pipes), its output pumped into a pyte screen.

The binary's path comes from the environment variable ZORVAPP (ctest sets
it). Each run gets a fresh temporary working directory, TERM=xterm-256color
and LANG=C.UTF-8 unless the test asks otherwise. A background thread reads
the output, keeps every chunk with its arrival time, feeds the screen, and
answers the terminal queries that pyte cannot: the DA1 request "ESC [ c" as
a plain VT100 ("ESC [ ? 1 ; 2 c"), and, when a palette is given, OSC 4
colour queries from that palette.

    with Zorvapp() as app:
        app.wait_for_cursor(13, 5)
        app.send("Zed\\r")
        app.wait_for_text(13, 5, "Zed")

Positions are 1-based, column first, as the program counts them. Waits take
a generous timeout and fail with a dump of the screen; they never sleep a
fixed time.
"""

import codecs
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time
import unittest

import pyte

DEFAULT_TIMEOUT = 10.0

DA1_REQUEST = re.compile(rb"\x1b\[0?c")
DA1_ANSWER = b"\x1b[?1;2c"
# OSC 4 with one or more "index;colour" pairs, ended by BEL or ST.
OSC4_QUERY = re.compile(rb"\x1b\]4;([^\x07\x1b]*)(\x07|\x1b\\)")
ANY_OSC = re.compile(rb"\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)")

# xterm's colours for the 16 ANSI names, as pyte names them; a bold name is
# taken as its bright variant, as 16-colour terminals show it.
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
XTERM_16 = [
    (0x00, 0x00, 0x00), (0xCD, 0x00, 0x00), (0x00, 0xCD, 0x00), (0xCD, 0xCD, 0x00),
    (0x00, 0x00, 0xEE), (0xCD, 0x00, 0xCD), (0x00, 0xCD, 0xCD), (0xE5, 0xE5, 0xE5),
    (0x7F, 0x7F, 0x7F), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x5C, 0x5C, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


def colour_rgb(name, bold=False, foreground=True):
    """(r, g, b) 0-255 of a pyte colour, or None for the terminal's default."""
    if name == "default":
        return None
    if name in ANSI_NAMES:
        index = ANSI_NAMES.index(name)
        if bold and foreground:
            index += 8
        return XTERM_16[index]
    return (int(name[0:2], 16), int(name[2:4], 16), int(name[4:6], 16))


def is_white(rgb):
    return rgb is not None and min(rgb) >= 0xF0


class Cell:
    """One screen cell as the terminal shows it."""

    def __init__(self, char):
        self.char = char.data
        self.fg = char.fg
        self.bg = char.bg
        self.bold = char.bold
        self.reverse = char.reverse
        fg = colour_rgb(char.fg, char.bold, True)
        bg = colour_rgb(char.bg, False, False)
        self.fg_rgb, self.bg_rgb = (bg, fg) if char.reverse else (fg, bg)

    def __repr__(self):
        return "Cell(%r, fg=%s, bg=%s)" % (self.char, self.fg_rgb, self.bg_rgb)


def binary_path():
    path = os.environ.get("ZORVAPP")
    if not path:
        raise unittest.SkipTest("ZORVAPP is not set")
    if not os.access(path, os.X_OK):
        raise unittest.SkipTest("no zorvapp binary at " + path)
    return path


class Zorvapp:
    """One run of the program.

    columns, rows: the terminal's size (80x25 by default).
    pipe: run on plain pipes instead of a pseudo-terminal (a door's stream).
    lang, term: LANG and TERM; None leaves the variable out.
    env: more variables, or None values to remove some.
    answer_da1: answer "ESC [ c" as a VT100 would.
    palette: a list of (r, g, b) 0-255 for OSC 4 queries; None leaves them
        unanswered, as pyte would.
    charset: how the screen decodes the output; defaults to UTF-8 unless
        LANG names another charset, then code page 437.
    """

    def __init__(self, columns=80, rows=25, pipe=False, lang="C.UTF-8", term="xterm-256color", env=None,
                 answer_da1=True, palette=None, charset=None, workdir=None):
        self.columns = columns
        self.rows = rows
        self.pipe = pipe
        self.answer_da1 = answer_da1
        self.palette = palette
        self.own_workdir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix="zorvapp-e2e-")
        if charset is None:
            charset = "utf-8" if lang is None or "UTF-8" in lang.upper() or "UTF8" in lang.upper() else "cp437"
        self.charset = charset
        self.environment = self._environment(lang, term, env)
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(charset)("replace")
        self.chunks = []  # (monotonic time, bytes)
        self.raw = bytearray()
        self.replies = []  # what the harness answered, in order
        self.process = None
        self.master = None
        self.slave = None
        self.input = None
        self.output_closed = False
        self.lock = threading.Condition()
        self.reader = None
        self.scan_from = 0
        self.stopping = False
        self.reading = False
        self.mode_before = None

    @staticmethod
    def _environment(lang, term, extra):
        environment = dict(os.environ)
        for name in ("LANG", "LC_ALL", "LC_CTYPE", "TERM", "COLORTERM", "COLUMNS", "LINES"):
            environment.pop(name, None)
        if lang is not None:
            environment["LANG"] = lang
        if term is not None:
            environment["TERM"] = term
        for name, value in (extra or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        return environment

    # Starting and stopping.

    def start(self):
        binary = binary_path()
        if self.pipe:
            self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=subprocess.STDOUT, cwd=self.workdir, env=self.environment,
                                            start_new_session=True)
            self.input = self.process.stdin.fileno()
            self.output = self.process.stdout.fileno()
        else:
            self.master, self.slave = os.openpty()
            self._set_size(self.slave, self.columns, self.rows)
            self.mode_before = self.tty_mode()
            self.process = subprocess.Popen([binary], stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                            cwd=self.workdir, env=self.environment,
                                            preexec_fn=self._take_terminal)
            self.input = self.master
            self.output = self.master
        self.reader = threading.Thread(target=self._pump, daemon=True)
        self.reader.start()
        return self

    @staticmethod
    def _take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    @staticmethod
    def _set_size(fd, columns, rows):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        """Ends the run if still going, and cleans up."""
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stopping = True
        if self.reader:
            self.reader.join(5)
        for fd in (self.master, self.slave):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self.master = self.slave = None
        if self.pipe and self.process:
            for stream in (self.process.stdin, self.process.stdout):
                try:
                    stream.close()
                except OSError:
                    pass
        if self.own_workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)

    # Output.

    def _pump(self):
        while not self.stopping:
            try:
                ready, _, _ = select.select([self.output], [], [], 0.05)
            except (OSError, ValueError):
                break
            if not ready:
                continue
            self.reading = True
            try:
                data = os.read(self.output, 65536)
            except OSError:
                data = b""
            if not data:
                break
            self._take_output(data)
        self.reading = False
        with self.lock:
            self.output_closed = True
            self.lock.notify_all()

    def _take_output(self, data):
        with self.lock:
            self.chunks.append((time.monotonic(), data))
            self.raw += data
            self.stream.feed(self.decoder.decode(data))
            self._answer_queries()
            self.reading = False
            self.lock.notify_all()

    def _answer_queries(self):
        window = bytes(self.raw[self.scan_from:])
        end = 0
        for match in sorted(list(DA1_REQUEST.finditer(window)) + list(OSC4_QUERY.finditer(window)),
                            key=lambda m: m.start()):
            if match.start() < end:
                continue
            reply = self._reply(match)
            if reply:
                self.replies.append(reply)
                self._write(reply)
            end = match.end()
        # Keep a tail so that a query split across reads is still found.
        self.scan_from = max(self.scan_from + end, len(self.raw) - 4096)

    def _reply(self, match):
        if match.re is DA1_REQUEST:
            return DA1_ANSWER if self.answer_da1 else b""
        if self.palette is None:
            return b""
        terminator = match.group(2)
        fields = match.group(1).split(b";")
        reply = b""
        for index, colour in zip(fields[0::2], fields[1::2]):
            if colour != b"?" or not index.isdigit() or int(index) >= len(self.palette):
                continue
            r, g, b = self.palette[int(index)]
            reply += b"\x1b]4;%s;rgb:%02x%02x/%02x%02x/%02x%02x%s" % (index, r, r, g, g, b, b, terminator)
        return reply

    def output_bytes(self, since=0):
        """The raw output from byte offset `since` on."""
        with self.lock:
            return bytes(self.raw[since:])

    def mark(self):
        """An offset to pass to output_bytes later."""
        with self.lock:
            return len(self.raw)

    def bells(self, since=0):
        """BEL bytes in the output, not counting those that end OSC strings."""
        return ANY_OSC.sub(b"", self.output_bytes(since)).count(b"\x07")

    # Input.

    def _write(self, data):
        try:
            os.write(self.input, data)
        except OSError:
            pass

    def send(self, data):
        """Types bytes (a str is sent as UTF-8)."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        os.write(self.input, data)

    def close_input(self):
        """End of input: the pty master or the pipe is closed."""
        if self.pipe:
            self.process.stdin.close()
        else:
            self.stopping = True
            self.reader.join(5)
            os.close(self.master)
            self.master = None

    def resize(self, columns, rows):
        self._set_size(self.slave, columns, rows)
        os.killpg(self.process.pid, signal.SIGWINCH)

    # The screen.

    def cell(self, column, row):
        with self.lock:
            return Cell(self.screen.buffer[row - 1][column - 1])

    def char(self, column, row):
        return self.cell(column, row).char

    def text(self, column, row, length):
        with self.lock:
            line = self.screen.buffer[row - 1]
            return "".join(line[x].data for x in range(column - 1, column - 1 + length))

    def cursor(self):
        with self.lock:
            return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    def cursor_hidden(self):
        with self.lock:
            return self.screen.cursor.hidden

    def dump(self):
        with self.lock:
            lines = self.screen.display
        return "\n".join("%2d|%s|" % (i + 1, line) for i, line in enumerate(lines))

    # Waiting.

    def wait_for(self, condition, timeout=DEFAULT_TIMEOUT, what="the condition"):
        """Waits until condition() holds; fails with the screen on timeout."""
        deadline = time.monotonic() + timeout
        while True:
            if condition():
                return
            with self.lock:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    break
                self.lock.wait(min(remaining, 0.05))
        raise AssertionError("timed out waiting for %s\n%s" % (what, self.dump()))

    def wait_for_text(self, column, row, text, timeout=DEFAULT_TIMEOUT):
        self.wait_for(lambda: self.text(column, row, len(text)) == text, timeout,
                      "%r at %d,%d" % (text, column, row))

    def wait_for_cursor(self, column, row, timeout=DEFAULT_TIMEOUT):
        self.wait_for(lambda: self.cursor() == (column, row), timeout, "the cursor at %d,%d" % (column, row))

    def wait_for_output(self, count, timeout=DEFAULT_TIMEOUT):
        """Waits until at least count bytes have been written in all."""
        self.wait_for(lambda: self.mark() >= count, timeout, "%d bytes of output" % count)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit code (negative for a signal); fails if still running."""
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("still running after %s s\n%s" % (timeout, self.dump()))
        if not self.pipe and self.master is None:
            return code
        # Take what was written before the exit.
        with self.lock:
            self.lock.wait_for(lambda: self.output_closed or self._drained(), 2)
        return code

    def _drained(self):
        if self.pipe:
            return False
        if self.reading:
            return False
        try:
            return not select.select([self.master], [], [], 0)[0]
        except (OSError, ValueError):
            return True

    def running(self):
        return self.process.poll() is None

    # The terminal's mode.

    def tty_mode(self):
        """`stty -g` of the pseudo-terminal, as the program would find it."""
        return subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True, check=True,
                              text=True).stdout.strip()

    def files(self):
        return sorted(os.listdir(self.workdir))
