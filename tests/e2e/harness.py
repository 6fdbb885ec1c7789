"""End-to-end harness: the real zorvapp binary in a pseudo-terminal (or on
pipes), its output pumped into a pyte screen.

The binary's path comes from the environment variable ZORVAPP (ctest sets
it). Each run gets a fresh temporary working directory, TERM=xterm-256color
and LANG=C.UTF-8 unless the test asks otherwise. A background thread reads
the output, keeps every chunk with its arrival time, feeds the screen, and
plays the terminal where pyte cannot: it answers the DA1 request "ESC [ c"
and, where the terminal model does, OSC 4 colour queries; it keeps the
terminal's 16 colours as the OSC 4 sets and OSC 104 resets leave them (or
not, for a terminal that ignores them); and it counts the times the screen
scrolled. The models (TERMINALS) are terminals as users meet them: a plain
VT100, xterm, Konsole (answers palette queries, ignores palette changes)
and the CTerm of BBS clients such as SyncTERM (answers DA1 with "CTerm",
answers no palette query, wraps as soon as the last column is written).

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
# OSC 4 with one or more "index;colour" pairs, or OSC 104 with its indexes,
# ended by BEL or ST.
OSC4_QUERY = re.compile(rb"\x1b\]4;([^\x07\x1b]*)(\x07|\x1b\\)")
OSC104_RESET = re.compile(rb"\x1b\]104(;[^\x07\x1b]*)?(?:\x07|\x1b\\)")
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


# The PC's own 16 colours (the standard VGA palette), in ANSI order: what a
# BBS client shows before anything changes them.
PC_16 = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

CTERM_DA1 = b"\x1b[=67;84;101;114;109;1;262c"


class TerminalModel:
    """What a played terminal does, each trait seen in a real one.

    da1: its answer to "ESC [ c" (None: it gives none).
    palette: its 16 colours at start, (r, g, b) 0-255, in ANSI order.
    answers_palette: it answers OSC 4 queries from its colours.
    takes_palette: OSC 4 sets and OSC 104 resets change its colours.
    wraps_at_once: the cursor goes to the next line as soon as the last
        column is written, not at the next character.
    env: what it puts in the environment.
    """

    def __init__(self, da1=DA1_ANSWER, palette=XTERM_16, answers_palette=False, takes_palette=True,
                 wraps_at_once=False, env=None):
        self.da1 = da1
        self.palette = list(palette)
        self.answers_palette = answers_palette
        self.takes_palette = takes_palette
        self.wraps_at_once = wraps_at_once
        self.env = env or {}


TERMINALS = {
    "vt100": TerminalModel(),
    "xterm": TerminalModel(da1=b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", answers_palette=True),
    "konsole": TerminalModel(da1=b"\x1b[?62;c", answers_palette=True, takes_palette=False,
                             env={"COLORTERM": "truecolor"}),
    "konsole-no-colorterm": TerminalModel(da1=b"\x1b[?62;c", answers_palette=True, takes_palette=False),
    "cterm": TerminalModel(da1=CTERM_DA1, palette=PC_16, wraps_at_once=True),
}


def parse_colour(text):
    """An OSC colour text (rgb:R/G/B of 1 to 4 hex digits, or #rrggbb) as
    (r, g, b) 0-255, or None."""
    m = re.fullmatch(rb"rgb:([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})", text)
    if m:
        return tuple(round(int(g, 16) * 255 / ((1 << (4 * len(g))) - 1)) for g in m.groups())
    m = re.fullmatch(rb"#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})", text)
    if m:
        return tuple(int(g, 16) for g in m.groups())
    return None


class PlayedScreen(pyte.Screen):
    """A pyte screen that counts its scrolls and, for a terminal that wraps
    at once, moves to the next line as soon as the last column is written."""

    def __init__(self, columns, lines, wraps_at_once=False):
        super().__init__(columns, lines)
        self.wraps_at_once = wraps_at_once
        self.scrolls = 0

    def index(self):
        bottom = self.margins.bottom if self.margins else self.lines - 1
        if self.cursor.y == bottom:
            self.scrolls += 1
        super().index()

    def draw(self, data):
        if not self.wraps_at_once:
            super().draw(data)
            return
        for char in data:
            super().draw(char)
            if self.cursor.x >= self.columns and pyte.modes.DECAWM in self.mode:
                self.carriage_return()
                self.linefeed()


def colour_rgb(name, bold=False, foreground=True, palette=XTERM_16):
    """(r, g, b) 0-255 of a pyte colour through the terminal's 16 colours,
    or None for the terminal's default."""
    if name == "default":
        return None
    if name in ANSI_NAMES:
        index = ANSI_NAMES.index(name)
        if bold and foreground:
            index += 8
        return palette[index]
    return (int(name[0:2], 16), int(name[2:4], 16), int(name[4:6], 16))


def is_white(rgb):
    return rgb is not None and min(rgb) >= 0xF0


class Cell:
    """One screen cell as the terminal shows it."""

    def __init__(self, char, palette=XTERM_16):
        self.char = char.data
        self.fg = char.fg
        self.bg = char.bg
        self.bold = char.bold
        self.reverse = char.reverse
        fg = colour_rgb(char.fg, char.bold, True, palette)
        bg = colour_rgb(char.bg, False, False, palette)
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
    terminal: the name of the terminal model in TERMINALS ("vt100" unless
        a palette is given, then "xterm").
    answer_da1: answer "ESC [ c" as the model would.
    palette: a list of (r, g, b) 0-255: the terminal's colours, which it
        reports to OSC 4 queries.
    charset: how the screen decodes the output; defaults to UTF-8 unless
        LANG names another charset, then code page 437.
    """

    def __init__(self, columns=80, rows=25, pipe=False, lang="C.UTF-8", term="xterm-256color", env=None,
                 terminal=None, answer_da1=True, palette=None, charset=None, workdir=None):
        self.columns = columns
        self.rows = rows
        self.pipe = pipe
        self.model = TERMINALS[terminal or ("vt100" if palette is None else "xterm")]
        self.answer_da1 = answer_da1 and self.model.da1 is not None
        self.palette = list(palette or self.model.palette)
        self.colours = list(self.palette)  # the terminal's colours now
        self.own_workdir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix="zorvapp-e2e-")
        if charset is None:
            charset = "utf-8" if lang is None or "UTF-8" in lang.upper() or "UTF8" in lang.upper() else "cp437"
        self.charset = charset
        self.environment = self._environment(lang, term, dict(self.model.env, **(env or {})))
        self.screen = PlayedScreen(columns, rows, self.model.wraps_at_once)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(charset)("replace")
        self.chunks = []  # (monotonic time, bytes)
        self.raw = bytearray()
        self.replies = []  # what the harness answered, in order
        self.watched = {}  # (column, row) -> every foreground it was shown in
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
            for (column, row), seen in self.watched.items():
                seen.append(Cell(self.screen.buffer[row - 1][column - 1], self.colours).fg_rgb)
            self.reading = False
            self.lock.notify_all()

    def _answer_queries(self):
        window = bytes(self.raw[self.scan_from:])
        end = 0
        found = (list(DA1_REQUEST.finditer(window)) + list(OSC4_QUERY.finditer(window))
                 + list(OSC104_RESET.finditer(window)))
        for match in sorted(found, key=lambda m: m.start()):
            if match.start() < end:
                continue
            end = match.end()
            if match.re is OSC104_RESET:
                self._reset_colours(match.group(1))
                continue
            reply = self._reply(match)
            if reply:
                self.replies.append(reply)
                self._write(reply)
        # Keep a tail so that a sequence split across reads is still found;
        # never scan a taken sequence twice.
        self.scan_from = max(self.scan_from + end, len(self.raw) - 4096)

    def _reply(self, match):
        if match.re is DA1_REQUEST:
            return self.model.da1 if self.answer_da1 else b""
        terminator = match.group(2)
        fields = match.group(1).split(b";")
        reply = b""
        for index, colour in zip(fields[0::2], fields[1::2]):
            if not index.isdigit() or int(index) >= len(self.palette):
                continue
            if colour != b"?":
                self._set_colour(int(index), colour)
            elif self.model.answers_palette:
                r, g, b = self.colours[int(index)]
                reply += b"\x1b]4;%s;rgb:%02x%02x/%02x%02x/%02x%02x%s" % (index, r, r, g, g, b, b, terminator)
        return reply

    def _set_colour(self, index, text):
        rgb = parse_colour(text)
        if rgb is not None and self.model.takes_palette:
            self.colours[index] = rgb

    def _reset_colours(self, indexes):
        if not self.model.takes_palette:
            return
        listed = [int(i) for i in indexes[1:].split(b";") if i.isdigit()] if indexes else range(16)
        for index in listed:
            if index < len(self.palette):
                self.colours[index] = self.palette[index]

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
        """The cell as the terminal shows it, through its colours now."""
        with self.lock:
            return Cell(self.screen.buffer[row - 1][column - 1], self.colours)

    def watch(self, column, row):
        """From now on, keeps the cell's foreground after every read of
        output; shown_colours gives them."""
        with self.lock:
            self.watched[(column, row)] = []

    def shown_colours(self, column, row):
        with self.lock:
            return list(self.watched[(column, row)])

    def colours_now(self):
        """The terminal's 16 colours as the output has left them."""
        with self.lock:
            return list(self.colours)

    def scrolls(self):
        """How often the screen has scrolled."""
        with self.lock:
            return self.screen.scrolls

    def wraps(self):
        """Whether auto-wrap is on."""
        with self.lock:
            return pyte.modes.DECAWM in self.screen.mode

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
