"""Whole interviews with the real program in a pseudo-terminal, the clock
fixed by faketime, and the application file they leave checked byte for byte
against the hand-written golden texts; and, as the applicant meets them, a
create refused and a disk that fills at the end of an interview.
"""
import os
import tempfile
import unittest

import small_disk
from harness import Zorvapp
from application_files import fixed_clock, golden, read_bytes, scrambled
from places import FIELD_PLACES, FILE_NAME_PLACE, NOT_SYSOP_PLACES, REASON_PLACES

INTERVIEW_TIMEOUT = 60


# The fields in asking order: where the cursor waits, and what is typed (as
# UTF-8, which the keyboard turns into code page 437).
NOT_SYSOP = list(zip(NOT_SYSOP_PLACES + REASON_PLACES[:4] + [FILE_NAME_PLACE], [
    "Zorro", "Courier", "Kalle Anka", "17", "None yet", "46-8-123456", "kalle@example.se", "4",
    "486DX2", "28800", "N",
    "The ängen BBS", "+46-8-555", "Blue Moon", "46-31-777",
    "I draw ANSI ── and code.", "I never leech.", "Sysops trust me.", "",
    "Zorro"]))

SYSOP = list(zip(FIELD_PLACES + REASON_PLACES + [FILE_NAME_PLACE], [
    "Nörd", "Sysop", "Sven Svensson", "24", "ÆQVZÆ friend", "46-40-1234", "sven@example.org", "10",
    "Amiga", "14400", "y",
    "Night Owl", "ÆQVZÆ", "46-40-9999",
    "Night Owl", "46-40-9999", "░▒▓ Dungeon", "1-555-0199",
    "Row one.", "Row two, ß and \u00a0.", "Row three.", "Row four.", "Row five.", "x" * 76,
    "NIGHTowl"]))


def interview(app, fields):
    for (column, row), answer in fields:
        app.wait_for_cursor(column, row, timeout=INTERVIEW_TIMEOUT)
        app.send(answer + "\r")


class ApplicationFileFromInterview(unittest.TestCase):
    def run_interview(self, fields, moment, prepare=None, workdir=None):
        """The exit code and what stays in the directory: name to bytes, None for a directory."""
        app = Zorvapp(env=fixed_clock(moment), workdir=workdir)
        if prepare is not None:
            prepare(app.workdir)
        with app:
            interview(app, fields)
            code = app.wait_exit(timeout=INTERVIEW_TIMEOUT)
            left = {}
            for name in app.files():
                path = os.path.join(app.workdir, name)
                if name not in small_disk.FILLER_NAMES:
                    left[name] = None if os.path.isdir(path) else read_bytes(path)
            return app, code, left

    def test_interviews_leave_scrambled_golden_text(self):
        cases = [
            (NOT_SYSOP, "1996-03-07 09:05:00", "Zorro.app", "applicant_not_sysop.txt"),
            (SYSOP, "2001-11-09 00:00:00", "NIGHTowl.app", "applicant_sysop.txt"),
        ]
        for fields, moment, name, text in cases:
            with self.subTest(name):
                app, code, files = self.run_interview(fields, moment)
                self.assertEqual(code, 0, app.dump())
                self.assertEqual(files, {name: scrambled(golden(text))})

    def test_directory_under_file_name_stops_with_report(self):
        app, code, files = self.run_interview(NOT_SYSOP, "1996-03-07 09:05:00",
                                              lambda directory: os.mkdir(os.path.join(directory, "Zorro.app")))
        self.assertEqual(code, 21)
        self.assertIn(b"Runtime error 021 at 0002:0030.\r\n", bytes(app.raw))
        self.assertEqual(files, {"TEMP.$$$": golden("applicant_not_sysop.txt"), "Zorro.app": None})
        # The report starts where the stem ended (column 66 of row 2), wraps
        # after column 80, and the cursor is left below it for the shell.
        self.assertEqual(app.text(66, 2, 15), "Runtime error 0")
        self.assertEqual(app.text(1, 3, 16), "21 at 0002:0030.")
        self.assertEqual(app.cursor(), (1, 4))

    @unittest.skipUnless(small_disk.IS_ROOT, small_disk.NEEDS_ROOT)
    def test_disk_full_while_application_file_written_stops_with_report(self):
        # One 4 KB page free: the work file takes it, the application file's
        # first buffer finds no room.
        directory = tempfile.mkdtemp(prefix="zorvapp-e2e-full-")
        self.addCleanup(os.rmdir, directory)
        small_disk.mount_tmpfs(self, directory, "size=8k")
        small_disk.fill_leaving(directory, 1, 4096)
        app, code, files = self.run_interview(NOT_SYSOP, "1996-03-07 09:05:00", workdir=directory)
        self.assertEqual(code, 101)
        self.assertIn(b"Runtime error 101 at 0002:0060.\r\n", bytes(app.raw))
        self.assertEqual(files, {"TEMP.$$$": golden("applicant_not_sysop.txt"), "Zorro.app": b""})


if __name__ == "__main__":
    unittest.main()
