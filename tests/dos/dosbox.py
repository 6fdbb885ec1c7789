"""Runs ZORVAPP.COM in a headless emulator session, for the DOS tests and the
benchmark: DOSBox 0.74, or DOSBox-X from the npm package "emulators" run
under node (dosbox_x.js). A session mounts a scratch directory as C:, runs
the program from a batch file with a key file on standard input (or, for
the console, keys put in the BIOS keyboard buffer first, and a Ctrl-Break
raised on the timer), keeps its standard output and ERRORLEVEL in files,
and reads the display back before and after it with the tests' own
SCRDUMP.COM: video mode, cursor, CRTC Cursor Start, screen memory, DAC, the
BIOS tick count, the Ctrl-Break vector, the display page and the rows.
SCRDUMP also sets the machine up first where a case asks (a mode, 50
lines, a page, a failing BIOS wait, little free memory), and the
emulator's own machine and processor can be chosen. faketime fixes the
clock that DOSBox hands to DOS; DOSBox-X's clock is set in the batch file.
A session that does not end in time is killed.
"""
import copy
import os
import shutil
import subprocess
import tempfile
import time

from application_files import fixed_clock, read_bytes
from node_packages import node_path

SESSION_TIMEOUT = 120
SCREEN_BYTES = 4000
TICKS_PER_SECOND = 1193182 / 65536
OWN_FILES = {"ZORVAPP.COM", "SCRDUMP.COM", "KEYS.TXT", "TYPED.BIN", "RUN.BAT", "OUT.TXT",
             "CODE.TXT", "BEFORE.BIN", "AFTER.BIN", "DONE.TXT", "DISK.IMG"}
DOSBOX = "dosbox"
EMULATOR_ABORTED = 2  # dosbox_x.js's code when the emulator threw
EMULATOR_ATTEMPTS = 4  # runs of a session whose emulator throws each time
DOSBOX_X = "dosbox-x"
HERE = os.path.dirname(os.path.abspath(__file__))


def missing_tools(emulator):
    """What the emulator's sessions need and this machine lacks."""
    if emulator == DOSBOX:
        return [tool for tool in ("dosbox", "faketime") if shutil.which(tool) is None]
    if shutil.which("node") is None:
        return ["node"]
    root = node_path()
    if root is None or not os.path.isdir(os.path.join(root, "emulators")):
        return ["the npm package emulators"]
    return []


def keys(answers):
    """A key file: each answer in code page 437, then Enter."""
    return b"".join(answer.encode("cp437") + b"\r" for answer in answers)


def errorlevel_lines():
    """Batch lines that write the ERRORLEVEL to CODE.TXT: a batch file can
    only test it as "at least N", so from 255 down."""
    lines = ["if errorlevel %d goto e%d" % (n, n) for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [":e%d" % n, "echo %d> CODE.TXT" % n, "goto done"]
    return lines + [":done"]


def clock_lines(clock):
    """DOSBox-X's DATE and TIME commands for "YYYY-MM-DD HH:MM:SS"."""
    day, time_of_day = clock.split(" ")
    year, month, date = day.split("-")
    return ["date %s/%s/%s" % (month, date, year), "time %s" % time_of_day]


def program_line(session):
    """The program's command line; on a disk image, run there as A:."""
    stdin = " < C:\\KEYS.TXT"
    if session.typed is not None:
        stdin = ""
    elif session.serial_line:
        stdin = " < COM1"
    stdout = " > C:\\OUT.TXT" if session.output_to_file else ""
    line = "C:\\ZORVAPP%s%s" % (stdin, stdout)
    return ["A:", line, "C:"] if session.disk_image is not None else [line]


def batch_file(session):
    lines = ["@echo off"]
    if session.emulator == DOSBOX_X:
        lines += clock_lines(session.clock)
    # Both emulators' sessions start on a clear screen, cursor at the top.
    lines.append("cls")
    lines += ["SCRDUMP %s" % option for option in session.setup]
    lines.append("SCRDUMP BEFORE.BIN")
    if session.typed is not None:
        lines.append("SCRDUMP /K")
    if session.break_ticks is not None:
        lines.append("SCRDUMP /B%d" % session.break_ticks)
    lines += ["SCRDUMP %s" % option for option in session.resident]
    lines += program_line(session)
    lines += errorlevel_lines()
    lines.append("SCRDUMP AFTER.BIN")
    if session.emulator == DOSBOX_X:
        lines.append("echo done> DONE.TXT")
    return "\r\n".join(lines) + "\r\n"


def configuration(session, directory):
    """DOSBox's configuration; DOSBox-X reads the same sections and the
    processor type. The drive is the scratch directory for DOSBox, the
    emulator's own working directory for DOSBox-X."""
    mount = "." if session.emulator == DOSBOX_X else '"%s"' % directory
    autoexec = ["mount c %s" % mount, "c:"]
    if session.disk_image is not None:
        autoexec.append("imgmount a DISK.IMG -t floppy")
    autoexec += ["call RUN.BAT"] + (["exit"] if session.emulator == DOSBOX else [])
    return "\n".join([
        "[sdl]", "output=surface", "fullscreen=false", "autolock=false",
        "[dosbox]", "machine=%s" % session.machine, "memsize=4",
        "[cpu]", "core=%s" % ("normal" if session.cputype else "auto"), "cycles=max",
    ] + (["cputype=%s" % session.cputype] if session.cputype else []) + [
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false", "tandy=off", "disney=false",
        "[sblaster]", "sbtype=none",
        "[gus]", "gus=false",
        "[midi]", "mpu401=none",
    ] + (["[serial]", "serial1=dummy"] if session.serial_line else []) + [
        "[autoexec]"] + autoexec + [""])


class Dump:
    """What SCRDUMP.COM wrote: mode, cursor (1-based here), Cursor Start,
    cells, DAC, BIOS ticks since midnight, the int 1Bh vector, the display
    page and the rows on the screen."""

    def __init__(self, data):
        self.mode = data[0]
        self.column = data[1] + 1
        self.row = data[2] + 1
        self.cursor_start = data[3]
        self.screen = data[4:4 + SCREEN_BYTES]
        self.dac = data[4 + SCREEN_BYTES:4 + SCREEN_BYTES + 768]
        self.ticks = int.from_bytes(data[4 + SCREEN_BYTES + 768:4 + SCREEN_BYTES + 772], "little")
        self.break_vector = data[4 + SCREEN_BYTES + 772:4 + SCREEN_BYTES + 776]
        self.page = data[4 + SCREEN_BYTES + 776]
        self.rows = data[4 + SCREEN_BYTES + 777]

    def cell(self, column, row):
        offset = ((row - 1) * 80 + column - 1) * 2
        return self.screen[offset], self.screen[offset + 1]

    def text(self, row, first, last):
        return bytes(self.cell(c, row)[0] for c in range(first, last + 1))


class Session:
    """One emulator run of ZORVAPP.COM. After run(): code (None when there is
    none), output, files it left (name to bytes, None for a directory),
    before and after (Dump or None), wall_seconds, log.

    key_bytes go to standard input; typed, when given, are (character, scan
    code) pairs put in the keyboard buffer instead (at most 15), with the
    program reading the console. break_ticks, when given, raises int 1Bh as
    a Ctrl-Break key would, that many timer ticks (55 ms) after the program
    starts. setup are SCRDUMP's options run before the display is first
    read ("7", "/L", "/P1"), resident those run just before the program
    ("/W", "/M30"). disk_image, bytes of a floppy image, is mounted as A:
    and the program runs there. machine and cputype are the emulator's.
    output_to_file False leaves standard output on the console; serial_line
    True gives the program COM1 as standard input, a serial port with
    nothing on the line (DOSBox's dummy)."""

    def __init__(self, build, key_bytes=b"", clock="1996-03-07 09:05:00", setup=(),
                 prepare=None, typed=None, break_ticks=None, resident=(), disk_image=None,
                 machine="svga_s3", cputype=None, emulator=DOSBOX, output_to_file=True,
                 serial_line=False):
        self.build = build
        self.key_bytes = key_bytes
        self.clock = clock
        self.setup = list(setup)
        self.prepare = prepare
        self.typed = typed
        self.break_ticks = break_ticks
        self.resident = list(resident)
        self.disk_image = disk_image
        self.machine = machine
        self.cputype = cputype
        self.emulator = emulator
        self.output_to_file = output_to_file
        self.serial_line = serial_line

    def on(self, emulator):
        """The same case on another emulator."""
        twin = copy.copy(self)
        twin.emulator = emulator
        return twin

    def run(self):
        scratch = tempfile.mkdtemp(prefix="zorvapp-dos-")
        try:
            self._run_in(scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        return self

    def program_seconds(self):
        """The program's run on the emulated BIOS clock (55 ms steps)."""
        return (self.after.ticks - self.before.ticks) / TICKS_PER_SECOND

    def _write_drive(self, drive):
        for program in ("ZORVAPP.COM", "SCRDUMP.COM"):
            shutil.copy(os.path.join(self.build, "dos", program), drive)
        with open(os.path.join(drive, "KEYS.TXT"), "wb") as f:
            f.write(self.key_bytes)
        if self.typed is not None:
            with open(os.path.join(drive, "TYPED.BIN"), "wb") as f:
                f.write(bytes(b for pair in self.typed for b in pair))
        with open(os.path.join(drive, "RUN.BAT"), "w", newline="") as f:
            f.write(batch_file(self))
        if self.disk_image is not None:
            with open(os.path.join(drive, "DISK.IMG"), "wb") as f:
                f.write(self.disk_image)
        if self.prepare is not None:
            self.prepare(drive)

    def _run_in(self, scratch):
        drive = os.path.join(scratch, "c")
        os.mkdir(drive)
        self._write_drive(drive)
        conf = os.path.join(scratch, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(configuration(self, drive))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", TZ="UTC",
                   HOME=scratch)
        if self.emulator == DOSBOX:
            command = ["faketime", self.clock, "dosbox", "-noconsole", "-conf", conf, "-exit"]
        else:
            env["NODE_PATH"] = node_path()
            command = ["node", os.path.join(HERE, "dosbox_x.js"), drive, conf, str(SESSION_TIMEOUT)]
        started = time.monotonic()
        # DOSBox-X in WebAssembly now and then aborts ("unreachable", "null
        # function or function signature mismatch") in a run that goes well
        # the next time; its drive is then untouched. On a loaded machine
        # that is as often as one run in four, in any session, and twice in
        # a row is then common enough to fail the suite now and then.
        for _ in range(EMULATOR_ATTEMPTS):
            returncode = self._emulate(command, scratch, env)
            if not (self.emulator == DOSBOX_X and returncode == EMULATOR_ABORTED):
                break
        self.wall_seconds = time.monotonic() - started
        code = self._optional(drive, "CODE.TXT")
        self.code = int(code.strip()) if code is not None else None
        self.output = self._optional(drive, "OUT.TXT")
        self.before = self._dump(drive, "BEFORE.BIN")
        self.after = self._dump(drive, "AFTER.BIN")
        self.files = {}
        for name in os.listdir(drive):
            if name not in OWN_FILES:
                path = os.path.join(drive, name)
                self.files[name] = None if os.path.isdir(path) else read_bytes(path)

    def _emulate(self, command, scratch, env):
        try:
            done = subprocess.run(command, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=SESSION_TIMEOUT)
            self.log = done.stdout.decode("latin-1")
            return done.returncode
        except subprocess.TimeoutExpired:
            self.log = "%s did not end within %d s" % (self.emulator, SESSION_TIMEOUT)
            return None

    @staticmethod
    def _optional(drive, name):
        path = os.path.join(drive, name)
        return read_bytes(path) if os.path.exists(path) else None

    def _dump(self, drive, name):
        data = self._optional(drive, name)
        return Dump(data) if data is not None else None


def host_run(build, key_bytes, clock):
    """The host program fed the same keys on a pipe, as a door would, with
    the same clock: (files it left, name to bytes; wall seconds; exit code)."""
    directory = tempfile.mkdtemp(prefix="zorvapp-host-")
    try:
        env = dict(os.environ, **fixed_clock(clock), LANG="C", LC_ALL="C", TERM="dumb")
        started = time.monotonic()
        run = subprocess.run([os.path.join(build, "zorvapp")], input=key_bytes, cwd=directory,
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             timeout=SESSION_TIMEOUT)
        seconds = time.monotonic() - started
        files = {name: read_bytes(os.path.join(directory, name)) for name in os.listdir(directory)}
        return files, seconds, run.returncode
    finally:
        shutil.rmtree(directory, ignore_errors=True)
