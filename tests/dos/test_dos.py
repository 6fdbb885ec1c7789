"""ZORVAPP.COM on DOS, in DOSBox: one headless DOSBox session per case, run
with a key file on standard input, its standard output and ERRORLEVEL kept
in files, and the display read back before and after it by the tests' own
SCRDUMP.COM (video mode, cursor, CRTC Cursor Start, screen memory, DAC).
faketime fixes the clock that DOSBox hands to DOS.

The sessions of all cases run at the start, a few at a time; each test then
checks what its own session left. The build directory is the first
argument (ctest passes it).
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
GOLDEN = os.path.join(SOURCE, "tests", "golden")
ART = os.path.join(SOURCE, "images", "art")
BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(SOURCE, "build"))
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

# A session that has not ended by then has hung: it is killed and fails.
SESSION_TIMEOUT = 120
PARALLEL_SESSIONS = 3

SCREEN_BYTES = 4000
OWN_FILES = {"ZORVAPP.COM", "SCRDUMP.COM", "KEYS.TXT", "RUN.BAT", "OUT.TXT", "CODE.TXT",
             "BEFORE.BIN", "AFTER.BIN"}


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def golden(name):
    return read_bytes(os.path.join(GOLDEN, name))


def scrambled(data):
    """The application file's scramble, from its rule: 0xA7 minus the byte."""
    return bytes((0xA7 - b) & 0xFF for b in data)


def keys(answers):
    """A key file: each answer in code page 437, then Enter."""
    return b"".join(answer.encode("cp437") + b"\r" for answer in answers)


NOT_SYSOP = [
    "Zorro", "Courier", "Kalle Anka", "17", "None yet", "46-8-123456", "kalle@example.se", "4",
    "486DX2", "28800", "N", "The ängen BBS", "+46-8-555", "Blue Moon", "46-31-777",
    "I draw ANSI ── and code.", "I never leech.", "Sysops trust me.", "", "Zorro",
]
SYSOP = [
    "Nörd", "Sysop", "Sven Svensson", "24", "ÆQVZÆ friend", "46-40-1234", "sven@example.org", "10",
    "Amiga", "14400", "y", "Night Owl", "ÆQVZÆ", "46-40-9999", "Night Owl", "46-40-9999",
    "░▒▓ Dungeon", "1-555-0199", "Row one.", "Row two, ß and \u00a0.", "Row three.", "Row four.",
    "Row five.", "x" * 76, "NIGHTowl",
]
NOT_SYSOP_CLOCK = "1996-03-07 09:05:00"
SYSOP_CLOCK = "2001-11-09 00:00:00"


def errorlevel_lines():
    """Batch lines that write the ERRORLEVEL to CODE.TXT: DOS batch files
    can only test it as "at least N", so from 255 down."""
    lines = ["if errorlevel %d goto e%d" % (n, n) for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [":e%d" % n, "echo %d> CODE.TXT" % n, "goto done"]
    return lines + [":done"]


def batch_file(mode):
    lines = ["@echo off"]
    if mode is not None:
        lines.append("SCRDUMP %d" % mode)
    lines.append("SCRDUMP BEFORE.BIN")
    lines.append("ZORVAPP < KEYS.TXT > OUT.TXT")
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
    """What SCRDUMP.COM wrote: mode, 0-based cursor, Cursor Start, cells, DAC."""

    def __init__(self, data):
        self.mode = data[0]
        self.column = data[1] + 1
        self.row = data[2] + 1
        self.cursor_start = data[3]
        self.screen = data[4:4 + SCREEN_BYTES]
        self.dac = data[4 + SCREEN_BYTES:4 + SCREEN_BYTES + 768]

    def cell(self, column, row):
        offset = ((row - 1) * 80 + column - 1) * 2
        return self.screen[offset], self.screen[offset + 1]

    def text(self, row, first, last):
        return bytes(self.cell(c, row)[0] for c in range(first, last + 1))


class Session:
    """One DOSBox run of ZORVAPP.COM: exit code, standard output, the files
    it left (name to bytes, None for a directory), the display before and
    after."""

    def __init__(self, key_bytes, clock=NOT_SYSOP_CLOCK, mode=None, prepare=None):
        self.key_bytes = key_bytes
        self.clock = clock
        self.mode = mode
        self.prepare = prepare

    def run(self):
        scratch = tempfile.mkdtemp(prefix="zorvapp-dos-")
        try:
            self._run_in(scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        return self

    def _run_in(self, scratch):
        drive = os.path.join(scratch, "c")
        os.mkdir(drive)
        for program in ("ZORVAPP.COM", "SCRDUMP.COM"):
            shutil.copy(os.path.join(BUILD, "dos", program), drive)
        with open(os.path.join(drive, "KEYS.TXT"), "wb") as f:
            f.write(self.key_bytes)
        with open(os.path.join(drive, "RUN.BAT"), "w", newline="") as f:
            f.write(batch_file(self.mode))
        if self.prepare is not None:
            self.prepare(drive)
        conf = os.path.join(scratch, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(configuration(drive))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", TZ="UTC",
                   HOME=scratch)
        command = ["faketime", self.clock, "dosbox", "-noconsole", "-conf", conf, "-exit"]
        try:
            done = subprocess.run(command, cwd=scratch, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=SESSION_TIMEOUT)
            self.log = done.stdout.decode("latin-1")
        except subprocess.TimeoutExpired:
            self.log = "DOSBox did not end within %d s" % SESSION_TIMEOUT
        self.code = self._code(drive)
        self.output = self._optional(drive, "OUT.TXT")
        self.before = self._dump(drive, "BEFORE.BIN")
        self.after = self._dump(drive, "AFTER.BIN")
        self.files = {}
        for name in os.listdir(drive):
            if name in OWN_FILES:
                continue
            path = os.path.join(drive, name)
            self.files[name] = None if os.path.isdir(path) else read_bytes(path)

    @staticmethod
    def _optional(drive, name):
        path = os.path.join(drive, name)
        return read_bytes(path) if os.path.exists(path) else None

    def _code(self, drive):
        text = self._optional(drive, "CODE.TXT")
        return int(text.strip()) if text is not None else None

    def _dump(self, drive, name):
        data = self._optional(drive, name)
        return Dump(data) if data is not None else None


def host_file(answers, clock, name):
    """The application file that the host program leaves for the same keys
    and clock, fed on a pipe as a door would."""
    directory = tempfile.mkdtemp(prefix="zorvapp-host-")
    try:
        env = dict(os.environ, LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME="@" + clock, TZ="UTC",
                   FAKETIME_DONT_FAKE_MONOTONIC="1", LANG="C", LC_ALL="C", TERM="dumb")
        subprocess.run([os.path.join(BUILD, "zorvapp")], input=keys(answers), cwd=directory,
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=SESSION_TIMEOUT)
        path = os.path.join(directory, name)
        return read_bytes(path) if os.path.exists(path) else None
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def refused_by_directory(drive):
    os.mkdir(os.path.join(drive, "ZORRO.APP"))


INTERVIEW_CUT_SHORT = keys(NOT_SYSOP[:3]) + b"1"
CASES = {
    "not_sysop": Session(keys(NOT_SYSOP)),
    "sysop": Session(keys(SYSOP), clock=SYSOP_CLOCK),
    "break_in_field": Session(b"Zorro\rCou\x03ri"),
    "keys_end_early": Session(INTERVIEW_CUT_SHORT),
    "directory_under_name": Session(keys(NOT_SYSOP), prepare=refused_by_directory),
    "stem_nul": Session(keys(NOT_SYSOP[:-1] + ["NUL"])),
    "mode_7": Session(keys(NOT_SYSOP), mode=7),
    "mode_1": Session(keys(NOT_SYSOP), mode=1),
}
HOST_FILES = {
    "not_sysop": (NOT_SYSOP, NOT_SYSOP_CLOCK, "Zorro.app"),
    "sysop": (SYSOP, SYSOP_CLOCK, "NIGHTowl.app"),
}
RESULTS = {}


def setUpModule():
    for tool in ("dosbox", "faketime"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest("%s is not installed (tools/install-test-deps)" % tool)
    with concurrent.futures.ThreadPoolExecutor(PARALLEL_SESSIONS) as pool:
        sessions = {name: pool.submit(session.run) for name, session in CASES.items()}
        hosts = {name: pool.submit(host_file, *arguments) for name, arguments in HOST_FILES.items()}
        for name, future in sessions.items():
            RESULTS[name] = future.result()
        for name, future in hosts.items():
            RESULTS["host_" + name] = future.result()


def logo_art():
    """The logo's rows 1-20 as its art draws them: (character, attribute) a cell."""
    with open(os.path.join(ART, "logo.glyphs"), encoding="utf-8") as f:
        glyphs = f.read().split("\n")
    with open(os.path.join(ART, "logo.colours")) as f:
        colours = f.read().split("\n")
    rows = []
    for row in range(20):
        line = glyphs[row].encode("cp437").ljust(80, b" ") if row < len(glyphs) else b" " * 80
        rows.append([(line[c], int(colours[row][c], 16)) for c in range(80)])
    return rows


def notice_cells(stem):
    """Rows 21 and 22 of the closing screen: (column, row) to (character,
    attribute), written out from the notice's pieces and colours."""
    name = (stem + ".app").upper()
    first = [(15, "N"), (7, "OW UPLOAD THE FiLE "), (15, name), (7, " TO")]
    advert = [(1, "T"), (9, "AR"), (3, " Vi"), (11, "NDAL"), (15, " +46-70-1740623"),
              (11, " USR"), (3, " V."), (9, "34"), (1, "!")]
    cells = {}
    for row, column, pieces in ((21, 29 - len(name) // 2, first), (22, 23, advert)):
        for colour, text in pieces:
            for char in text.encode("cp437"):
                cells[(column, row)] = (char, colour)
                column += 1
    return cells


class DosProgram(unittest.TestCase):
    def session(self, name):
        result = RESULTS[name]
        self.assertIsNotNone(result.code, "no exit code; DOSBox said:\n" + result.log)
        return result

    def assert_display_given_back(self, result):
        self.assertEqual(result.after.dac, result.before.dac, "palette after the run")
        self.assertEqual(result.after.cursor_start & 0x20, 0, "cursor hidden after the run")

    def assert_closing_screen(self, result, stem):
        after = result.after
        art = logo_art()
        for row in range(1, 21):
            for column in range(1, 81):
                self.assertEqual(after.cell(column, row), art[row - 1][column - 1],
                                 "logo cell %d,%d" % (column, row))
        notice = notice_cells(stem)
        blank_attribute = {21: 8, 22: 8, 23: 1, 24: 15, 25: 15}
        for row in range(21, 26):
            for column in range(1, 81):
                expected = notice.get((column, row), (32, blank_attribute[row]))
                self.assertEqual(after.cell(column, row), expected, "cell %d,%d" % (column, row))
        self.assertEqual((after.column, after.row), (1, 23))
        self.assert_display_given_back(result)

    def test_interviews_leave_the_golden_text_scrambled(self):
        for name, file_name, text, stem in (
                ("not_sysop", "ZORRO.APP", "applicant_not_sysop.txt", "Zorro"),
                ("sysop", "NIGHTOWL.APP", "applicant_sysop.txt", "NIGHTowl")):
            with self.subTest(name):
                result = self.session(name)
                self.assertEqual(result.code, 0)
                self.assertEqual(result.output, b"")
                self.assertEqual(result.files, {file_name: scrambled(golden(text))})
                self.assertEqual(result.files[file_name], RESULTS["host_" + name],
                                 "the host's file for the same keys and clock")
                self.assert_closing_screen(result, stem)

    def test_break_in_a_field_stops_with_255_and_leaves_no_file(self):
        result = self.session("break_in_field")
        self.assertEqual(result.code, 255)
        self.assertEqual(result.files, {})
        self.assertEqual(result.after.text(5, 57, 61), b"Cou^C")
        self.assertEqual((result.after.column, result.after.row), (1, 6))
        self.assert_display_given_back(result)

    def test_keys_that_end_early_end_the_run_as_a_hang_up(self):
        result = self.session("keys_end_early")
        self.assertEqual(result.code, 129)
        self.assertEqual(result.files, {})
        self.assertEqual(result.output, b"")
        self.assertEqual(result.after.text(6, 76, 77), b"1\xf9")
        self.assert_display_given_back(result)

    # The code is DOS's own: DOSBox gives 2 for a directory under the name
    # (MS-DOS gives 5); a device name is refused by the program itself, as
    # access denied.
    def test_refused_creates_report_dos_code_and_keep_the_work_file(self):
        for name, code, left in (("directory_under_name", 2, {"ZORRO.APP": None}),
                                 ("stem_nul", 5, {})):
            with self.subTest(name):
                result = self.session(name)
                self.assertEqual(result.code, code)
                self.assertEqual(result.output, b"Runtime error %03d at 0002:0030.\r\n" % code)
                expected = dict(left)
                expected["TEMP.$$$"] = golden("applicant_not_sysop.txt")
                self.assertEqual(result.files, expected)
                self.assert_display_given_back(result)

    def test_runs_started_in_modes_7_and_1_complete_in_80_columns(self):
        for name, found, kept in (("mode_7", 7, 7), ("mode_1", 1, 3)):
            with self.subTest(name):
                result = self.session(name)
                self.assertEqual(result.before.mode, found)
                self.assertEqual(result.code, 0)
                self.assertEqual(result.after.mode, kept)
                self.assertEqual(result.files, {"ZORRO.APP": scrambled(golden("applicant_not_sysop.txt"))})
                self.assert_closing_screen(result, "Zorro")


if __name__ == "__main__":
    unittest.main(verbosity=2)
