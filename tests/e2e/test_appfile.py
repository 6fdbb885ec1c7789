"""Whole interviews with the real program in a pseudo-terminal, the clock
fixed by faketime, and the application file they leave checked byte for byte
against the hand-written golden texts; and, as the applicant meets them, a
create refused and a disk that fills at the end of an interview.
"""
import os
import tempfile
import unittest

import small_disk
from applicants import NOT_SYSOP, SYSOP
from application_files import fixed_clock, read_bytes, scrambled
from harness import Zorvapp
from places import asked_places

INTERVIEW_TIMEOUT = 60


def interview(app, applicant, charset="utf-8"):
    """Types each answer where the cursor waits for it, in the terminal's
    charset (UTF-8, which the keyboard turns into code page 437, or code
    page 437 itself)."""
    for (column, row), answer in zip(asked_places(applicant), applicant.typed()):
        app.wait_for_cursor(column, row, timeout=INTERVIEW_TIMEOUT)
        app.send((answer + "\r").encode(charset))


class ApplicationFileFromInterview(unittest.TestCase):
    def run_interview(self, applicant, prepare=None, workdir=None, **options):
        """The exit code and what stays in the directory: name to bytes, None for a directory."""
        app = Zorvapp(env=dict(fixed_clock(applicant.clock), **options.pop("env", {})), workdir=workdir, **options)
        if prepare is not None:
            prepare(app.workdir)
        with app:
            interview(app, applicant)
            code = app.finish(timeout=INTERVIEW_TIMEOUT)
            left = {}
            for name in app.files():
                path = os.path.join(app.workdir, name)
                if name not in small_disk.FILLER_NAMES:
                    left[name] = None if os.path.isdir(path) else read_bytes(path)
            return app, code, left

    def test_interviews_leave_scrambled_golden_text(self):
        for applicant in (NOT_SYSOP, SYSOP):
            name = applicant.stem + ".app"
            with self.subTest(name):
                app, code, files = self.run_interview(applicant)
                self.assertEqual(code, 0, app.dump())
                self.assertEqual(files, {name: scrambled(applicant.text)})

    def test_directory_under_file_name_stops_with_report(self):
        # On every means of the fades: 24-bit and 256 colours, whose last
        # frame sets every colour again, and held back.
        for options in (dict(), dict(env={"COLORTERM": "truecolor"}), dict(term="xterm")):
            with self.subTest(**options):
                app, code, files = self.run_interview(
                    NOT_SYSOP, lambda directory: os.mkdir(os.path.join(directory, "Zorro.app")), **options)
                self.assertEqual(code, 21)
                self.assertIn(b"Runtime error 021 at 0002:0030.\r\n", bytes(app.raw))
                self.assertEqual(files, {"TEMP.$$$": NOT_SYSOP.text, "Zorro.app": None})
                # The report stands on the first blank row below the file-name
                # box (row 4), the box left whole, and the cursor is left below
                # it for the shell.
                self.assertEqual(app.text(1, 4, 31), "Runtime error 021 at 0002:0030.")
                self.assertEqual(app.text(80, 3, 1), "╝")
                self.assertEqual(app.cursor(), (1, 5))

    @unittest.skipUnless(small_disk.IS_ROOT, small_disk.NEEDS_ROOT)
    def test_disk_full_while_application_file_written_stops_with_report(self):
        # One 4 KB page free: the work file takes it, the application file's
        # first buffer finds no room, and no part of it is left.
        directory = tempfile.mkdtemp(prefix="zorvapp-e2e-full-")
        self.addCleanup(os.rmdir, directory)
        small_disk.mount_tmpfs(self, directory, "size=8k")
        small_disk.fill_leaving(directory, 1, 4096)
        app, code, files = self.run_interview(NOT_SYSOP, workdir=directory)
        self.assertEqual(code, 101)
        self.assertIn(b"Runtime error 101 at 0002:0060.\r\n", bytes(app.raw))
        self.assertEqual(files, {"TEMP.$$$": NOT_SYSOP.text})


if __name__ == "__main__":
    unittest.main()
