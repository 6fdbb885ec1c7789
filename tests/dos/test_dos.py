"""ZORVAPP.COM on DOS, in DOSBox: one headless DOSBox session per case
(dosbox.py), the program fed a key file on standard input or, for the
console, keys put in the keyboard buffer; what it leaves checked against the
golden texts and the host program's files, and the display read back cell
by cell. The sessions of all cases run at the start, a few at a time; each
test then checks what its own session left.
"""
import concurrent.futures
import os
import shutil
import unittest

from applicants import NOT_SYSOP, SYSOP
from application_files import scrambled
from build_tree import build_path
from closing_notice import notice_cells
from dosbox import Session, host_run, keys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
ART = os.path.join(SOURCE, "images", "art")
BUILD = build_path()
PARALLEL_SESSIONS = 3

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
# The opening fades take 1.8 s: a Ctrl-Break after 10 ticks (0.55 s) comes
# in the first fade-out, one after 120 ticks (6.6 s) in the handle field,
# even on a host so busy that each fade step takes two frames.
CASES = {
    "not_sysop": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock),
    "sysop": Session(BUILD, keys(SYSOP_KEYS), SYSOP.clock),
    "line_ends_cr_lf_and_lf": Session(BUILD, keys(NOT_SYSOP_KEYS[:10]).replace(b"\r", b"\r\n")
                               + keys(NOT_SYSOP_KEYS[10:]).replace(b"\r", b"\n"), NOT_SYSOP.clock),
    "break_in_field": Session(BUILD, b"Zorro\rCou\x03ri"),
    "break_at_keyboard": Session(BUILD, typed=TYPED_THEN_CONTROL_C),
    "ctrl_break_in_field": Session(BUILD, typed=TYPED_ZO, break_ticks=120),
    "ctrl_break_in_fade": Session(BUILD, typed=TYPED_ZO, break_ticks=10),
    "keys_end_early": Session(BUILD, keys(NOT_SYSOP_KEYS[:3]) + b"1"),
    "directory_under_name": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock,
                                    prepare=refused_by_directory),
    "stem_nul": Session(BUILD, keys(NOT_SYSOP_KEYS[:-1] + ["NUL"]), NOT_SYSOP.clock),
    "mode_7": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, mode=7),
    "mode_1": Session(BUILD, keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock, mode=1),
}
HOST_RUNS = {
    "not_sysop": (keys(NOT_SYSOP_KEYS), NOT_SYSOP.clock),
    "sysop": (keys(SYSOP_KEYS), SYSOP.clock),
}
# A key file with CR LF line ends, then LF alone, is the same interview.
HOST_OF = {"line_ends_cr_lf_and_lf": "not_sysop"}
RESULTS = {}


def setUpModule():
    for tool in ("dosbox", "faketime"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest("%s is not installed (tools/install-test-deps)" % tool)
    with concurrent.futures.ThreadPoolExecutor(PARALLEL_SESSIONS) as pool:
        sessions = {name: pool.submit(session.run) for name, session in CASES.items()}
        hosts = {name: pool.submit(host_run, BUILD, *arguments) for name, arguments in HOST_RUNS.items()}
        for name, future in sessions.items():
            RESULTS[name] = future.result()
        for name, future in hosts.items():
            RESULTS["host_" + name] = future.result()[0]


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


class DosProgram(unittest.TestCase):
    def session(self, name):
        result = RESULTS[name]
        self.assertIsNotNone(result.code, "no exit code; DOSBox said:\n" + result.log)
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
        for name, applicant in (("not_sysop", NOT_SYSOP), ("line_ends_cr_lf_and_lf", NOT_SYSOP),
                                ("sysop", SYSOP)):
            with self.subTest(name):
                # DOS keeps file names in upper case.
                file_name = (applicant.stem + ".app").upper()
                result = self.session(name)
                self.assertEqual(result.code, 0)
                self.assertEqual(result.output, b"")
                self.assertEqual(result.files, {file_name: scrambled(applicant.text)})
                host = RESULTS["host_" + HOST_OF.get(name, name)]
                self.assertEqual(result.files[file_name], host.get(applicant.stem + ".app"),
                                 "the host's file for the same keys and clock")
                self.assert_closing_screen(result, applicant.stem)

    # Ctrl-C as a byte of the key file and as a key with the program reading
    # the keyboard (the arrow before it dropped whole), and Ctrl-Break (int
    # 1Bh) in a field and during a fade, where it waits for the first key
    # read, so that no key typed before it is taken.
    def test_break_stops_with_255_and_leaves_no_file(self):
        for name, column, shown in (("break_in_field", 57, b"Cou^C"),
                                    ("break_at_keyboard", 13, b"Zor^C\xf9"),
                                    ("ctrl_break_in_field", 13, b"Zo^C\xf9"),
                                    ("ctrl_break_in_fade", 13, b"^C\xf9")):
            with self.subTest(name):
                result = self.session(name)
                self.assertEqual(result.code, 255)
                self.assertEqual(result.files, {})
                self.assertEqual(result.after.text(5, column, column + len(shown) - 1), shown)
                self.assertEqual((result.after.column, result.after.row), (1, 6))
                self.assert_machine_given_back(result)

    def test_keys_that_end_early_end_the_run_as_a_hang_up(self):
        result = self.session("keys_end_early")
        self.assertEqual(result.code, 129)
        self.assertEqual(result.files, {})
        self.assertEqual(result.output, b"")
        self.assertEqual(result.after.text(6, 76, 77), b"1\xf9")
        self.assert_machine_given_back(result)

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
                expected["TEMP.$$$"] = NOT_SYSOP.text
                self.assertEqual(result.files, expected)
                self.assert_machine_given_back(result)

    def test_runs_started_in_modes_7_and_1_complete_in_80_columns(self):
        for name, found, kept in (("mode_7", 7, 7), ("mode_1", 1, 3)):
            with self.subTest(name):
                result = self.session(name)
                self.assertEqual(result.before.mode, found)
                self.assertEqual(result.code, 0)
                self.assertEqual(result.after.mode, kept)
                self.assertEqual(result.files, {"ZORRO.APP": scrambled(NOT_SYSOP.text)})
                self.assert_closing_screen(result, "Zorro")


if __name__ == "__main__":
    unittest.main(verbosity=2)
