"""The staff's reader, build/zorvread: every byte value back through the
scramble, UTF-8 output of the golden texts, refusal of what is not an
application file or not a regular file, and damaged files shown as far as
they go with what is wrong said on standard error; the whole inbox at once,
as text under headings, as a summary and as JSON; a write error reported.
"""
import json
import os
import subprocess
import tempfile
import unittest

from application_files import golden, scrambled
from build_tree import build_path, project_version

READER = build_path("zorvread")
HEADER = b" \x92QVZ\x92 ZORViK APPLiCATiON FORM ["


class ReaderFixture:
    """A directory for one file and the reader run on it."""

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


class Reader(ReaderFixture, unittest.TestCase):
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
        for args in ([], ["--raw"], ["--bogus", "a.app"], ["a.app", "-b.app"], ["--raw", "--json", "a.app"],
                     ["--help", "a.app"], ["--raw", "--version"]):
            result = self.read(*args)
            self.assertEqual((result.returncode, result.stdout), (2, b""), args)
            self.assertEqual(result.stderr, b"usage: zorvread [--raw | --summary | --json] [--] FILE.app...\n", args)

    def test_help_and_version_on_standard_output(self):
        cases = [(["--help"], b"usage: zorvread [--raw | --summary | --json] [--] FILE.app...\n"),
                 (["--version"], b"zorvread (zorvapp) %s\n" % project_version().encode())]
        for args, begins in cases:
            result = self.read(*args)
            self.assertEqual((result.returncode, result.stderr), (0, b""), args)
            self.assertTrue(result.stdout.startswith(begins), (args, result.stdout))
        self.assertIn(b"--summary", self.read("--help").stdout)
        self.assertEqual(self.read("--version").stdout, cases[1][1])
        with open("/dev/full", "wb") as full:
            result = subprocess.run([READER, "--help"], stdout=full, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"cannot write the output", result.stderr)


class DamagedAndStrangeFiles(ReaderFixture, unittest.TestCase):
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
            "bare CR in an answer": (text.replace(b"Zorro\r\n", b"Zo\rrro\r\n"),
                                     b"line 3: holds a bare CR (byte 13) inside the line"),
            "bare LF in a reason": (text.replace(b"I never", b"I\nnever"),
                                    b"line 22: holds a bare LF (byte 10) inside the line"),
            "bare CR in the header": (text.replace(b"[1996", b"[\r1996"),
                                      b"line 1: holds a bare CR (byte 13) inside the line"),
            "cut between CR and LF": (text[:-1], b"line 26: has no line end (CR LF)"),
            "stamp without its at": (text.replace(b" at 09:05]", b" 09:05]"),
                                     b"line 1: the header's date and time are broken"),
            "stamp empty": (text.replace(b"[1996-03-07 at 09:05]", b"[]"),
                            b"line 1: the header's date and time are broken"),
            "stamp of its at alone": (text.replace(b"[1996-03-07 at 09:05]", b"[ at ]"),
                                      b"line 1: the header's date and time are broken"),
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


class Inbox(unittest.TestCase):
    """The staff's inbox: several files in one call."""

    NOT_SYSOP = golden("applicant_not_sysop.txt")
    SYSOP = golden("applicant_sysop.txt")

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        for name, text in (("Zorro.app", self.NOT_SYSOP), ("N\u00f6rd.app", self.SYSOP),
                           ("Cut.app", self.NOT_SYSOP[:200]), ("Plain.app", self.NOT_SYSOP)):
            with open(os.path.join(self.directory.name, name), "wb") as f:
                f.write(text if name == "Plain.app" else scrambled(text))

    def read(self, *args, stdout=subprocess.PIPE):
        return subprocess.run([READER, *args], stdout=stdout, stderr=subprocess.PIPE, cwd=self.directory.name)

    def test_each_file_under_its_heading(self):
        result = self.read("Zorro.app", "NONE.app", "Plain.app", "N\u00f6rd.app")
        self.assertEqual(result.stdout, b"==> Zorro.app <==\r\n" + self.NOT_SYSOP.decode("cp437").encode()
                         + "\r\n==> N\u00f6rd.app <==\r\n".encode() + self.SYSOP.decode("cp437").encode())
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"cannot read NONE.app", result.stderr)
        self.assertIn(b"Plain.app is not an application file", result.stderr)
        self.assertTrue(result.stderr.endswith(b"zorvread: not read whole: NONE.app Plain.app\n"), result.stderr)
        whole = self.read("--raw", "Zorro.app", "N\u00f6rd.app")
        self.assertEqual((whole.returncode, whole.stderr), (0, b""))
        self.assertEqual(whole.stdout, b"==> Zorro.app <==\r\n" + self.NOT_SYSOP
                         + "\r\n==> N\u00f6rd.app <==\r\n".encode() + self.SYSOP)

    def test_summary_one_line_a_file(self):
        # A damaged file gives what it holds; one that is no application
        # gives no line. The columns: name, stamp, handle, position, real
        # name, sysop.
        result = self.read("--summary", "Zorro.app", "N\u00f6rd.app", "Cut.app", "Plain.app")
        self.assertEqual(result.stdout.decode(), "Zorro.app\t1996-03-07 09:05\tZorro\tCourier\tKalle Anka\tno\n"
                         "N\u00f6rd.app\t2001-11-09 00:00\tN\u00f6rd\tSysop\tSven Svensson\tyes\n"
                         "Cut.app\t1996-03-07 09:05\tZorro\tCourier\t\t\n")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"Cut.app is damaged: line 5: has no line end", result.stderr)
        self.assertTrue(result.stderr.endswith(b"not read whole: Cut.app Plain.app\n"), result.stderr)

    def test_json_one_object_a_file(self):
        result = self.read("--json", "N\u00f6rd.app", "Zorro.app", "Cut.app", "NONE.app")
        self.assertEqual(result.returncode, 1)
        objects = [json.loads(line) for line in result.stdout.decode().split("\n")[:-1]]
        sysop = {
            "File": "N\u00f6rd.app", "Date": "2001-11-09", "Time": "00:00", "Handle": "N\u00f6rd",
            "ApplyAs": "Sysop", "RealName": "Sven Svensson", "Age": "24", "Affiliations": "\u00c6QVZ\u00c6 friend",
            "Voice": "46-40-1234", "Email": "sven@example.org", "YearsBbsing": "10", "ComputerType": "Amiga",
            "ModemSpeed": "14400", "Sysop": "Y", "BoardName": "Night Owl", "BoardAff": "\u00c6QVZ\u00c6",
            "BoardPhone": "46-40-9999", "Board1": "Night Owl", "Number1": "46-40-9999",
            "Board2": "\u2591\u2592\u2593 Dungeon", "Number2": "1-555-0199",
            "Reasons": ["Row one.", "Row two, \u00df and \u00a0.", "Row three.", "Row four.", "Row five.", "x" * 76],
            "Problem": None}
        self.assertEqual(objects[0], sysop)
        not_sysop = objects[1]
        self.assertEqual((not_sysop["Handle"], not_sysop["Sysop"], not_sysop["Number2"], not_sysop["Problem"]),
                         ("Zorro", "N", "46-31-777", None))
        self.assertEqual([not_sysop[k] for k in ("BoardName", "BoardAff", "BoardPhone")], [None] * 3)
        self.assertEqual(not_sysop["Reasons"], ["I draw ANSI \u2500\u2500 and code.", "I never leech.",
                                                "Sysops trust me."])
        cut = objects[2]
        self.assertEqual((cut["ApplyAs"], cut["RealName"], cut["Age"], cut["Reasons"]), ("Courier", "", None, []))
        self.assertEqual(cut["Problem"], "line 5: has no line end (CR LF)")
        self.assertEqual(objects[3]["File"], "NONE.app")
        self.assertEqual(objects[3]["Problem"], "cannot read it: No such file or directory")
        self.assertEqual(len(objects), 4)

    def test_hostile_names_stay_one_record(self):
        # Bytes that are no UTF-8, a tab, a line end, a backslash: in --json
        # each file is one line of valid UTF-8 JSON, the bytes that are no
        # UTF-8 as U+FFFD; in --summary one line of six columns, each such
        # byte shown escaped.
        names = [(b"\xff\xfe.app", "\ufffd\ufffd.app", b"\\xFF\\xFE.app"),
                 (b"Tab\there.app", "Tab\there.app", b"Tab\\there.app"),
                 (b"Line\nend.app", "Line\nend.app", b"Line\\nend.app"),
                 (b"CR\rhere.app", "CR\rhere.app", b"CR\\rhere.app"),
                 (b"Back\\slash.app", "Back\\slash.app", b"Back\\\\slash.app"),
                 ("Bell\a\u00f6.app".encode(), "Bell\a\u00f6.app", "Bell\\x07\u00f6.app".encode())]
        paths = []
        for name, _, _ in names:
            with open(os.path.join(os.fsencode(self.directory.name), name), "wb") as f:
                f.write(scrambled(self.NOT_SYSOP))
            paths.append(name)
        as_json = self.read("--json", *paths)
        self.assertEqual(as_json.returncode, 0, as_json.stderr)
        lines = as_json.stdout.split(b"\n")
        self.assertEqual(lines[-1], b"")
        self.assertEqual([json.loads(line.decode("utf-8"))["File"] for line in lines[:-1]],
                         [shown for _, shown, _ in names])
        summary = self.read("--summary", *paths)
        self.assertEqual(summary.returncode, 0, summary.stderr)
        rows = summary.stdout.split(b"\n")
        self.assertEqual(rows[-1], b"")
        self.assertEqual([row.split(b"\t") for row in rows[:-1]],
                         [[escaped, b"1996-03-07 09:05", b"Zorro", b"Courier", b"Kalle Anka", b"no"]
                          for _, _, escaped in names])

    def test_write_error_on_standard_output(self):
        for args in ([], ["--raw"], ["--summary"], ["--json"]):
            with open("/dev/full", "wb") as full:
                result = self.read(*args, "Zorro.app", stdout=full)
            self.assertEqual(result.returncode, 1, args)
            self.assertIn(b"zorvread: cannot write the output: No space left on device", result.stderr, args)


if __name__ == "__main__":
    unittest.main()
