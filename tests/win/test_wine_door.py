"""zorvapp.exe as a Windows board's door, under wine: called over TCP
through the tests' board (board_call.py) from a code page 437 BBS client,
on the inherited socket and on the standard handles. A whole interview
leaves the host's application file for the same answers (the stamp aside:
wine's clock cannot be fixed, so the stamp must be the run's minute) and
shows the form and the closing screen as compiled; a break (Ctrl-C or
telnet's IP) and a hang-up end the run with no file, as the sysop's log
line says; a drop file that cannot be used is refused before the run,
with its own exit code.
"""
import os
import re
import subprocess
import tempfile
import time
import unittest

import wine
from applicants import NOT_SYSOP, SYSOP
from application_files import read_bytes, scrambled
from board_call import BoardCaller, windows_path
from places import FIELD_PLACES
from pty_terminal import PC_16
from test_appfile import interview
from test_drop_file import drop_file
from test_screens import compiled_screen, logo_with_notice, pc_colour

RUN_TIMEOUT = 90
STAMP = re.compile(rb"\[\d{4}-\d\d-\d\d at \d\d:\d\d\]")
HANDLE = FIELD_PLACES[0]
STREAMS = [("the inherited socket", False), ("the standard handles", True)]


def setUpModule():
    wine.keep_server()


def stamp(moment):
    return time.strftime("[%Y-%m-%d at %H:%M]", time.localtime(moment)).encode()


class BoardSteps:

    def call(self, **options):
        app = BoardCaller(**options).start()
        self.addCleanup(app.stop)
        return app

    def assert_shown(self, app, screen, what):
        """The caller's screen, glyphs and colours, as expected (spaces by
        their glyph alone)."""
        def shown():
            return [[(cell.char, None if cell.char == " " else pc_colour(cell.fg_rgb, PC_16))
                     for cell in (app.cell(column, row) for column in range(1, 81))] for row in range(1, 26)]
        app.wait_for(lambda: shown() == screen, RUN_TIMEOUT, what)


class Interview(BoardSteps, unittest.TestCase):

    def test_whole_interview_leaves_the_hosts_file(self):
        for stream, standard in STREAMS:
            for applicant in (NOT_SYSOP, SYSOP):
                with self.subTest(stream=stream, applicant=applicant.stem):
                    began = time.time()
                    app = self.call(standard=standard)
                    app.wait_for_field(HANDLE, RUN_TIMEOUT)
                    self.assert_shown(app, compiled_screen("form"), "the form")
                    interview(app, applicant, "cp437")
                    self.assert_shown(app, logo_with_notice(applicant.stem.upper() + ".APP"), "the logo")
                    self.assertEqual(app.finish(RUN_TIMEOUT), 0, app.dump())
                    ended = time.time()
                    name = applicant.stem + ".app"
                    self.assertEqual(app.files(), sorted(["DOOR32.SYS", name]))
                    text = scrambled(read_bytes(os.path.join(app.workdir, name)))
                    found = STAMP.search(text).group()
                    self.assertIn(found, {stamp(minute * 60) for minute in range(int(began // 60), int(ended // 60) + 1)})
                    self.assertEqual(text, STAMP.sub(found, applicant.text, 1))


class Ends(BoardSteps, unittest.TestCase):

    def test_break_and_hang_up_leave_no_file(self):
        cases = [("Ctrl-C", lambda app: app.send(b"\x03"), 255),
                 ("telnet's IP", lambda app: app.program.command(b"\xff\xf4"), 255),
                 ("a hang-up", lambda app: app.close_input(), 129)]
        for stream, standard in STREAMS:
            for what, end, code in cases:
                with self.subTest(stream=stream, end=what):
                    app = self.call(standard=standard)
                    app.wait_for_field(HANDLE, RUN_TIMEOUT)
                    app.send("Zed\r")
                    app.wait_for_field(FIELD_PLACES[1], RUN_TIMEOUT)
                    end(app)
                    self.assertEqual(app.wait_exit(RUN_TIMEOUT), code)
                    self.assertEqual(app.files(), ["DOOR32.SYS"])
                    self.assertIn(b" exit=%d " % code, app.log())


class Refusals(unittest.TestCase):

    def test_unusable_drop_file_refused_before_the_run(self):
        # No handle is open in the door but its standard ones: 4444 names none.
        cases = [
            (None, 249, b"cannot read the drop file"),
            (b"", 250, b"it ends before line 1"),
            (b"\n".join(drop_file().split(b"\r\n")[:8]) + b"\n", 250, b"it ends before line 9"),
            (drop_file(comm_type="3"), 250, b"line 1, the comm type, is not 0, 1 or 2"),
            (drop_file(handle="socket"), 250, b"line 2, the caller's handle, is not a number"),
            (drop_file(minutes="4 2"), 250, b"line 9, the caller's minutes left, is not a number"),
            (drop_file(handle="4444"), 251, b"line 2, the caller's handle 4444,"),
            (drop_file(comm_type="1", handle="1"), 252, b"comm type 1 is a serial line"),
            (drop_file(handle="1", minutes="0"), 253, b"line 9 says the caller has no minutes left"),
        ]
        door = wine.program("zorvapp.exe")
        with tempfile.TemporaryDirectory() as node:
            path = os.path.join(node, "DOOR32.SYS")
            # Named as a Unix path (wine takes it on its drive Z:) and as
            # Windows names it, with --door32.
            for text, code, says in cases:
                for args in ([path], ["--door32", windows_path(path)]):
                    with self.subTest(text=text, args=args[:-1]):
                        self.assert_refused(door, node, args, text, code, says)

    def assert_refused(self, door, node, args, text, code, says):
        if text is not None:
            with open(os.path.join(node, "DOOR32.SYS"), "wb") as f:
                f.write(text)
        result = wine.run(door, args, cwd=node, stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual(result.returncode, code, result.stderr)
        self.assertTrue(result.stderr.startswith(b"zorvapp: " + args[-1].encode() + b": "), result.stderr)
        self.assertIn(says, result.stderr)
        self.assertEqual(result.stderr.rstrip(b"\r\n").count(b"\n"), 0, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(os.listdir(node), [] if text is None else ["DOOR32.SYS"])


if __name__ == "__main__":
    unittest.main()
