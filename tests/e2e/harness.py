"""End-to-end harness: the real zorvapp binary in a pseudo-terminal (or on
pipes), its output pumped into a pyte screen.

The process and the terminal that answers it come from the shared driver,
tests/support/pty_terminal.py (the benchmark's player uses it too): the
answers to the DA1 request and, where the terminal profile does, to OSC 4
colour queries, and the terminal's colours as OSC 4 sets and OSC 104
resets leave them (or not, for a terminal that ignores them). The profiles
(TERMINALS) are terminals as users meet them: a plain VT100, xterm, Konsole
(answers palette queries, ignores palette changes), the CTerm of BBS
clients such as SyncTERM (answers DA1 with "CTerm", answers no palette
query, wraps as soon as the last column is written) and the Linux console.

Here the harness adds pyte and its waits. The binary is the build's
zorvapp (build_tree.py finds the build). Each run gets a fresh
temporary working directory, TERM=xterm-256color and LANG=C.UTF-8 unless
the test asks otherwise. A background thread reads the output, keeps every
chunk with its arrival time, feeds the screen through the terminal's
colours, sends the terminal's answers, and counts the times the screen
scrolled. Field places are in places.py.

    handle = places.FIELD_PLACES[0]
    with Zorvapp() as app:
        app.wait_for_cursor(*handle)
        app.send("Zed\\r")
        app.wait_for_text(*handle, "Zed")

Positions are 1-based, column first, as the program counts them. Waits take
a generous timeout and fail with a dump of the screen; they never sleep a
fixed time.
"""

import codecs
import copy
import os
import queue
import re
import shutil
import tempfile
import threading
import time
import unittest

import pyte

from build_tree import build_path
from pty_terminal import PC_16, TERMINALS, XTERM_16, AnsweringTerminal, Program, TerminalProfile

__all__ = ["PC_16", "TERMINALS", "XTERM_16", "TerminalProfile", "Zorvapp", "Cell", "is_white"]

DEFAULT_TIMEOUT = 10.0

ANY_OSC = re.compile(rb"\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)")
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


class PlayedScreen(pyte.Screen):
    """A pyte screen that counts its scrolls and, for a terminal that wraps
    at once, moves to the next line as soon as the last column is written;
    for one that ignores SGR 90, leaves the colour as it was."""

    def __init__(self, columns, lines, wraps_at_once=False, ignores_sgr_90=False):
        super().__init__(columns, lines)
        self.wraps_at_once = wraps_at_once
        self.ignores_sgr_90 = ignores_sgr_90
        self.scrolls = 0

    def select_graphic_rendition(self, *attrs, **kwargs):
        if self.ignores_sgr_90:
            attrs = without_sgr_90(attrs)
            if not attrs:
                return
        super().select_graphic_rendition(*attrs, **kwargs)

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


def without_sgr_90(attrs):
    """SGR parameters but a 90 of their own; the parameters of a 38 or 48
    colour (5 and an index, or 2 and three components) stay as they are."""
    kept = []
    at = 0
    while at < len(attrs):
        attr = attrs[at]
        width = 1
        if attr in (38, 48) and at + 1 < len(attrs):
            width = {5: 3, 2: 5}.get(attrs[at + 1], 1)
        if attr != 90 or width > 1:
            kept.extend(attrs[at:at + width])
        at += width
    return kept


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
    path = build_path("zorvapp")
    if not os.access(path, os.X_OK):
        raise AssertionError("no zorvapp binary at " + path)
    return path


class Zorvapp:
    """One run of the program.

    columns, rows: the terminal's size (80x25 by default).
    pipe: run on plain pipes instead of a pseudo-terminal (a door's stream).
    socket: run on a socket instead ("pair": a socketpair, "tcp": a
        connection through a listener on 127.0.0.1, "tcp-dual": through a
        listener on both families), as a TCP door; its
        standard error is kept apart (log()).
    socket_at: the socket inherited as this descriptor instead, standard
        input and output /dev/null (a door named in a drop file).
    args: the program's arguments.
    shell_job: run as a shell's job, whom a stop signal stops.
    within: the command line of a terminal in between (tmux, GNU screen)
        that runs the program inside it, the binary's path added at its
        end; the played terminal is then the caller's, outside it.
    lang, term: LANG and TERM; None leaves the variable out.
    env: more variables, or None values to remove some.
    terminal: the name of the terminal profile in TERMINALS ("vt100" unless
        a palette is given, then "xterm").
    answer_da1: answer "ESC [ c" as the profile says.
    answer_position: answer the cursor position request "ESC [ 6 n".
    palette: a list of (r, g, b) 0-255: the terminal's colours, which it
        reports to OSC 4 queries.
    charset: how the terminal decodes the output, and so where the
        program's charset probe leaves its cursor; defaults to UTF-8 unless
        LANG names another charset, then code page 437.
    """

    def __init__(self, columns=80, rows=25, pipe=False, lang="C.UTF-8", term="xterm-256color", env=None,
                 terminal=None, answer_da1=True, answer_position=True, palette=None, charset=None,
                 workdir=None, socket=None, shell_job=False, within=None, args=(), socket_at=None):
        self.columns = columns
        self.within = within
        self.rows = rows
        self.socket = socket
        self.shell_job = shell_job
        self.args = args
        self.socket_at = socket_at
        self.pipe = pipe or socket is not None
        self.profile = copy.copy(TERMINALS[terminal or ("vt100" if palette is None else "xterm")])
        self.profile.palette = list(palette or self.profile.palette)
        self.palette = self.profile.palette  # the terminal's colours before the run
        if charset is None:
            charset = "utf-8" if lang is None or "UTF-8" in lang.upper() or "UTF8" in lang.upper() else "cp437"
        self.charset = charset
        self.terminal = AnsweringTerminal(self.profile, answer_da1, charset, answer_position)
        self.own_workdir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix="zorvapp-e2e-")
        self.environment = self._environment(lang, term, dict(self.profile.env, **(env or {})))
        self.screen = PlayedScreen(columns, rows, self.profile.wraps_at_once, self.profile.ignores_sgr_90)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(charset)("replace")
        self.chunks = []  # (monotonic time, bytes)
        self.raw = bytearray()
        self.replies = []  # what the harness answered, in order
        self.watched = {}  # (column, row) -> every foreground it was shown in
        self.program = None
        self.output_closed = False
        self.lock = threading.Condition()
        self.reader = None
        self.player = None
        self.handoff = queue.Queue()  # (monotonic time, bytes) read, not yet played; None at the end
        self.unplayed = 0  # reads begun whose bytes are not yet on the screen
        self.unplayed_lock = threading.Lock()
        self.stopping = False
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
        self.program = Program(binary_path(), self.workdir, self.environment, self.columns, self.rows,
                               self.pipe, self.socket, self.shell_job, within=self.within, args=self.args,
                               socket_at=self.socket_at)
        self.mode_before = self.program.mode_at_start
        return self._start_reading()

    def _start_reading(self):
        self.reader = threading.Thread(target=self._pump, daemon=True)
        self.player = threading.Thread(target=self._play, daemon=True)
        self.reader.start()
        self.player.start()
        return self

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        """Ends the run if still going, and cleans up."""
        if self.program:
            self.program.kill()
        self.stopping = True
        if self.reader:
            self.reader.join(5)
            self.player.join(5)
        if self.program:
            self.program.close()
        if self.own_workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)

    # Output.

    def _pump(self):
        """Takes the output as it comes, as a terminal does, and hands it to
        _play for the screen: the screen's work, slow on a loaded machine,
        must not hold the program's output up (the program hangs up on a
        caller who reads nothing for a minute, a fraction of a second on
        the fast clock)."""
        while not self.stopping:
            if not self.program.wait_readable(0.05):
                continue
            with self.unplayed_lock:
                self.unplayed += 1
            data = self.program.read()
            if data:
                self.handoff.put((time.monotonic(), data))
                continue
            with self.unplayed_lock:
                self.unplayed -= 1
            # None: only telnet came (a slow link's caller takes it out).
            if data is not None:
                break
        self.handoff.put(None)

    def _play(self):
        while True:
            taken = self.handoff.get()
            if taken is None:
                break
            self._take_output(*taken)
            with self.lock:
                with self.unplayed_lock:
                    self.unplayed -= 1
                self.lock.notify_all()
        with self.lock:
            self.output_closed = True
            self.lock.notify_all()

    def _take_output(self, at, data):
        with self.lock:
            self.chunks.append((at, data))
            self.raw += data
            self.stream.feed(self.decoder.decode(data))
            replies = self.terminal.take(data).replies
            if replies:
                # Noted once sent: a test that waits for the answer and
                # then types must have its keys come after it.
                self.program.write(replies)
                self.replies.append(replies)
            for (column, row), seen in self.watched.items():
                seen.append(self.cell(column, row).fg_rgb)
            self.lock.notify_all()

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

    def send(self, data):
        """Types bytes (a str is sent as UTF-8)."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        self.program.write(data)

    def close_input(self):
        """End of input: the pipe is closed, or the pseudo-terminal's master
        (the caller's line) goes away."""
        if not self.pipe:
            self.stopping = True
            self.reader.join(5)
            self.player.join(5)
        self.program.close_input()

    def log(self):
        """The program's standard error on a socket's run, once it has ended."""
        return self.program.log()

    def resize(self, columns, rows):
        self.program.resize(columns, rows)

    # The screen.

    def cell(self, column, row):
        """The cell as the terminal shows it, through its colours now."""
        with self.lock:
            return Cell(self.screen.buffer[row - 1][column - 1], self.colours_now())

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
            return [self.terminal.colour(index) for index in range(16)]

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

    def wait_for_field(self, place, timeout=DEFAULT_TIMEOUT):
        """Waits until the cursor is shown at place, (column, row): the
        field there waits for its answer."""
        self.wait_for(lambda: self.cursor() == place and not self.cursor_hidden(), timeout,
                      "the cursor shown at %s" % (place,))

    def wait_for_output(self, count, timeout=DEFAULT_TIMEOUT):
        """Waits until at least count bytes have been written in all."""
        self.wait_for(lambda: self.mark() >= count, timeout, "%d bytes of output" % count)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit code (negative for a signal), once what the program wrote
        before it has been taken; fails if still running."""
        try:
            self.wait_for(lambda: not self.running(), timeout, "the exit")
        except AssertionError:
            raise AssertionError("still running after %s s\n%s" % (timeout, self.dump()))
        if self.player.is_alive():
            with self.lock:
                self.lock.wait_for(lambda: self.output_closed or self._drained(), 2)
        return self.program.exit_code

    def closing_screen_held(self):
        """The run is complete and holds its closing screen (the cursor is
        shown over the notice only then)."""
        return "NOW UPLOAD THE FiLE" in self.dump() and not self.cursor_hidden()

    def finish(self, timeout=DEFAULT_TIMEOUT):
        """The exit code of a run that ends by itself or holds its closing
        screen; that screen is left with a key, as an applicant leaves it."""
        self.wait_for(lambda: not self.running() or self.closing_screen_held(), timeout,
                      "the end of the run or its closing screen")
        if self.running():
            self.send(" ")
        return self.wait_exit()

    def _drained(self):
        with self.unplayed_lock:
            unplayed = self.unplayed
        return not self.pipe and unplayed == 0 and not self.program.wait_readable(0)

    def running(self):
        return self.program.poll() is None

    # The terminal's mode.

    def tty_mode(self):
        """The pseudo-terminal's mode (termios attributes), to hold against
        mode_before, the mode the program found."""
        return self.program.mode()

    def files(self):
        return sorted(os.listdir(self.workdir))
