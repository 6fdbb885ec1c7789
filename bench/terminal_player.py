"""Plays the terminal for zorvapp in a pseudo-terminal, for the benchmark.

The program runs and is answered through the shared driver
(tests/support/pty_terminal.py: the process on a pty, the answering
terminal and its palette). The player adds what the figures need: every
piece of output as a frame with its arrival time and what it did to the
colours, the keys with the time each was sent, the program's peak memory
while it runs and its resource use at the end.
Used by bench/run_bench.py.
"""

import os
import re
import time

from pty_terminal import TERMINALS, AnsweringTerminal, Program
from slow_link import SlowLink


class Kind:
    """A way the program shows the fades: the terminal that meets it and the
    environment that tells the program what it is."""

    def __init__(self, name, terminal, env, charset="utf-8"):
        self.name = name
        self.profile = TERMINALS[terminal]
        self.env = env
        self.charset = charset  # what the keys are typed in


KINDS = [
    Kind("osc4", "xterm", {"TERM": "xterm-256color"}),
    Kind("linux", "linux", {"TERM": "linux"}),
    Kind("truecolor", "vt100", {"TERM": "xterm-256color", "COLORTERM": "truecolor"}),
    Kind("plain", "vt100", {"TERM": "xterm"}),
    Kind("cp437", "vt100", {"TERM": "xterm", "LANG": "C", "LC_ALL": "C"}, charset="cp437"),
]

SYNC_BEGIN = b"\x1b[?2026h"
SAME_FRAME_SECONDS = 0.003
LEVELS = 63  # a DAC component's top level


def level(component, bits):
    """A colour component as a 0..63 DAC level."""
    return round(component * LEVELS / ((1 << bits) - 1))


class Frame:
    """One piece of output as it arrived, with what it did to the colours."""

    def __init__(self, when, data):
        self.when = when
        self.last_read = when
        self.data = data
        self.palette_sets = []    # (index, (r, g, b) levels) that changed a colour
        self.truecolours = []     # (r, g, b) levels of 24-bit SGR colours
        self.cursor_shown = None  # last DECTCEM in the frame: True, False or None

    def level(self):
        """The brightest component of the colours the frame sets or draws
        with, as a 0..63 level; None when it changes no colour."""
        colours = [c for _, c in self.palette_sets] + self.truecolours
        return max((max(c) for c in colours), default=None)


class Player:
    """The terminal side of one run of the program."""

    def __init__(self, binary, kind, cwd, columns=80, rows=25, pace=None):
        self.kind = kind
        self.terminal = AnsweringTerminal(kind.profile, charset=kind.charset)
        self.levels = self._levels_now()
        self.frames = []
        self.output = bytearray()
        self.keys = []  # (time sent, bytes)
        # As the caller saw them: (arrival, the brightest component of all
        # the colours then) at each colour change, and (arrival, glyphs).
        self.brightness = []
        self.texts = []
        self.cursor_shown_at = []  # arrivals of the pieces that showed the cursor
        self.peak_memory_kb = 0
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "LC_ALL": "C.UTF-8", "HOME": cwd}
        env.update(kind.env)
        self.started = time.monotonic()
        if pace is None:
            self.program = Program(binary, cwd, env, columns, rows)
        else:
            self.program = SlowLink(binary, cwd, env, pace)

    @property
    def exit_status(self):
        return self.program.exit_code

    @property
    def ended(self):
        return self.program.ended

    @property
    def rusage(self):
        return self.program.rusage

    def _levels_now(self):
        return {i: tuple(level(c, 16) for c in rgb) for i, rgb in self.terminal.colours.items()}

    # Output handling.

    def _take_piece(self, piece, frame):
        taken = self.terminal.take(piece)
        if taken.replies:
            self.program.write(taken.replies)
        for index, rgb in taken.colour_changes:
            levels = tuple(level(c, 16) for c in rgb)
            if self.levels.get(index) != levels:
                frame.palette_sets.append((index, levels))
        self.levels = self._levels_now()
        if taken.colour_changes:
            self.brightness.append((frame.last_read, max(max(c) for c in self.levels.values())))
        if taken.text:
            self.texts.append((frame.last_read, taken.text))
        if taken.cursor_shown:
            self.cursor_shown_at.append(frame.last_read)
        frame.truecolours += [tuple(level(c, 8) for c in rgb) for rgb in taken.truecolours]
        if taken.cursor_shown is not None:
            frame.cursor_shown = taken.cursor_shown

    def _take(self, data, when):
        self.output += data
        # One frame may come in several reads (the pty hands over at most a
        # few KB at a time); reads close together are one frame. Frames in
        # synchronized updates are told apart even when they come together.
        for piece in re.split(rb"(?=\x1b\[\?2026h)", data):
            if not piece:
                continue
            last = self.frames[-1] if self.frames else None
            if (last is not None and not piece.startswith(SYNC_BEGIN)
                    and when - last.last_read < SAME_FRAME_SECONDS):
                frame = last
                frame.data += piece
            else:
                frame = Frame(when, piece)
                self.frames.append(frame)
            frame.last_read = when
            self._take_piece(piece, frame)

    # Driving.

    def pump(self, seconds):
        """Reads output for up to 'seconds'; False once the program has ended."""
        if self.exit_status is not None:
            return False
        deadline = time.monotonic() + seconds
        while True:
            if self.program.wait_readable(max(0.0, deadline - time.monotonic())):
                data = self.program.read()
                if data == b"":
                    self.program.wait()
                    return False
                if data is not None:
                    self._take(data, time.monotonic())
            self.peak_memory_kb = max(self.peak_memory_kb, self.program.peak_memory_kb())
            if time.monotonic() >= deadline:
                return True

    def send(self, data):
        self.keys.append((time.monotonic(), data))
        self.program.write(data)

    def wait_for(self, predicate, seconds):
        """Pumps until predicate(player) holds; False on timeout or exit."""
        deadline = time.monotonic() + seconds
        while not predicate(self):
            if time.monotonic() >= deadline:
                return False
            if not self.pump(min(0.02, deadline - time.monotonic())):
                return predicate(self)
        return True

    def wait_for_cursor_shown(self, after_frame, seconds=15):
        """Waits for a frame after 'after_frame' that shows the cursor, then for quiet."""
        def shown(player):
            return any(f.cursor_shown for f in player.frames[after_frame:])
        ok = self.wait_for(shown, seconds)
        self.pump(0.15)
        return ok

    def type(self, text, interval):
        for ch in text:
            self.send(ch.encode(self.kind.charset))
            if not self.pump(interval):
                return False
        return True

    def wait_exit(self, seconds=15):
        deadline = time.monotonic() + seconds
        while self.exit_status is None and time.monotonic() < deadline:
            if not self.pump(0.05):
                break
        return self.program.poll()

    def close(self):
        self.program.close()
