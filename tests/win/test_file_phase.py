"""The Windows door's file services under wine: the file phase alone in
build/win/file_phase_driver.exe (the core's MakeApplicationFile over
platform/win/files.cpp, on the scripted machine), in a directory of the
test's own, with something planted under TEMP.$$$ or the application
file's name, or TEMP.$$$ held open by another program
(build/win/hold_file.exe, standing for another run), beside other runs,
or on a disk that fills (a small tmpfs, mounted as root). Each case checks the report on
standard output, the exit code and every file left, byte for byte.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

import small_disk
import wine
from application_files import GOLDEN, golden, read_bytes, scrambled

DIRECTORY = "a directory"
# Links to a file outside the directory, which must stay as it was.
LINK = "a symbolic link"
HARD_LINK = "a hard link"
PRECIOUS = b"precious, elsewhere"
EARLIER = b"an earlier applicant's whole file, longer than the new one " * 40
LEFT_BEHIND = b"another run's plain text, left behind"
# TEMP.$$$ held until the run has ended, however long it takes to start.
THROUGHOUT = "throughout the run"


def setUpModule():
    wine.keep_server()


def text():
    return golden("applicant_not_sysop.txt")


def report(code, location):
    return b"Runtime error %03d at %s.\r\n" % (code, location)


class FilePhase(unittest.TestCase):
    def setUp(self):
        self.driver = wine.program("file_phase_driver.exe")
        self.holder = wine.program("hold_file.exe")

    def plant(self, directory, name, content, read_only=False):
        path = os.path.join(directory, name)
        if content == DIRECTORY:
            os.mkdir(path)
            return
        if content in (LINK, HARD_LINK):
            (os.symlink if content == LINK else os.link)(self.elsewhere, path)
            return
        with open(path, "wb") as f:
            f.write(content)
        if read_only:
            os.chmod(path, 0o444)

    def hold(self, directory, milliseconds):
        """TEMP.$$$ held open, shared with no one, for the milliseconds, or
        THROUGHOUT: until the holder's input is closed."""
        args = [] if milliseconds == THROUGHOUT else [str(milliseconds)]
        holder = wine.start(self.holder, ["TEMP.$$$"] + args, cwd=directory, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE)
        self.addCleanup(lambda: holder.poll() is None and holder.kill())
        self.assertEqual(holder.stdout.readline(), b"held\r\n")  # in text mode, as Windows writes it
        return holder

    def run_driver(self, directory, stem):
        return wine.run(self.driver, ["not-sysop", stem], cwd=directory, capture_output=True,
                        env={"ZORVAPP_GOLDEN": GOLDEN, "LC_ALL": "C.UTF-8"})

    def left(self, directory):
        found = {}
        for name in os.listdir(directory):
            path = os.path.join(directory, name)
            found[name] = LINK if os.path.islink(path) else DIRECTORY if os.path.isdir(path) else read_bytes(path)
        return found

    def assertPrivate(self, path):
        """The plain text a stop leaves is no other user's to read: wine
        makes the owner-only access list a mode without bits for others."""
        self.assertEqual(os.stat(path).st_mode & 0o007, 0, oct(os.stat(path).st_mode))

    def test_each_case(self):
        whole = scrambled(text())
        # label, planted (name, content, read-only), TEMP.$$$ held (ms or THROUGHOUT),
        # stem, the report and exit code, the files left.
        cases = [
            ("the golden applicant", [], None, "Zorro", b"", 0, {"Zorro.app": whole}),
            ("a stem with å ä ö Å Ä Ö, under its Unicode name", [], None, "åäöÅÄÖ", b"", 0,
             {"åäöÅÄÖ.app": whole}),
            ("an earlier STEM.app, replaced whole", [("Zorro.app", EARLIER, False)], None, "Zorro", b"", 0,
             {"Zorro.app": whole}),
            ("a TEMP.$$$ no run holds, replaced", [("TEMP.$$$", LEFT_BEHIND, False)], None, "Zorro", b"", 0,
             {"Zorro.app": whole}),
            ("a TEMP.$$$ held for a moment, waited for", [("TEMP.$$$", LEFT_BEHIND, False)], 1500, "Zorro", b"", 0,
             {"Zorro.app": whole}),
            ("a TEMP.$$$ held past the wait", [("TEMP.$$$", LEFT_BEHIND, False)], THROUGHOUT, "Zorro",
             report(32, b"0002:0010"), 32, {"TEMP.$$$": LEFT_BEHIND}),
            ("a read-only STEM.app", [("Zorro.app", EARLIER, True)], None, "Zorro", report(5, b"0002:0030"), 5,
             {"TEMP.$$$": text(), "Zorro.app": EARLIER}),
            ("a read-only TEMP.$$$ left behind, which no run may delete", [("TEMP.$$$", LEFT_BEHIND, True)], None,
             "Zorro", report(5, b"0002:0010"), 5, {"TEMP.$$$": LEFT_BEHIND}),
            ("a directory under STEM.app", [("Zorro.app", DIRECTORY, False)], None, "Zorro",
             report(21, b"0002:0030"), 21, {"TEMP.$$$": text(), "Zorro.app": DIRECTORY}),
            ("a directory under TEMP.$$$", [("TEMP.$$$", DIRECTORY, False)], None, "Zorro",
             report(21, b"0002:0010"), 21, {"TEMP.$$$": DIRECTORY}),
            ("a symbolic link under TEMP.$$$", [("TEMP.$$$", LINK, False)], None, "Zorro", report(40, b"0002:0010"),
             40, {"TEMP.$$$": LINK}),
            ("a symbolic link under STEM.app", [("Zorro.app", LINK, False)], None, "Zorro",
             report(40, b"0002:0030"), 40, {"TEMP.$$$": text(), "Zorro.app": LINK}),
            ("a hard link under STEM.app", [("Zorro.app", HARD_LINK, False)], None, "Zorro",
             report(31, b"0002:0030"), 31, {"TEMP.$$$": text(), "Zorro.app": PRECIOUS}),
            ("the device NUL", [], None, "NUL", report(22, b"0002:0030"), 22, {"TEMP.$$$": text()}),
            ("the device com1, any case", [], None, "com1", report(22, b"0002:0030"), 22, {"TEMP.$$$": text()}),
        ]
        for label, planted, held, stem, expected_report, expected_code, expected_left in cases:
            with self.subTest(label):
                directory = tempfile.mkdtemp(prefix="zorvapp-win-files-")
                self.addCleanup(shutil.rmtree, directory, True)
                elsewhere = tempfile.mkdtemp(prefix="zorvapp-win-elsewhere-")
                self.addCleanup(shutil.rmtree, elsewhere, True)
                self.elsewhere = os.path.join(elsewhere, "precious")
                with open(self.elsewhere, "wb") as f:
                    f.write(PRECIOUS)
                for name, content, read_only in planted:
                    self.plant(directory, name, content, read_only)
                holder = self.hold(directory, held) if held else None
                result = self.run_driver(directory, stem)
                if holder:
                    holder.stdin.close()
                    self.assertEqual(holder.wait(timeout=20), 0)
                self.assertEqual((result.stdout, result.returncode), (expected_report, expected_code), result.stderr)
                self.assertEqual(self.left(directory), expected_left)
                self.assertEqual(read_bytes(self.elsewhere), PRECIOUS)
                if "TEMP.$$$" in expected_left and "TEMP.$$$" not in [name for name, _, _ in planted]:
                    self.assertPrivate(os.path.join(directory, "TEMP.$$$"))

    def test_runs_side_by_side(self):
        # Eight runs at once in one directory, two on each stem: they take
        # turns through TEMP.$$$, each ends with 0, and each name holds one
        # whole file.
        directory = tempfile.mkdtemp(prefix="zorvapp-win-lines-")
        self.addCleanup(shutil.rmtree, directory, True)
        stems = ["One", "Two", "Three", "Four"] * 2
        runs = [wine.start(self.driver, ["not-sysop", stem], cwd=directory, stdout=subprocess.PIPE,
                           env={"ZORVAPP_GOLDEN": GOLDEN}) for stem in stems]
        for run in runs:
            output, _ = run.communicate(timeout=60)
            self.assertEqual((output, run.returncode), (b"", 0))
        self.assertEqual(self.left(directory), {stem + ".app": scrambled(text()) for stem in stems})

    @unittest.skipUnless(small_disk.IS_ROOT, small_disk.NEEDS_ROOT)
    def test_disk_that_fills(self):
        # One 4 KB page left: the work file takes it, the application
        # file's first buffer finds no room (Win32's full disk, the core's
        # 101), and the unfinished STEM.app.PID is removed at exit.
        directory = tempfile.mkdtemp(prefix="zorvapp-win-full-")
        self.addCleanup(shutil.rmtree, directory, True)
        small_disk.mount_tmpfs(self, directory, "size=8k")
        small_disk.fill_leaving(directory, 1, 4096)
        result = self.run_driver(directory, "Zorro")
        self.assertEqual((result.stdout, result.returncode), (report(101, b"0002:0060"), 101), result.stderr)
        self.assertEqual(small_disk.names(directory), {"TEMP.$$$"})
        self.assertEqual(read_bytes(os.path.join(directory, "TEMP.$$$")), text())
        self.assertPrivate(os.path.join(directory, "TEMP.$$$"))


if __name__ == "__main__":
    unittest.main()
