"""The program on a pseudo-terminal and the terminal that answers it: the
one driver under the end-to-end tests (tests/e2e/harness.py adds pyte and
its waits) and the benchmark (bench/terminal_player.py adds frame timing
and resource use).

- Program: the binary in a session of its own on a pseudo-terminal of a
  given size, on plain pipes (a door's stream), or on a socket (a TCP door:
  one end of a socketpair, or a connection accepted from a listener on
  127.0.0.1), its standard error then apart, or run by a terminal in
  between (tmux, GNU screen) on the pseudo-terminal; bytes in and out, a resize,
  its end with its resource use, its peak memory.
- TerminalProfile and TERMINALS: the terminals as users meet them.
- AnsweringTerminal: takes the output as the profile's terminal would: it
  answers the DA1 request, OSC 4 queries and the cursor position request
  (after an absolute move, counting the glyphs written in its charset),
  and keeps the palette as OSC 4 sets and OSC 104 resets (and on the Linux
  console ESC ] P and ESC ] R) leave it. Colours are (r, g, b) of 16-bit
  components, as OSC 4 speaks them.

Uses only the Python library.
"""

import fcntl
import os
import re
import select
import signal
import socket as sock
import struct
import termios
import time

# xterm's colours for the 16 ANSI colours, 8 bits a component.
XTERM_16 = [
    (0x00, 0x00, 0x00), (0xCD, 0x00, 0x00), (0x00, 0xCD, 0x00), (0xCD, 0xCD, 0x00),
    (0x00, 0x00, 0xEE), (0xCD, 0x00, 0xCD), (0x00, 0xCD, 0xCD), (0xE5, 0xE5, 0xE5),
    (0x7F, 0x7F, 0x7F), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x5C, 0x5C, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
# The PC's own 16 colours (the standard VGA palette) in ANSI order: the
# Linux console's, and what a BBS client shows before anything changes them.
PC_16 = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

DA1_VT100 = b"\x1b[?1;2c"
DA1_CTERM = b"\x1b[=67;84;101;114;109;1;262c"
ST = b"\x1b\\"


class TerminalProfile:
    """What a played terminal does, each trait seen in a real one.

    da1: its answer to "ESC [ c" (None: it gives none).
    palette: its 16 colours at start, (r, g, b) 8 bits a component.
    answers_palette: it answers OSC 4 queries from its colours.
    takes_palette: OSC 4 sets and OSC 104 resets change its colours.
    linux_console: ESC ] P sets and ESC ] R resets change its colours.
    wraps_at_once: the cursor goes to the next line as soon as the last
        column is written, not at the next character.
    lone_escape_replies: an answer to an ESC \ ended query ends with ESC
        alone, as rxvt-unicode's does.
    ignores_sgr_90: SGR 90 (dark grey) does nothing, as in CTerm, which
        takes a bright foreground as SGR 1 with 30-37, or as 91-97.
    defaults: its default foreground and background, (r, g, b) 8 bits a
        component, which it reports to OSC 10 and 11 where it answers the
        palette, and which OSC 10 and 11 set and OSC 110 and 111 reset.
    version: its answer to XTVERSION ("ESC [ > q"), as bytes (None: none).
    answers_set_colours: it answers a query of a colour that was set, and
        only such, without the colour's number, as tmux does.
    env: what it puts in the environment.
    """

    def __init__(self, da1=DA1_VT100, palette=XTERM_16, answers_palette=False, takes_palette=True,
                 linux_console=False, wraps_at_once=False, lone_escape_replies=False,
                 ignores_sgr_90=False, defaults=((0xE5, 0xE5, 0xE5), (0, 0, 0)), version=None,
                 answers_set_colours=False, env=None):
        self.da1 = da1
        self.palette = list(palette)
        self.answers_palette = answers_palette
        self.takes_palette = takes_palette
        self.linux_console = linux_console
        self.wraps_at_once = wraps_at_once
        self.lone_escape_replies = lone_escape_replies
        self.ignores_sgr_90 = ignores_sgr_90
        self.defaults = defaults
        self.version = version
        self.answers_set_colours = answers_set_colours
        self.env = env or {}


TERMINALS = {
    "vt100": TerminalProfile(),
    "xterm": TerminalProfile(da1=b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", answers_palette=True),
    "konsole": TerminalProfile(da1=b"\x1b[?62;c", answers_palette=True, takes_palette=False,
                             env={"COLORTERM": "truecolor"}),
    "konsole-no-colorterm": TerminalProfile(da1=b"\x1b[?62;c", answers_palette=True,
                                          takes_palette=False),
    "urxvt": TerminalProfile(da1=b"\x1b[?1;2c", answers_palette=True, lone_escape_replies=True),
    "cterm": TerminalProfile(da1=DA1_CTERM, palette=PC_16, wraps_at_once=True, ignores_sgr_90=True),
    "linux": TerminalProfile(da1=b"\x1b[?6c", palette=PC_16, takes_palette=False, linux_console=True),
    # The terminals in between, as their answers were read: GNU screen 4.9,
    # tmux 3.3a and mosh 1.4, each with its default configuration.
    "screen": TerminalProfile(da1=b"\x1b[?1;2c", takes_palette=False, env={"TERM": "screen"}),
    "tmux": TerminalProfile(da1=b"\x1b[?1;2c", version=b"tmux 3.3a", answers_set_colours=True,
                            env={"TERM": "tmux-256color"}),
    "mosh": TerminalProfile(da1=b"\x1b[?62c", takes_palette=False, env={"TERM": "xterm"}),
}


def to_16_bits(digits):
    """An X11 colour component of 1 to 4 hex digits, scaled to 16 bits."""
    return int(digits, 16) * 0xFFFF // ((1 << (4 * len(digits))) - 1)


def parse_colour(text):
    """An OSC colour text (rgb:R/G/B of 1 to 4 hex digits, or #rrggbb) as
    16-bit (r, g, b), or None."""
    m = re.fullmatch(rb"rgb:([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})", text)
    if m is None:
        m = re.fullmatch(rb"#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})", text)
    return tuple(to_16_bits(g) for g in m.groups()) if m else None


def widened(rgb):
    """8-bit components as 16-bit ones, the way X11 widens them."""
    return tuple(c * 0x101 for c in rgb)


class Taken:
    """What one piece of output did at the terminal."""

    def __init__(self):
        self.replies = b""         # what the terminal answered
        self.colour_changes = []   # (index, rgb) that changed a colour
        self.truecolours = []      # 8-bit (r, g, b) of 24-bit SGR colours
        self.cursor_shown = None   # the last DECTCEM: True, False or None
        self.text = b""            # the glyphs' bytes written, controls and all


CSI = re.compile(rb"\x1b\[([0-?]*)([ -/]*)([@-~])")
UNFINISHED_CSI = re.compile(rb"\x1b\[[0-?]*[ -/]*")
LINUX_SET_LENGTH = 10  # ESC ] P and seven hex digits


class AnsweringTerminal:
    """The terminal side of the output; see the module's opening.

    charset: how it decodes the output, "utf-8" or a single-byte one.
    answer_da1, answer_position: whether it answers those requests.
    """

    def __init__(self, profile, answer_da1=True, charset="utf-8", answer_position=True):
        self.profile = profile
        self.answer_da1 = answer_da1 and profile.da1 is not None
        self.answer_position = answer_position
        self.utf8 = charset.replace("-", "").lower() == "utf8"
        self.place = None  # (row, column) 1-based after an absolute move, else unknown
        self.initial = {i: widened(rgb) for i, rgb in enumerate(profile.palette)}
        self.colours = dict(self.initial)
        # OSC 10 and 11: the default foreground and background.
        self.initial_defaults = {10: widened(profile.defaults[0]), 11: widened(profile.defaults[1])}
        self.defaults = dict(self.initial_defaults)
        self.colour_sets = 0  # every sequence that sets a colour, taken or not
        self.pending = b""

    def colour(self, index):
        """A colour now, 8 bits a component, as cells show it."""
        return tuple(c >> 8 for c in self.colours[index])

    def take(self, data):
        """Takes output; a sequence split across pieces is taken when whole."""
        taken = Taken()
        data = self.pending + data
        i = 0
        while True:
            j = data.find(b"\x1b", i)
            self._text(data[i:len(data) if j < 0 else j], taken)
            if j < 0 or j + 1 >= len(data):
                i = len(data) if j < 0 else j
                break
            end = self._sequence(data, j, taken)
            if end is None:
                i = j
                break
            i = end
        self.pending = data[i:]
        return taken

    def _sequence(self, data, j, taken):
        """Takes the sequence at j; its end, or None while it is unfinished."""
        kind = data[j + 1:j + 2]
        if kind == b"[":
            m = CSI.match(data, j)
            if m is None:
                return None if UNFINISHED_CSI.fullmatch(data, j) else j + 2
            self._csi(m.group(1), m.group(3), taken)
            return m.end()
        if kind != b"]":
            return j + 2
        if data[j + 2:j + 3] == b"P":
            if len(data) < j + LINUX_SET_LENGTH:
                return None
            self._linux_set(data[j + 3:j + LINUX_SET_LENGTH], taken)
            return j + LINUX_SET_LENGTH
        if data[j + 2:j + 3] == b"R":
            if self.profile.linux_console:
                self.colours = dict(self.initial)
            return j + 3
        ends = [e for e in (data.find(ST, j + 2), data.find(b"\x07", j + 2)) if e >= 0]
        if not ends:
            return None
        end = min(ends)
        terminator = ST if data.startswith(ST, end) else b"\x07"
        self._osc(data[j + 2:end], terminator, taken)
        return end + len(terminator)

    def _text(self, text, taken):
        """Moves the known place one column a glyph: in UTF-8 a glyph is every
        byte but a continuation byte. Controls make the place unknown."""
        taken.text += text
        if self.place is None or not text:
            return
        if any(b < 0x20 for b in text):
            self.place = None
            return
        glyphs = sum(1 for b in text if not (self.utf8 and 0x80 <= b <= 0xBF))
        self.place = (self.place[0], self.place[1] + glyphs)

    def _csi(self, params, final, taken):
        if final == b"H" and re.fullmatch(rb"\d*(;\d*)?", params):
            fields = [int(f) if f else 1 for f in params.split(b";")] + [1]
            self.place = (fields[0], fields[1])
        elif final == b"n" and params == b"6":
            if self.answer_position and self.place is not None:
                taken.replies += b"\x1b[%d;%dR" % self.place
        elif final in b"ABCDEFGHfd`r":
            self.place = None
        if final == b"c" and params in (b"", b"0") and self.answer_da1:
            taken.replies += self.profile.da1
        elif final == b"q" and params == b">" and self.profile.version is not None:
            taken.replies += b"\x1bP>|" + self.profile.version + ST
        elif final in (b"h", b"l") and params == b"?25":
            taken.cursor_shown = final == b"h"
        elif final == b"m":
            fields, i = params.split(b";"), 0
            while i < len(fields):
                if fields[i] in (b"38", b"48") and fields[i + 1:i + 2] == [b"2"] and i + 4 < len(fields):
                    digits = fields[i + 2:i + 5]
                    if all(d.isdigit() for d in digits):
                        taken.truecolours.append(tuple(int(d) for d in digits))
                    i += 5
                else:
                    i += 1

    def _osc(self, body, terminator, taken):
        if body.startswith(b"4;"):
            fields = body[2:].split(b";")
            for index, text in zip(fields[0::2], fields[1::2]):
                if not index.isdigit():
                    continue
                if text == b"?":
                    if self.profile.answers_set_colours:
                        if self.colours.get(int(index)) != self.initial.get(int(index)):
                            taken.replies += b"\x1b]4;rgb:%04x/%04x/%04x" % self.colours[int(index)] + ST
                    elif self.profile.answers_palette and int(index) in self.colours:
                        if terminator == ST and self.profile.lone_escape_replies:
                            terminator = b"\x1b"
                        taken.replies += b"\x1b]4;%s;rgb:%04x/%04x/%04x%s" % (
                            (index,) + self.colours[int(index)] + (terminator,))
                else:
                    self.colour_sets += 1
                    if self.profile.takes_palette:
                        self._set(int(index), parse_colour(text), taken)
        elif body[:3] in (b"10;", b"11;"):
            which, text = int(body[:2]), body[3:]
            if text == b"?":
                if self.profile.answers_palette:
                    taken.replies += b"\x1b]%d;rgb:%04x/%04x/%04x" % ((which,) + self.defaults[which]) + terminator
            elif self.profile.takes_palette and parse_colour(text) is not None:
                self.defaults[which] = parse_colour(text)
        elif body in (b"110", b"111"):
            if self.profile.takes_palette:
                self.defaults[int(body[1:])] = self.initial_defaults[int(body[1:])]
        elif body == b"104" or body.startswith(b"104;"):
            if self.profile.takes_palette:
                listed = [int(i) for i in body[4:].split(b";") if i.isdigit()]
                for index in listed or list(self.initial):
                    self._reset(index)

    def _linux_set(self, digits, taken):
        self.colour_sets += 1
        if self.profile.linux_console:
            index = int(digits[0:1], 16)
            self._set(index, tuple(to_16_bits(digits[i:i + 2]) for i in (1, 3, 5)), taken)

    def _set(self, index, rgb, taken):
        if rgb is not None and self.colours.get(index) != rgb:
            taken.colour_changes.append((index, rgb))
            self.colours[index] = rgb

    def _reset(self, index):
        if index in self.initial:
            self.colours[index] = self.initial[index]
        else:
            self.colours.pop(index, None)


def connected_sockets(kind, receive_buffer=None):
    """(ours, the program's descriptor): a socketpair, or both ends of a TCP
    connection to 127.0.0.1 through a listener on 127.0.0.1 ("tcp") or on
    every address of both families ("tcp-dual", as systemd listens), where
    an IPv4 caller arrives under an IPv4-mapped IPv6 address.
    receive_buffer: our end's SO_RCVBUF on "tcp", set before it connects
    so that the window it offers stays that small."""
    if kind == "pair":
        ours, theirs = sock.socketpair()
        return ours, theirs.detach()
    if kind == "tcp-dual":
        listener = sock.create_server(("::", 0), family=sock.AF_INET6, dualstack_ipv6=True)
        with listener:
            ours = sock.create_connection(("127.0.0.1", listener.getsockname()[1]))
            theirs, _ = listener.accept()
        return ours, theirs.detach()
    listener = sock.create_server(("127.0.0.1", 0))
    with listener:
        ours = sock.socket(sock.AF_INET, sock.SOCK_STREAM)
        if receive_buffer is not None:
            ours.setsockopt(sock.SOL_SOCKET, sock.SO_RCVBUF, receive_buffer)
        ours.connect(listener.getsockname())
        theirs, _ = listener.accept()
    return ours, theirs.detach()


def shutdown_writing(fd):
    """The caller's end of input on a socket: a FIN, the reading side kept."""
    endpoint = sock.socket(fileno=os.dup(fd))
    try:
        endpoint.shutdown(sock.SHUT_WR)
    finally:
        endpoint.close()


class Program:
    """The binary in a session of its own, on a pseudo-terminal that it takes
    as its controlling terminal (or, shell_job=True, in this session as a
    shell's job: in a process group of its own, which a stop signal stops),
    on plain pipes, or on a socket (socket=
    "pair" or "tcp"): standard input and output on the socket as a door
    server hands them over (or socket_at=N: the socket inherited as
    descriptor N, as a BBS passes it to a door named in a drop file, and
    standard input and output /dev/null), standard error on a pipe of its
    own (log_output), as a sysop's log keeps it. args: the command line's
    arguments."""

    def __init__(self, binary, cwd, env, columns=80, rows=25, pipe=False, socket=None, shell_job=False,
                 receive_buffer=None, within=None, args=(), socket_at=None):
        self.binary = os.path.realpath(binary)
        # A terminal in between (tmux, screen) runs the binary: argv before it.
        self.argv = list(within or []) + [self.binary] + list(args)
        self.socket_at = socket_at
        self.shell_job = shell_job
        self.pipe = pipe or socket is not None
        self.socket = socket
        self.exit_code = None
        self.rusage = None
        self.ended = None  # monotonic time the end was noticed
        self.log_output = None
        child_err = None
        if socket is not None:
            ours, child_in = connected_sockets(socket, receive_buffer)
            self.input = self.output = ours.detach()
            child_out = child_in
            self.log_output, child_err = os.pipe()
            self.mode_at_start = None
        elif pipe:
            child_in, self.input = os.pipe()
            self.output, child_out = os.pipe()
            self.mode_at_start = None
        else:
            self.input, child_in = os.openpty()
            set_size(self.input, columns, rows)
            self.mode_at_start = termios.tcgetattr(self.input)
            self.output, child_out = self.input, child_in
        self.pid = os.fork()
        if self.pid == 0:
            self._become_program(cwd, env, child_in, child_out, child_err)
        # The program holds the far ends alone, so its end is the end of
        # the output.
        for fd in {child_in, child_out, child_err} - {None}:
            os.close(fd)

    def _become_program(self, cwd, env, child_in, child_out, child_err):
        try:
            if self.shell_job:
                os.setpgid(0, 0)
            else:
                os.setsid()
            if not self.pipe and not self.shell_job:
                fcntl.ioctl(child_in, termios.TIOCSCTTY, 0)
            os.dup2(child_in, 0)
            os.dup2(child_out, 1)
            os.dup2(child_out if child_err is None else child_err, 2)
            kept = self.socket_at or 3
            if self.socket_at is not None:
                os.dup2(0, kept)
                null = os.open(os.devnull, os.O_RDWR)
                os.dup2(null, 0)
                os.dup2(null, 1)
            os.closerange(3, kept)
            os.closerange(kept + 1, 1024)
            os.chdir(cwd)
            os.execvpe(self.argv[0], self.argv, env)
        finally:
            os._exit(127)

    def wait_readable(self, timeout):
        """Whether output (or its end) is there to read within timeout seconds."""
        try:
            return bool(select.select([self.output], [], [], timeout)[0])
        except (OSError, ValueError, TypeError):
            return True

    def read(self):
        """The output there is, b"" at its end."""
        return self.read_some(65536)

    def read_some(self, most):
        """At most that much of the output there is, b"" at its end."""
        try:
            return os.read(self.output, most)
        except (OSError, TypeError):
            return b""

    def write(self, data):
        """Typed bytes; False once the program can take no more."""
        if self.input is None:
            return False
        try:
            os.write(self.input, data)
            return True
        except OSError:
            return False

    def log(self):
        """What the program wrote on its standard error (a socket's run),
        once it has ended."""
        chunks = []
        while self.log_output is not None:
            chunk = os.read(self.log_output, 65536)
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)

    def close_input(self):
        """The end of input: a pipe closed, the caller's side of a socket
        shut for writing, or the pseudo-terminal hung up."""
        if self.socket is not None:
            shutdown_writing(self.input)
            return
        os.close(self.input)
        if self.output == self.input:
            self.output = None
        self.input = None

    def mode(self):
        """The pseudo-terminal's mode now (termios.tcgetattr)."""
        return termios.tcgetattr(self.output)

    def stopped(self):
        """Whether the program is stopped (by a signal)."""
        with open("/proc/%d/stat" % self.pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "T"

    def resize(self, columns, rows):
        set_size(self.input, columns, rows)
        os.killpg(self.pid, signal.SIGWINCH)

    def poll(self):
        """The exit code (negative for a signal) once ended, else None."""
        if self.exit_code is None:
            self._reap(os.WNOHANG)
        return self.exit_code

    def wait(self):
        if self.exit_code is None:
            self._reap(0)
        return self.exit_code

    def _reap(self, options):
        try:
            pid, status, usage = os.wait4(self.pid, options)
        except ChildProcessError:
            return
        if pid != 0:
            self.ended = time.monotonic()
            self.rusage = usage
            self.exit_code = os.waitstatus_to_exitcode(status)

    def kill(self):
        if self.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.wait()

    def peak_memory_kb(self):
        """The running program's own high-water mark (VmHWM), or 0. The rusage
        of the child would count the forked Python's pages too."""
        try:
            if os.readlink(f"/proc/{self.pid}/exe") != self.binary:
                return 0
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except (OSError, ValueError):
            pass
        return 0

    def close(self):
        """Kills the program if it still runs and closes every descriptor."""
        self.kill()
        for fd in {self.input, self.output, self.log_output} - {None}:
            try:
                os.close(fd)
            except OSError:
                pass
        self.input = self.output = self.log_output = None


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
