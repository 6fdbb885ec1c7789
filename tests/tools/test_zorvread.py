"""The staff's reader, build/zorvread: every byte value back through the
scramble, UTF-8 output of the golden texts, refusal of what is not an
application file or not a regular file, and damaged files shown as far as
they go with what is wrong said on standard error.
"""
import os
import subprocess
import tempfile
import unittest

from application_files import golden, scrambled
from build_tree import build_path

READER = build_path("zorvread")
HEADER = b" \x92QVZ\x92 ZORViK APPLiCATiON FORM ["


class Reader(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def file_holding(self, data):
        path = os.path.join(self.directory.name, "TEST.app")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, *args):
        return subprocess.run([READER, *args], capture_output=True)

    # Bytes after the header that no application holds: shown all the
    # same, and the file called damaged.
    def test_raw_gives_back_every_byte_value(self):
        text = HEADER + bytes(range(256)) + bytes(range(255, -1, -1))
        result = self.read("--raw", self.file_holding(scrambled(text)))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"is damaged", result.stderr)
        self.assertEqual(result.stdout, text)

    def test_golden_texts_in_utf8_with_line_ends_kept(self):
        for name in ("applicant_not_sysop.txt", "applicant_sysop.txt"):
            text = golden(name)
            result = self.read(self.file_holding(scrambled(text)))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout, text.decode("cp437").encode("utf-8"), name)
            self.assertTrue(result.stdout.endswith(b"\r\n"))

    def test_utf8_glyphs_of_codes(self):
        cases = [
            (0x92, "Æ"), (0xC4, "─"), (0x84, "ä"), (0x99, "Ö"), (0xFF, "\u00a0"),
            (0xF9, "∙"), (0x7F, "⌂"), (0x01, "☺"), (0x1A, "→"), (0x0D, "\r"), (0x0A, "\n"),
        ]
        for code, glyph in cases:
            result = self.read(self.file_holding(scrambled(HEADER + bytes([code]))))
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(result.stdout, (HEADER.decode("cp437") + glyph).encode("utf-8"), hex(code))

    def test_refuses_what_is_not_an_application_file(self):
        text = golden("applicant_not_sysop.txt")
        cases = {
            "plain text": text,
            "empty": b"",
            "header cut short": scrambled(HEADER[:-1]),
            "other constant": scrambled(text, 0x5A),
            "header not first": scrambled(b"\r\n" + text),
        }
        for label, data in cases.items():
            result = self.read(self.file_holding(data))
            self.assertEqual(result.returncode, 1, label)
            self.assertEqual(result.stdout, b"", label)
            self.assertIn(b"is not an application file", result.stderr, label)

    def test_missing_file_and_bad_arguments(self):
        missing = self.read(os.path.join(self.directory.name, "NONE.app"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn(b"cannot read", missing.stderr)
        for args in ([], ["--raw"], ["a.app", "b.app"], ["--bogus", "a.app"]):
            result = self.read(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(b"usage: zorvread", result.stderr, args)


class DamagedAndStrangeFiles(Reader):
    """What a board, a modem or a careless hand makes of a file."""

    def test_only_regular_files(self):
        fifo = os.path.join(self.directory.name, "FIFO.app")
        os.mkfifo(fifo)
        for path, why in ((self.directory.name, b"it is a directory"), ("/dev/zero", b"not a regular file"),
                          (fifo, b"not a regular file")):
            result = subprocess.run([READER, path], capture_output=True, timeout=10)
            self.assertEqual(result.returncode, 1, path)
            self.assertEqual(result.stdout, b"", path)
            self.assertIn(why, result.stderr, path)

    def test_huge_file_shows_only_what_an_application_can_hold(self):
        text = golden("applicant_sysop.txt")
        path = self.file_holding(scrambled(text))
        with open(path, "r+b") as f:
            f.truncate(100 * 1024 * 1024)
        result = self.read("--raw", path)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"longer than any application can be (1421 bytes at most)", result.stderr)
        self.assertEqual(result.stdout[:len(text)], text)
        self.assertEqual(len(result.stdout), 1421)

    def test_damage_is_named(self):
        text = golden("applicant_not_sysop.txt")
        lines = text.split(b"\r\n")
        cases = {
            "cut to 200 bytes": (text[:200], b"line 5: has no line end (CR LF)"),
            "last line end missing": (text[:-2], b"cut short after line 25: a reason line is missing"),
            "label missing": (text.replace(b"   E-MAiL : ", b"   E-MAIL : "),
                              b'line 9: the label "       E-MAiL : " is missing'),
            "a line more": (text + b"x\r\n", b"3 bytes more after the last reason line"),
            "rule missing": (b"\r\n".join(lines[:1] + lines[2:]), b"line 2: the rule is missing"),
        }
        for label, (damaged, problem) in cases.items():
            result = self.read("--raw", self.file_holding(scrambled(damaged)))
            self.assertEqual(result.returncode, 1, label)
            self.assertIn(b"is damaged: " + problem, result.stderr, label)
            self.assertEqual(result.stdout, damaged, label)

    def test_a_name_beginning_with_a_dash_after_two_dashes(self):
        text = golden("applicant_sysop.txt")
        path = os.path.join(self.directory.name, "-n.app")
        with open(path, "wb") as f:
            f.write(scrambled(text))
        result = subprocess.run([READER, "--raw", "--", "-n.app"], capture_output=True, cwd=self.directory.name)
        self.assertEqual((result.returncode, result.stdout), (0, text), result.stderr)
        self.assertEqual(subprocess.run([READER, "-n.app"], capture_output=True,
                                        cwd=self.directory.name).returncode, 2)


if __name__ == "__main__":
    unittest.main()
