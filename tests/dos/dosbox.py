"""Runs ZORVAPP.COM in a headless DOSBox session, for the DOS tests and the
benchmark. A session mounts a scratch directory as C:, runs the program
from a batch file with a key file on standard input (or, for the console,
keys put in the BIOS keyboard buffer first, and a Ctrl-Break raised on the
timer), keeps its standard output and
ERRORLEVEL in files, and reads the display back before and after it with
the tests' own SCRDUMP.COM: video mode, cursor, CRTC Cursor Start, screen
memory, DAC, the BIOS tick count and the Ctrl-Break vector. faketime fixes the clock that DOSBox
hands to DOS. A session that does not end in time is killed.
"""
import os
import shutil
import subprocess
import tempfile
import time

from application_files import fixed_clock, read_bytes

SESSION_TIMEOUT = 120
SCREEN_BYTES = 4000
TICKS_PER_SECOND = 1193182 / 65536
OWN_FILES = {"ZORVAPP.COM", "SCRDUMP.COM", "KEYS.TXT", "TYPED.BIN", "RUN.BAT", "OUT.TXT",
             "CODE.TXT", "BEFORE.BIN", "AFTER.BIN"}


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


def batch_file(mode, typed, break_ticks):
    lines = ["@echo off"]
    if mode is not None:
        lines.append("SCRDUMP %d" % mode)
    lines.append("SCRDUMP BEFORE.BIN")
    if typed is not None:
        lines.append("SCRDUMP /K")
    if break_ticks is not None:
        lines.append("SCRDUMP /B%d" % break_ticks)
    lines.append("ZORVAPP > OUT.TXT" if typed is not None else "ZORVAPP < KEYS.TXT > OUT.TXT")
    lines += errorlevel_lines()
    lines.append("SCRDUMP AFTER.BIN")
    return "\r\n".join(lines) + "\r\n"


def configuration(directory):
    return "\n".join([
        "[sdl]", "output=surface", "fullscreen=false",
        "[dosbox]", "machine=svga_s3", "memsize=4",
        "[cpu]", "core=auto", "cycles=max",
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false", "tandy=off", "disney=false",
        "[sblaster]", "sbtype=none",
        "[gus]", "gus=false",
        "[midi]", "mpu401=none",
        "[autoexec]", "mount c \"%s\"" % directory, "c:", "call RUN.BAT", "exit", "",
    ])


class Dump:
    """What SCRDUMP.COM wrote: mode, cursor (1-based here), Cursor Start,
    cells, DAC, BIOS ticks since midnight, the int 1Bh vector."""

    def __init__(self, data):
        self.mode = data[0]
        self.column = data[1] + 1
        self.row = data[2] + 1
        self.cursor_start = data[3]
        self.screen = data[4:4 + SCREEN_BYTES]
        self.dac = data[4 + SCREEN_BYTES:4 + SCREEN_BYTES + 768]
        self.ticks = int.from_bytes(data[4 + SCREEN_BYTES + 768:4 + SCREEN_BYTES + 772], "little")
        self.break_vector = data[4 + SCREEN_BYTES + 772:4 + SCREEN_BYTES + 776]

    def cell(self, column, row):
        offset = ((row - 1) * 80 + column - 1) * 2
        return self.screen[offset], self.screen[offset + 1]

    def text(self, row, first, last):
        return bytes(self.cell(c, row)[0] for c in range(first, last + 1))


class Session:
    """One DOSBox run of ZORVAPP.COM. After run(): code (None when there is
    none), output, files it left (name to bytes, None for a directory),
    before and after (Dump or None), wall_seconds, log.

    key_bytes go to standard input; typed, when given, are (character, scan
    code) pairs put in the keyboard buffer instead (at most 15), with the
    program reading the console. break_ticks, when given, raises int 1Bh as
    a Ctrl-Break key would, that many timer ticks (55 ms) after the program
    starts."""

    def __init__(self, build, key_bytes=b"", clock="1996-03-07 09:05:00", mode=None,
                 prepare=None, typed=None, break_ticks=None):
        self.build = build
        self.key_bytes = key_bytes
        self.clock = clock
        self.mode = mode
        self.prepare = prepare
        self.typed = typed
        self.break_ticks = break_ticks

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
            f.write(batch_file(self.mode, self.typed, self.break_ticks))
        if self.prepare is not None:
            self.prepare(drive)

    def _run_in(self, scratch):
        drive = os.path.join(scratch, "c")
        os.mkdir(drive)
        self._write_drive(drive)
        conf = os.path.join(scratch, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(configuration(drive))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", TZ="UTC",
                   HOME=scratch)
        command = ["faketime", self.clock, "dosbox", "-noconsole", "-conf", conf, "-exit"]
        started = time.monotonic()
        try:
            done = subprocess.run(command, cwd=scratch, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=SESSION_TIMEOUT)
            self.log = done.stdout.decode("latin-1")
        except subprocess.TimeoutExpired:
            self.log = "DOSBox did not end within %d s" % SESSION_TIMEOUT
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

    @staticmethod
    def _optional(drive, name):
        path = os.path.join(drive, name)
        return read_bytes(path) if os.path.exists(path) else None

    def _dump(self, drive, name):
        data = self._optional(drive, name)
        return Dump(data) if data is not None else None


def host_run(build, key_bytes, clock):
    """The host program fed the same keys on a pipe, as a door would, with
    the same clock: (files it left, name to bytes; wall seconds)."""
    directory = tempfile.mkdtemp(prefix="zorvapp-host-")
    try:
        env = dict(os.environ, **fixed_clock(clock), LANG="C", LC_ALL="C", TERM="dumb")
        started = time.monotonic()
        subprocess.run([os.path.join(build, "zorvapp")], input=key_bytes, cwd=directory,
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=SESSION_TIMEOUT)
        seconds = time.monotonic() - started
        files = {name: read_bytes(os.path.join(directory, name)) for name in os.listdir(directory)}
        return files, seconds
    finally:
        shutil.rmtree(directory, ignore_errors=True)
