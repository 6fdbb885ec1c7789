"""ZORVAPP.COM on DOS, in DOSBox 0.74 and in DOSBox-X: one headless session
per case and emulator (dosbox.py), from one table of cases, the program
fed a key file on standard input or, for the console, keys put in the
keyboard buffer; what it leaves checked against the golden texts and the
host program's files, and the display read back cell by cell. The
machines people have are set up by SCRDUMP or the emulator: 50 lines,
page 1, a failing BIOS wait, a short memory block, EGA and Hercules cards,
a 286 (DOSBox-X only: DOSBox 0.74 has no 286), a full floppy, an idle
serial line as standard input (DOSBox only). The sessions
of all cases run at the start, side by side; each test then checks what
its own sessions left. An emulator that is not installed skips its cases.
"""
import concurrent.futures
import os
import unittest

from applicants import NOT_SYSOP, SYSOP
from application_files import scrambled
from build_tree import build_path
from closing_notice import notice_cells
from dosbox import DOSBOX, DOSBOX_X, Session, host_run, keys, missing_tools
from fat_image import full_floppy

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
ART = os.path.join(SOURCE, "images", "art")
BUILD = build_path()
PARALLEL_SESSIONS = 6
EMULATORS = (DOSBOX, DOSBOX_X)

NOT_SYSOP_KEYS = NOT_SYSOP.typed()
SYSOP_KEYS = SYSOP.typed()


def refused_by_directory(drive):
    os.mkdir(os.path.join(drive, "ZORRO.APP"))


# At the keyboard: "Zo", the Left arrow (no character, scan code 4Bh),
# Ctrl-2 (no character, scan code 3, the code of Ctrl-C), "r", then Ctrl-C
# (character 3, scan code 2Eh).
TYPED_THEN_CONTROL_C = [(ord("Z"), 0x2C), (ord("o"), 0x18), (0, 0x4B), (0, 0x03), (ord("r"), 0x13),
                        (3, 0x2E)]
TYPED_ZO = TYPED_THEN_CONTROL_C[:2]
# The age field takes two digits: ten more beep, 200 ms each.
BEEPS = 10
BEEPING_KEYS = NOT_SYSOP_KEYS[:3] + [NOT_SYSOP_KEYS[3] + "9" * BEEPS] + NOT_SYSOP_KEYS[4:]
FULL_RUN_SECONDS = 5.49

VGA_REFUSAL = b"ZORVAPP needs a VGA display.\r\n"
# The opening fades take 1.8 s: a Ctrl-Break after 10 ticks (0.55 s) comes
# in the first fade-out, one after 120 ticks (6.6 s) in the handle field,
# even on a host so busy that each fade step takes two frames.
CASES = {
    "not_sysop": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock),
    "sysop": Session(BUILD, keys(SYSOP_KEYS), SYSOP.clock),
    "line_ends_cr_lf_and_lf": Session(BUILD, keys(NOT_SYSOP_KEYS[:10]).replace(b"\r", b"\r\n")
                               + keys(NOT_SYSOP_KEYS[10:]).replace(b"\r", b"\n"), NOT_SYSOP.clock),
    "break_in_field": Session(BUILD, b"Zorro\rCou\x03ri"),
    "break_after_stem": Session(BUILD, keys(NOT_SYSOP_KEYS) + b"\x03", NOT_SYSOP.clock),
    "break_at_keyboard": Session(BUILD, typed=TYPED_THEN_CONTROL_C),
    "ctrl_break_in_field": Session(BUILD, typed=TYPED_ZO, break_ticks=120),
    "ctrl_break_in_fade": Session(BUILD, typed=TYPED_ZO, break_ticks=10),
    "idle_serial_line": Session(BUILD, serial_line=True, break_ticks=120),
    "keys_end_early": Session(BUILD, keys(NOT_SYSOP_KEYS[:3]) + b"1"),
    "directory_under_name": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock,
                                    prepare=refused_by_directory),
    "stem_nul": Session(BUILD, keys(NOT_SYSOP_KEYS[:-1] + ["NUL"]), NOT_SYSOP.clock),
    "report_at_console": Session(BUILD, keys(NOT_SYSOP_KEYS[:-1] + ["NUL"]), NOT_SYSOP.clock,
                                 output_to_file=False),
    "mode_7": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, setup=["7"]),
    "mode_1": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, setup=["1"]),
    "lines_50": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, setup=["/L"]),
    "page_1": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, setup=["/P1"]),
    "failing_bios_wait": Session(BUILD, keys(BEEPING_KEYS), NOT_SYSOP.clock, resident=["/W"]),
    "small_memory": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, resident=["/M30"]),
    "ega": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, machine="ega"),
    "hercules": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, machine="hercules"),
    "cpu_286": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, cputype="286"),
    "full_floppy": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, disk_image=full_floppy()),
}
# DOSBox 0.74 emulates no processor before the 386. On a full floppy image
# it hands a new file cluster 0, writes it over the image's root directory
# and reads it back whole: a loss that no check of the program can see, so
# the case runs on DOSBox-X alone, which reports the short write.
# DOSBox-X's WebAssembly build aborts when given a serial port. (No case
# reads NUL as standard input: DOSBox 0.74's NUL gives zero bytes without
# end, so the run would never end there; DOSBox-X's gives end of input.)
EMULATORS_OF = {"cpu_286": (DOSBOX_X,), "full_floppy": (DOSBOX_X,), "idle_serial_line": (DOSBOX,)}
HOST_RUNS = {
    "not_sysop": (keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock),
    "sysop": (keys(SYSOP_KEYS), SYSOP.clock),
    "break_after_stem": (keys(NOT_SYSOP_KEYS) + b"\x03", NOT_SYSOP.clock),
}
# A key file with CR LF line ends, then LF alone, is the same interview.
HOST_OF = {"line_ends_cr_lf_and_lf": "not_sysop"}
RESULTS = {}
# Emulator to the reason it cannot run here.
MISSING = {}


def setUpModule():
    for emulator in EMULATORS:
        absent = missing_tools(emulator)
        if absent:
            MISSING[emulator] = "%s is not installed (tools/install-test-deps)" % ", ".join(absent)
    runs = [(name, emulator) for name in CASES for emulator in EMULATORS_OF.get(name, EMULATORS)
            if emulator not in MISSING]
    with concurrent.futures.ThreadPoolExecutor(PARALLEL_SESSIONS) as pool:
        sessions = {run: pool.submit(CASES[run[0]].on(run[1]).run) for run in runs}
        hosts = {name: pool.submit(host_run, BUILD, *arguments) for name, arguments in HOST_RUNS.items()}
        for run, future in sessions.items():
            RESULTS[run] = future.result()
        for name, future in hosts.items():
            RESULTS["host_" + name] = future.result()


def art_text(art, row):
    """The characters of one row of a screen's art, in code page 437."""
    with open(os.path.join(ART, art + ".glyphs"), encoding="utf-8") as f:
        return f.read().split("\n")[row - 1].encode("cp437").ljust(80, b" ")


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


def notice_bytes(stem):
    """Rows 21 and 22 of the closing screen: (column, row) to (code page 437
    character, attribute)."""
    return {place: (char.encode("cp437")[0], colour)
            for place, (char, colour) in notice_cells((stem + ".app").upper()).items()}


def runs(*names):
    """(case, emulator) for each emulator that runs the case."""
    return [(name, emulator) for name in names for emulator in EMULATORS_OF.get(name, EMULATORS)]


class DosProgram(unittest.TestCase):
    def session(self, name, emulator):
        if emulator in MISSING:
            self.skipTest(MISSING[emulator])
        result = RESULTS[(name, emulator)]
        self.assertIsNotNone(result.code, "no exit code; %s said, at the end:\n%s" % (emulator, result.log[-2000:]))
        return result

    # And the Ctrl-Break vector, which DOS does not put back itself.
    def assert_machine_given_back(self, result):
        self.assertEqual(result.after.dac, result.before.dac, "palette after the run")
        self.assertEqual(result.after.cursor_start & 0x20, 0, "cursor hidden after the run")
        self.assertEqual(result.after.break_vector, result.before.break_vector, "int 1Bh vector")

    def assert_closing_screen(self, result, stem):
        after = result.after
        art = logo_art()
        for row in range(1, 21):
            for column in range(1, 81):
                self.assertEqual(after.cell(column, row), art[row - 1][column - 1],
                                 "logo cell %d,%d" % (column, row))
        notice = notice_bytes(stem)
        blank_attribute = {21: 8, 22: 8, 23: 1, 24: 15, 25: 15}
        for row in range(21, 26):
            for column in range(1, 81):
                expected = notice.get((column, row), (32, blank_attribute[row]))
                self.assertEqual(after.cell(column, row), expected, "cell %d,%d" % (column, row))
        self.assertEqual((after.column, after.row), (1, 23))
        self.assert_machine_given_back(result)

    def test_interviews_leave_the_golden_text_scrambled(self):
        applicants = {"not_sysop": NOT_SYSOP, "line_ends_cr_lf_and_lf": NOT_SYSOP, "sysop": SYSOP}
        for name, emulator in runs(*applicants):
            with self.subTest(name, emulator=emulator):
                applicant = applicants[name]
                # DOS keeps file names in upper case.
                file_name = (applicant.stem + ".app").upper()
                result = self.session(name, emulator)
                self.assertEqual(result.code, 0)
                self.assertEqual(result.output, b"")
                self.assertEqual(result.files, {file_name: scrambled(applicant.text)})
                host, _, _ = RESULTS["host_" + HOST_OF.get(name, name)]
                self.assertEqual(result.files[file_name], host.get(applicant.stem + ".app"),
                                 "the host's file for the same keys and clock")
                self.assert_closing_screen(result, applicant.stem)

    # Ctrl-C as a byte of the key file and as a key with the program reading
    # the keyboard (the arrow before it dropped whole), and Ctrl-Break (int
    # 1Bh) in a field.
    def test_break_stops_with_255_and_leaves_no_file(self):
        shown = {"break_in_field": (57, b"Cou^C"), "break_at_keyboard": (13, b"Zor^C\xf9"),
                 "ctrl_break_in_field": (13, b"Zo^C\xf9")}
        for name, emulator in runs(*shown):
            with self.subTest(name, emulator=emulator):
                column, text = shown[name]
                result = self.session(name, emulator)
                self.assertEqual(result.code, 255)
                self.assertEqual(result.files, {})
                self.assertEqual(result.after.text(5, column, column + len(text) - 1), text)
                self.assertEqual((result.after.column, result.after.row), (1, 6))
                self.assert_machine_given_back(result)

    # A Ctrl-C right behind the stem's Enter in the key stream, as a pipe
    # brings it: on both machines the keys before it are taken first, so
    # the file is finished, the same file. The host reads its input in the
    # fades and stops with 255 over the logo; the DOS program reads no key
    # after the stem, so the Ctrl-C stays unread and the run ends with 0.
    def test_break_after_the_stem_comes_after_the_file(self):
        file_name = NOT_SYSOP.stem + ".app"
        host_files, _, host_code = RESULTS["host_break_after_stem"]
        self.assertEqual((host_code, host_files), (255, {file_name: scrambled(NOT_SYSOP.text)}))
        for name, emulator in runs("break_after_stem"):
            with self.subTest(name, emulator=emulator):
                result = self.session(name, emulator)
                self.assertEqual(result.code, 0)
                self.assertEqual(result.files, {file_name.upper(): host_files[file_name]})
                self.assert_closing_screen(result, NOT_SYSOP.stem)

    # A Ctrl-Break in the first fade-out stops the run at the next fade
    # step: "^C" where the cursor stood at start, on the screen as found,
    # within a tick or two of the break (10 ticks after the start), not a
    # whole fade later. The keys typed before it stay untaken.
    def test_ctrl_break_in_a_fade_stops_at_once(self):
        for name, emulator in runs("ctrl_break_in_fade"):
            with self.subTest(name, emulator=emulator):
                result = self.session(name, emulator)
                before = result.before
                self.assertEqual(result.code, 255)
                self.assertEqual(result.files, {})
                self.assertEqual(result.after.text(before.row, before.column, before.column + 1), b"^C")
                self.assertEqual((result.after.column, result.after.row), (1, before.row + 1))
                self.assertLessEqual(result.after.ticks - before.ticks, 13)
                self.assert_machine_given_back(result)

    # Standard input on a serial line with nothing on it: the run waits in
    # the handle field, neither ended nor typed into by the idle line, and a
    # Ctrl-Break there stops it. DOSBox's COM1 always says a byte is ready,
    # and its read then waits about half a second for one, so the break is
    # seen when that read gives up (9 ticks here; a DOS whose COM driver
    # tells its input status sees it at once).
    def test_an_idle_serial_line_waits_and_a_ctrl_break_stops_it(self):
        for name, emulator in runs("idle_serial_line"):
            with self.subTest(name, emulator=emulator):
                result = self.session(name, emulator)
                self.assertEqual(result.code, 255)
                self.assertEqual(result.files, {})
                self.assertEqual(result.after.text(5, 13, 15), b"^C\xf9")
                self.assertLessEqual(result.after.ticks - result.before.ticks, 120 + 13)
                self.assert_machine_given_back(result)

    def test_keys_that_end_early_end_the_run_as_a_hang_up(self):
        for name, emulator in runs("keys_end_early"):
            with self.subTest(name, emulator=emulator):
                result = self.session(name, emulator)
                self.assertEqual(result.code, 129)
                self.assertEqual(result.files, {})
                self.assertEqual(result.output, b"")
                self.assertEqual(result.after.text(6, 76, 77), b"1\xf9")
                self.assert_machine_given_back(result)

    # The code is DOS's own: DOSBox gives 2 for a directory under the name
    # (MS-DOS gives 5); a device name is refused by the program itself, as
    # access denied.
    def test_refused_creates_report_dos_code_and_keep_the_work_file(self):
        refusals = {"directory_under_name": (2, {"ZORRO.APP": None}), "stem_nul": (5, {})}
        for name, emulator in runs(*refusals):
            with self.subTest(name, emulator=emulator):
                code, left = refusals[name]
                result = self.session(name, emulator)
                self.assertEqual(result.code, code)
                self.assertEqual(result.output, b"Runtime error %03d at 0002:0030.\r\n" % code)
                expected = dict(left)
                expected["TEMP.$$$"] = NOT_SYSOP.text
                self.assertEqual(result.files, expected)
                self.assert_machine_given_back(result)

    # At the console the report stands alone at column 1 of the first blank
    # row, below the file-name box, which it leaves whole.
    def test_report_at_the_console_stands_on_a_free_row(self):
        for name, emulator in runs("report_at_console"):
            with self.subTest(name, emulator=emulator):
                result = self.session(name, emulator)
                self.assertEqual(result.code, 5)
                report = b"Runtime error 005 at 0002:0030."
                self.assertEqual(result.after.text(4, 1, 80), report.ljust(80))
                self.assertEqual(result.after.text(2, 61, 63), b"NUL")
                self.assertEqual(result.after.text(3, 1, 80), art_text("filename", 3))
                self.assertEqual((result.after.column, result.after.row), (1, 5))
                self.assert_machine_given_back(result)

    # A mode 3 screen of 50 lines is set to 25 again, and page 1 gives way
    # to page 0, where the program draws.
    def test_runs_started_on_other_screens_complete_on_80_by_25_page_0(self):
        screens = {"mode_7": ((7, 25, 0), 7), "mode_1": ((1, 25, 0), 3), "lines_50": ((3, 50, 0), 3),
                   "page_1": ((3, 25, 1), 3)}
        for name, emulator in runs(*screens):
            with self.subTest(name, emulator=emulator):
                found, kept = screens[name]
                result = self.session(name, emulator)
                self.assertEqual((result.before.mode, result.before.rows, result.before.page), found)
                self.assertEqual(result.code, 0)
                self.assertEqual((result.after.mode, result.after.rows, result.after.page), (kept, 25, 0))
                self.assertEqual(result.files, {"ZORRO.APP": scrambled(NOT_SYSOP.text)})
                self.assert_closing_screen(result, "Zorro")

    # With the BIOS wait failing, the pauses are timed on the timer: the ten
    # beeps still take their 2 s, and the fades their 0.9 s each.
    def test_a_failing_bios_wait_still_times_beeps_and_fades(self):
        for name, emulator in runs("failing_bios_wait"):
            with self.subTest(name, emulator=emulator):
                result = self.session(name, emulator)
                self.assertEqual(result.code, 0)
                self.assertEqual(result.files, {"ZORRO.APP": scrambled(NOT_SYSOP.text)})
                self.assertGreaterEqual(result.program_seconds(), FULL_RUN_SECONDS + BEEPS * 0.2 - 0.2)
                self.assert_closing_screen(result, "Zorro")

    # Machines the program cannot run on: it says why on standard output and
    # ends with its own code before it has changed the screen.
    def test_machines_it_cannot_run_on_are_refused_with_a_message(self):
        refusals = {"ega": (131, VGA_REFUSAL), "hercules": (131, VGA_REFUSAL),
                    "small_memory": (132, b"ZORVAPP needs more free memory.\r\n"),
                    "cpu_286": (130, b"ZORVAPP needs a 386 or later processor.\r\n")}
        for name, emulator in runs(*refusals):
            with self.subTest(name, emulator=emulator):
                code, message = refusals[name]
                result = self.session(name, emulator)
                self.assertEqual(result.code, code)
                self.assertEqual(result.output, message)
                self.assertEqual(result.files, {})
                if result.before is not None:  # SCRDUMP.COM needs a 386 too
                    self.assertEqual(result.after.screen, result.before.screen)
                    self.assertEqual(result.after.mode, result.before.mode)

    # A full disk stops the run with 101 at the first buffer written out:
    # the first 128 bytes of the text, within its first rule.
    def test_a_full_disk_stops_with_101(self):
        for name, emulator in runs("full_floppy"):
            with self.subTest(name, emulator=emulator):
                result = self.session(name, emulator)
                self.assertEqual(result.code, 101)
                self.assertEqual(result.output, b"Runtime error 101 at 0001:0040.\r\n")
                self.assertEqual(result.files, {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
