"""Plays the terminal for zorvapp in a pseudo-terminal.

Starts the real binary on a pty of 80x25, answers the queries a terminal of
the chosen kind would answer (OSC 4 palette reports, the DA1 request), keeps
the terminal's palette as the program's OSC 4 / OSC 104 and Linux-console
sequences leave it, types keys, and records every chunk of output with its
arrival time. The child's resource usage comes from wait4.
Used by bench/run_bench.py.
"""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import termios
import time

# xterm's own 16 colours, as 16-bit components.
XTERM_COLOURS = [
    (0x0000, 0x0000, 0x0000), (0xcdcd, 0x0000, 0x0000), (0x0000, 0xcdcd, 0x0000),
    (0xcdcd, 0xcdcd, 0x0000), (0x0000, 0x0000, 0xeeee), (0xcdcd, 0x0000, 0xcdcd),
    (0x0000, 0xcdcd, 0xcdcd), (0xe5e5, 0xe5e5, 0xe5e5), (0x7f7f, 0x7f7f, 0x7f7f),
    (0xffff, 0x0000, 0x0000), (0x0000, 0xffff, 0x0000), (0xffff, 0xffff, 0x0000),
    (0x5c5c, 0x5c5c, 0xffff), (0xffff, 0x0000, 0xffff), (0x0000, 0xffff, 0xffff),
    (0xffff, 0xffff, 0xffff),
]

# The Linux console's default palette, 8-bit components.
LINUX_COLOURS = [
    (0x00, 0x00, 0x00), (0xaa, 0x00, 0x00), (0x00, 0xaa, 0x00), (0xaa, 0x55, 0x00),
    (0x00, 0x00, 0xaa), (0xaa, 0x00, 0xaa), (0x00, 0xaa, 0xaa), (0xaa, 0xaa, 0xaa),
    (0x55, 0x55, 0x55), (0xff, 0x55, 0x55), (0x55, 0xff, 0x55), (0xff, 0xff, 0x55),
    (0x55, 0x55, 0xff), (0xff, 0x55, 0xff), (0x55, 0xff, 0xff), (0xff, 0xff, 0xff),
]


class Kind:
    """What the played terminal is and answers."""

    def __init__(self, name, env, answers_palette, answers_da1, palette_size=256):
        self.name = name
        self.env = env
        self.answers_palette = answers_palette
        self.answers_da1 = answers_da1
        self.palette_size = palette_size


KINDS = [
    Kind("osc4", {"TERM": "xterm-256color"}, True, True),
    Kind("linux", {"TERM": "linux"}, False, True, palette_size=16),
    Kind("truecolor", {"TERM": "xterm-256color", "COLORTERM": "truecolor"}, False, True),
    Kind("plain", {"TERM": "xterm"}, False, True),
]

ST = b"\x1b\\"
SYNC_BEGIN = b"\x1b[?2026h"
SAME_FRAME_SECONDS = 0.003


def ToLevel(value, bits):
    """A colour component as a 0..63 level."""
    return round(value * 63 / ((1 << bits) - 1))


def ParseOscColour(text):
    """'rgb:rr/gg/bb' (1 to 4 hex digits each) or '#rrggbb' as 0..63 levels."""
    m = re.fullmatch(rb"rgb:([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})", text)
    if m:
        return tuple(ToLevel(int(g, 16), 4 * len(g)) for g in m.groups())
    m = re.fullmatch(rb"#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})", text)
    if m:
        return tuple(ToLevel(int(g, 16), 8) for g in m.groups())
    return None


class Frame:
    """One piece of output as it arrived, with what it did to the colours."""

    def __init__(self, when, data):
        self.when = when
        self.last_read = when
        self.data = data
        self.palette_sets = []    # (index, (r, g, b) levels) that changed a colour
        self.truecolours = []     # (r, g, b) levels of 24-bit SGR colours
        self.cursor_shown = None  # last DECTCEM in the frame: True, False or None

    def Level(self):
        """The brightest component of the colours the frame sets or draws
        with, as a 0..63 level; None when it changes no colour."""
        colours = [c for _, c in self.palette_sets] + self.truecolours
        return max((max(c) for c in colours), default=None)


class Player:
    """The terminal side of one run of the program."""

    def __init__(self, binary, kind, cwd, columns=80, rows=25, extra_env=None):
        self.kind = kind
        self.initial = self._InitialPalette()
        self.palette = dict(self.initial)
        self.frames = []
        self.output = bytearray()
        self.keys = []  # (time sent, bytes)
        self.palette_sequences = 0
        self._pending = b""
        self.exit_status = None
        self.rusage = None
        self.peak_memory_kb = 0
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "LC_ALL": "C.UTF-8", "HOME": cwd}
        env.update(kind.env)
        env.update(extra_env or {})
        binary = os.path.realpath(binary)
        self.binary = binary
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(cwd)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                os.execve(binary, [binary], env)
            finally:
                os._exit(127)
        self.pid = pid
        self.fd = fd
        self.ended = None

    def _InitialPalette(self):
        if self.kind.name == "linux":
            return {i: tuple(ToLevel(v, 8) for v in c) for i, c in enumerate(LINUX_COLOURS)}
        colours = {i: tuple(ToLevel(v, 16) for v in c) for i, c in enumerate(XTERM_COLOURS)}
        for i in range(16, 256):  # the 256-colour cube and grey ramp, as xterm has them
            if i < 232:
                n = i - 16
                steps = [0, 95, 135, 175, 215, 255]
                colours[i] = tuple(ToLevel(steps[v], 8) for v in (n // 36, n // 6 % 6, n % 6))
            else:
                colours[i] = (ToLevel(8 + 10 * (i - 232), 8),) * 3
        return colours

    # Output handling.

    def _Answer(self, reply):
        self.Send(reply, record=False)

    def _Osc(self, body, frame):
        if body.startswith(b"4;"):
            parts = body[2:].split(b";")
            for n, colour_text in zip(parts[0::2], parts[1::2]):
                if not n.isdigit():
                    continue
                index = int(n)
                if colour_text == b"?":
                    if self.kind.answers_palette and index in self.palette:
                        r, g, b = (v * 65535 // 63 for v in self.palette[index])
                        self._Answer(b"\x1b]4;%d;rgb:%04x/%04x/%04x" % (index, r, g, b) + ST)
                else:
                    colour = ParseOscColour(colour_text)
                    if colour is not None:
                        self.palette_sequences += 1
                        if self.palette.get(index) != colour:
                            frame.palette_sets.append((index, colour))
                        self.palette[index] = colour
        elif body == b"104" or body.startswith(b"104;"):
            self.palette_sequences += 1
            listed = body[4:].split(b";") if body.startswith(b"104;") else []
            for n in listed or [str(i).encode() for i in self.initial]:
                if n.isdigit() and int(n) in self.initial:
                    self.palette[int(n)] = self.initial[int(n)]

    def _Linux(self, seq, frame):
        self.palette_sequences += 1
        if seq == b"R":
            self.palette = dict(self.initial)
            return
        index = int(seq[1:2], 16)
        colour = tuple(ToLevel(int(seq[i:i + 2], 16), 8) for i in (2, 4, 6))
        if self.kind.name != "linux":
            return
        if self.palette.get(index) != colour:
            frame.palette_sets.append((index, colour))
        self.palette[index] = colour

    def _Csi(self, params, final, frame):
        if final == b"c" and params in (b"", b"0") and self.kind.answers_da1:
            self._Answer(b"\x1b[?62;22c" if self.kind.name != "linux" else b"\x1b[?6c")
        elif final in (b"h", b"l") and params == b"?25":
            frame.cursor_shown = final == b"h"
        elif final == b"m":
            fields = params.split(b";")
            i = 0
            while i < len(fields):
                if fields[i] in (b"38", b"48") and i + 4 < len(fields) and fields[i + 1] == b"2":
                    try:
                        frame.truecolours.append(
                            tuple(ToLevel(int(v), 8) for v in fields[i + 2:i + 5]))
                    except ValueError:
                        pass
                    i += 5
                else:
                    i += 1

    def _Scan(self, frame):
        """Takes the complete sequences of the pending output."""
        data = self._pending
        i = 0
        while True:
            j = data.find(b"\x1b", i)
            if j < 0:
                i = len(data)
                break
            if j + 1 >= len(data):
                i = j
                break
            c = data[j + 1:j + 2]
            if c == b"]":
                if data[j + 2:j + 3] == b"P":
                    if j + 10 > len(data):
                        i = j
                        break
                    self._Linux(data[j + 2:j + 10], frame)
                    i = j + 10
                    continue
                if data[j + 2:j + 3] == b"R":
                    self._Linux(b"R", frame)
                    i = j + 3
                    continue
                end_st = data.find(ST, j + 2)
                end_bel = data.find(b"\x07", j + 2)
                ends = [e for e in (end_st, end_bel) if e >= 0]
                if not ends:
                    i = j
                    break
                end = min(ends)
                self._Osc(data[j + 2:end], frame)
                i = end + (2 if end == end_st else 1)
            elif c == b"[":
                m = re.compile(rb"\x1b\[([0-?]*)([ -/]*)([@-~])").match(data, j)
                if not m:
                    if re.fullmatch(rb"\x1b\[[0-?]*[ -/]*", data[j:]):
                        i = j
                        break
                    i = j + 2
                    continue
                self._Csi(m.group(1), m.group(3), frame)
                i = m.end()
            else:
                i = j + 2
        self._pending = data[i:]

    def _Take(self, data, when):
        self.output += data
        # One frame may come in several reads (the pty hands over at most a
        # few KB at a time); reads close together are one frame. Frames in
        # synchronized updates are told apart even when they come together.
        pieces = re.split(rb"(?=\x1b\[\?2026h)", data)
        for piece in pieces:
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
            self._pending += piece
            self._Scan(frame)

    # Driving.

    def Pump(self, seconds):
        """Reads output for up to 'seconds'; False once the program has ended."""
        if self.exit_status is not None:
            return False
        deadline = time.monotonic() + seconds
        while True:
            timeout = max(0.0, deadline - time.monotonic())
            try:
                ready, _, _ = select.select([self.fd], [], [], timeout)
            except InterruptedError:
                continue
            if ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    data = b""
                if not data:
                    self._Reap()
                    return False
                self._Take(data, time.monotonic())
            self._ReadPeakMemory()
            if time.monotonic() >= deadline:
                return True

    def _ReadPeakMemory(self):
        # ru_maxrss would count the forked Python's pages too (Linux keeps the
        # high-water mark across exec); the exec'd program's own is VmHWM.
        try:
            if os.readlink(f"/proc/{self.pid}/exe") != self.binary:
                return
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        self.peak_memory_kb = max(self.peak_memory_kb, int(line.split()[1]))
        except (OSError, ValueError):
            pass

    def Send(self, data, record=True):
        if record:
            self.keys.append((time.monotonic(), data))
        try:
            os.write(self.fd, data)
        except OSError:
            pass

    def WaitFor(self, predicate, seconds):
        """Pumps until predicate(player) holds; False on timeout or exit."""
        deadline = time.monotonic() + seconds
        while not predicate(self):
            if time.monotonic() >= deadline:
                return False
            if not self.Pump(min(0.02, deadline - time.monotonic())):
                return predicate(self)
        return True

    def WaitForCursorShown(self, after_frame, seconds=15):
        """Waits for a frame after 'after_frame' that shows the cursor, then for quiet."""
        def shown(p):
            return any(f.cursor_shown for f in p.frames[after_frame:])
        ok = self.WaitFor(shown, seconds)
        self.Pump(0.15)
        return ok

    def Type(self, text, interval):
        for ch in text:
            self.Send(ch.encode("utf-8") if isinstance(ch, str) else bytes([ch]))
            if not self.Pump(interval):
                return False
        return True

    def WaitExit(self, seconds=15):
        deadline = time.monotonic() + seconds
        while self.exit_status is None and time.monotonic() < deadline:
            if not self.Pump(0.05):
                break
        if self.exit_status is None:
            self._Reap(block=False)
        return self.exit_status

    def Kill(self):
        if self.exit_status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._Reap()

    def _Reap(self, block=True):
        if self.exit_status is not None:
            return
        try:
            pid, status, usage = os.wait4(self.pid, 0 if block else os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return
        self.ended = time.monotonic()
        self.rusage = usage
        self.exit_status = os.waitstatus_to_exitcode(status)
        try:
            os.close(self.fd)
        except OSError:
            pass

    def Close(self):
        self.Kill()
