"""The program as a TCP door, on a socket as inetd, systemd or socat hand it
over (a socketpair, and a real connection through a listener on
127.0.0.1): the telnet options offered at the start, the window's size
from NAWS, a client without telnet not kept waiting for it, Ctrl-L after
a client's own echo, the sysop's log line on standard error, and a caller
who types ahead and hangs up.
"""

import os
import re
import signal
import unittest

from applicants import SHORT
from application_files import answer_after_label, read_bytes
from build_tree import fast_clock
from harness import Zorvapp
from places import FIELD_PLACES
from test_screens import compiled_screen, pc_colour

HANDLE, APPLY_AS = FIELD_PLACES[0], FIELD_PLACES[1]
RUN_TIMEOUT = 60
# IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD, IAC DO NAWS.
OFFER = b"\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f"
WHOLE_INTERVIEW = "".join(answer + "\r" for answer in SHORT.typed())
CLEAR = b"\x1b[2J"
# The program's clock a thousand times slower than the wall's: a wait that
# runs out (the start's second for the replies) takes a quarter of an hour.
SLOW_CLOCK = "0.001"
SMALL_NOTICE = "zorvapp needs a terminal of at least 80x24; this one is "
LOG_LINE = re.compile(rb"zorvapp\[\d+\] \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4} peer=(\S+) charset=(\S+) "
                      rb"fades=(\S+) stem=(\S*) exit=(\d+) ([a-z-]+(?: \d+)?)\n")


def naws(columns, rows):
    """A telnet client's agreement and its window's size."""
    return b"\xff\xfb\x1f\xff\xfa\x1f" + bytes([columns >> 8, columns & 255, rows >> 8, rows & 255]) + b"\xff\xf0"


class TcpSteps:

    def start(self, client_answer=None, **options):
        """A run on a socket; client_answer is what the client sends once it
        has the offer (None: nothing, as a client that speaks no telnet)."""
        app = Zorvapp(**options).start()
        self.addCleanup(app.stop)
        if client_answer is not None and options.get("socket"):
            app.wait_for(lambda: OFFER in app.output_bytes(), what="the telnet offer")
            app.send(client_answer)
        return app


class Negotiation(TcpSteps, unittest.TestCase):

    def test_offered_once_and_only_on_a_socket(self):
        for options in ({}, {"pipe": True}, {"socket": "pair"}, {"socket": "tcp"}):
            with self.subTest(**options):
                app = self.start(naws(80, 25), **options)
                app.wait_for_field(HANDLE, RUN_TIMEOUT)
                self.assertEqual(app.output_bytes().count(OFFER), 1 if "socket" in options else 0)
                if "socket" not in options:
                    self.assertNotIn(b"\xff", app.output_bytes())

    def test_the_window_size_from_naws(self):
        # (what the client answers, the window, whether the form is drawn)
        cases = [(naws(60, 20), (60, 20), False), (naws(80, 25), (80, 25), True),
                 (b"\xff\xfc\x1f", (80, 25), True), (None, (80, 25), True)]
        for answer, (columns, rows), form in cases:
            with self.subTest(answer=answer):
                app = self.start(answer, socket="pair", columns=columns, rows=rows)
                if form:
                    app.wait_for_field(HANDLE, RUN_TIMEOUT)
                    self.assertNotIn(SMALL_NOTICE, app.dump())
                else:
                    notice = SMALL_NOTICE + "%dx%d." % (columns, rows)
                    app.wait_for(lambda: notice in "".join(app.screen.display), what="the small terminal's notice")
                    app.send(naws(80, 25))
                    app.wait_for_field(HANDLE, RUN_TIMEOUT)

    def test_a_client_without_telnet_is_not_kept_waiting_for_its_window_size(self):
        # It answers the terminal's question at once and offers no NAWS: the
        # start's wait ends at that answer, so the first frame (the clear)
        # follows without the program's clock moving on by a second.
        app = self.start(None, socket="tcp", env=fast_clock(SLOW_CLOCK))
        app.wait_for(lambda: app.replies, RUN_TIMEOUT, "the terminal's answer")
        app.wait_for(lambda: CLEAR in app.output_bytes(), RUN_TIMEOUT, "the first frame")


class Redraw(TcpSteps, unittest.TestCase):

    def test_ctrl_l_after_a_clients_own_echo(self):
        app = self.start(naws(80, 25), socket="pair")
        app.wait_for_field(HANDLE, RUN_TIMEOUT)
        app.send("Zed\r")
        app.wait_for_field(APPLY_AS, RUN_TIMEOUT)
        with app.lock:
            # A client echoing a line of its own: the text and its line end.
            app.stream.feed("Zed\r\n")
        app.send("Cod")
        app.wait_for(lambda: "Cod" in app.dump(), what="the echo of Cod")
        app.send("\x0c")
        expected = compiled_screen("form")
        for (column, row), answer in ((HANDLE, "Zed"), (APPLY_AS, "Cod")):
            for i, glyph in enumerate(answer):
                expected[row - 1][column - 1 + i] = (glyph, 15)
        app.wait_for(lambda: self.shown(app) == expected, what="the form with the answers")
        self.assertEqual(app.cursor(), (APPLY_AS[0] + 3, APPLY_AS[1]))
        app.send("e")
        app.wait_for_text(APPLY_AS[0], APPLY_AS[1], "Code")

    @staticmethod
    def shown(app):
        rows = []
        for row in range(1, 26):
            cells = [app.cell(column, row) for column in range(1, 81)]
            rows.append([(c.char, None if c.char == " " else pc_colour(c.fg_rgb)) for c in cells])
        return rows


class LogAndHangUp(TcpSteps, unittest.TestCase):
    """A caller who types the whole interview ahead and hangs up; the log
    line that the run leaves for the sysop."""

    def test_typed_ahead_then_gone(self):
        # A listener on both families (systemd's, socat's TCP6-LISTEN) sees
        # an IPv4 caller as ::ffff:127.0.0.1; the sysop knows it as 127.0.0.1.
        cases = [("pair", rb"local"), ("tcp", rb"127\.0\.0\.1:\d+"), ("tcp-dual", rb"127\.0\.0\.1:\d+")]
        for socket, peer in cases:
            with self.subTest(socket=socket):
                app = self.start(naws(80, 25), socket=socket)
                app.send(WHOLE_INTERVIEW)
                app.close_input()
                self.assertEqual(app.wait_exit(RUN_TIMEOUT), 0)
                self.assertEqual(app.files(), ["Zed.app"])
                contents = read_bytes(app.workdir + "/Zed.app")
                self.assertEqual(answer_after_label(contents, b"       HANDLE : "), b"Zed")
                log = app.log()
                match = LOG_LINE.fullmatch(log)
                self.assertIsNotNone(match, log)
                self.assertIsNotNone(re.fullmatch(peer, match.group(1)), match.group(1))
                self.assertEqual(match.groups()[1:], (b"utf-8", match.group(3), b"Zed", b"0", b"complete"))

    def test_the_log_line_of_each_way_out(self):
        # (what the caller does, or the signal the run gets, exit code,
        # meaning); no file yet, so no stem. A crash signal's line comes
        # from its handler.
        cases = [(b"\xff\xf4", b"255", b"break"), (b"", b"129", b"hang-up"),
                 (signal.SIGSEGV, b"139", b"signal 11"), (signal.SIGABRT, b"134", b"signal 6")]
        for typed, code, meaning in cases:
            with self.subTest(meaning=meaning):
                app = self.start(naws(80, 25), socket="tcp")
                app.wait_for_field(HANDLE, RUN_TIMEOUT)
                app.send(b"Ze")
                app.wait_for_text(HANDLE[0], HANDLE[1], "Ze")
                if isinstance(typed, bytes):
                    app.send(typed)
                    app.close_input()
                else:
                    os.kill(app.program.pid, typed)
                app.wait_exit()
                match = LOG_LINE.fullmatch(app.log())
                self.assertIsNotNone(match, app.log())
                self.assertRegex(match.group(1), rb"127\.0\.0\.1:\d+")
                self.assertEqual(match.group(4, 5, 6), (b"", code, meaning))

    def test_the_stem_in_printable_ascii(self):
        # "-" is a stem like any other; a letter beyond ASCII is its UTF-8
        # bytes as \xHH, so the line stays printable ASCII.
        for stem, logged in (("-", rb"-"), ("N\u00f6rd", rb"N\xC3\xB6rd")):
            with self.subTest(stem=stem):
                app = self.start(naws(80, 25), socket="pair")
                app.send("".join(answer + "\r" for answer in SHORT.typed()[:-1]) + stem + "\r")
                app.close_input()
                self.assertEqual(app.wait_exit(RUN_TIMEOUT), 0)
                log = app.log()
                match = LOG_LINE.fullmatch(log)
                self.assertIsNotNone(match, log)
                self.assertEqual(match.group(4, 5, 6), (logged, b"0", b"complete"))
                self.assertTrue(all(32 <= byte < 127 for byte in log[:-1]), log)

    def test_no_answer_in_the_log(self):
        app = self.start(naws(80, 25), socket="pair")
        app.send(WHOLE_INTERVIEW)
        app.close_input()
        app.wait_exit(RUN_TIMEOUT)
        log = app.log()
        for answer in SHORT.fields + SHORT.reasons:
            if len(answer) > 3:
                self.assertNotIn(answer.encode(), log)

    def test_no_log_line_into_the_callers_stream(self):
        # On pipes standard error is the output here, as inetd hands it over.
        app = Zorvapp(pipe=True).start()
        self.addCleanup(app.stop)
        app.send(WHOLE_INTERVIEW)
        app.close_input()
        self.assertEqual(app.wait_exit(RUN_TIMEOUT), 0)
        self.assertNotIn(b"zorvapp[", app.output_bytes())


if __name__ == "__main__":
    unittest.main()
