"""The interview end to end: the real program in a pseudo-terminal (and on
pipes), typed at as an applicant would, checked on the terminal's screen.

Field places come from the form's one table (places.py): the column and
row of each field's first cell.
"""

import unittest

from applicants import SHORT
from application_files import answer_after_label
from harness import Zorvapp, is_white
from places import FIELD_PLACES, FILE_NAME_PLACE, REASON_PLACES

(HANDLE, APPLY_AS, REAL_NAME, AGE, AFFILIATIONS, VOICE, EMAIL, YEARS, COMPUTER, MODEM, SYSOP,
 BOARD_NAME, BOARD_AFF, BOARD_PHONE, BOARD1, NUMBER1, BOARD2, NUMBER2) = FIELD_PLACES
FIRST_REASON = REASON_PLACES[0]
FILE_NAME = FILE_NAME_PLACE

# The short interview's answers up to SYSOP? and after it, each with the
# place it is typed at.
BEFORE_SYSOP = list(zip(FIELD_PLACES[:10], SHORT.fields[:10]))
BOARDS = list(zip([BOARD1, NUMBER1, BOARD2, NUMBER2], SHORT.fields[11:]))
SYSOP_BOARD = [(BOARD_NAME, "Moon"), (BOARD_AFF, "Free"), (BOARD_PHONE, "469999")]

WHOLE_RUN = 60  # seconds: a run fades through black four times


class InterviewSteps:
    """Typing at the program as an applicant: start, answer, wait for fields."""

    def start(self, **options):
        app = Zorvapp(**options).start()
        self.addCleanup(app.stop)
        app.wait_for_field(HANDLE)
        return app

    def answer(self, app, place, text, next_place):
        """Types text and Enter at place; checks the echo and the next field."""
        app.send(text)
        app.wait_for_text(place[0], place[1], text)
        app.send("\r")
        app.wait_for_field(next_place)

    def answer_all(self, app, answers, next_place):
        for (place, text), following in zip(answers, [a[0] for a in answers[1:]] + [next_place]):
            self.answer(app, place, text, following)

    def to_sysop(self, app):
        self.answer_all(app, BEFORE_SYSOP, SYSOP)

    def to_reasons(self, app):
        self.to_sysop(app)
        self.answer(app, SYSOP, "n", BOARD1)
        self.answer_all(app, BOARDS, FIRST_REASON)

    def interview_with_handle(self, app, typed, shown, stem_typed):
        """A whole interview whose handle is typed as the given bytes; the
        file name as stem_typed. Returns the exit code."""
        app.send(typed)
        app.wait_for_text(HANDLE[0], HANDLE[1], shown)
        app.send("\r")
        app.wait_for_field(APPLY_AS)
        self.answer_all(app, BEFORE_SYSOP[1:], SYSOP)
        self.answer(app, SYSOP, "n", BOARD1)
        self.answer_all(app, BOARDS, FIRST_REASON)
        app.send("\r")
        app.wait_for_field(FILE_NAME)
        app.send(stem_typed + b"\r")
        return app.finish(WHOLE_RUN)

    def break_in_the_handle(self, app):
        app.send("Ze")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Ze")
        app.send("\x03")
        self.assertEqual(app.wait_exit(), 255)
        self.assertEqual(app.text(HANDLE[0] + 2, HANDLE[1], 2), "^C")
        self.assertEqual(app.files(), [])

    def assert_white(self, app, place, length):
        for column in range(place[0], place[0] + length):
            cell = app.cell(column, place[1])
            self.assertTrue(is_white(cell.fg_rgb), "%d,%d is %r" % (column, place[1], cell))


class Interview(InterviewSteps, unittest.TestCase):

    def test_whole_interview(self):
        app = self.start()
        for (place, text), following in zip(BEFORE_SYSOP, [a[0] for a in BEFORE_SYSOP[1:]] + [SYSOP]):
            self.answer(app, place, text, following)
            self.assert_white(app, place, len(text))
        self.answer(app, SYSOP, "n", BOARD1)
        self.answer_all(app, BOARDS, FIRST_REASON)
        self.answer(app, REASON_PLACES[0], "I code", REASON_PLACES[1])
        self.answer(app, REASON_PLACES[1], "I draw", REASON_PLACES[2])
        app.send("\r")
        app.wait_for_field(FILE_NAME)
        app.send("Zed\r")
        self.assertEqual(app.finish(WHOLE_RUN), 0)
        self.assertEqual(app.files(), ["Zed.app"])
        self.assertEqual(app.bells(), 0)

    def test_sysop_yes_asks_the_board_fields(self):
        app = self.start()
        self.to_sysop(app)
        self.answer(app, SYSOP, "y", BOARD_NAME)
        self.assertEqual(app.char(*SYSOP), "y")
        self.answer_all(app, SYSOP_BOARD, BOARD1)

    def test_sysop_no_skips_the_board_fields(self):
        app = self.start()
        self.to_sysop(app)
        dots = app.text(BOARD_NAME[0], BOARD_NAME[1], 38)
        self.answer(app, SYSOP, "n", BOARD1)
        self.assertEqual(app.text(BOARD_NAME[0], BOARD_NAME[1], 38), dots)

    def test_empty_enter_is_asked_again(self):
        app = self.start()
        app.send("\r")
        app.send("\r")
        app.send("x\x7f\r")
        app.send("Z")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Z")
        self.assertEqual(app.cursor(), (HANDLE[0] + 1, HANDLE[1]))

    def test_age_takes_digits_only_and_a_full_field_only_beeps(self):
        app = self.start()
        self.answer_all(app, BEFORE_SYSOP[:3], AGE)
        field = app.text(AGE[0], AGE[1], 3)
        app.send("a4")
        app.wait_for_text(AGE[0], AGE[1], "4")
        app.send("b2")
        app.wait_for_text(AGE[0], AGE[1], "42")
        self.assertEqual(app.bells(), 0, "a refused letter with room left is silent")
        screen = app.dump()
        app.send("3")
        app.wait_for(lambda: app.bells() == 1, what="one beep")
        app.send("x")
        app.wait_for(lambda: app.bells() == 2, what="a second beep")
        self.assertEqual(app.dump(), screen, "a full field changes nothing on the screen")
        self.assertEqual(app.text(AGE[0], AGE[1], 3), "42" + field[2])
        app.send("\r")
        app.wait_for_field(AFFILIATIONS)

    def test_arrow_keys_do_nothing(self):
        app = self.start()
        arrows = "\x1b[D\x1b[C\x1b[A\x1b[B\x1bOD\x1b[1;5D\x1b[H\x1b[F\x1b[3~\x1bOP"
        app.send(arrows + "x")
        app.wait_for_text(HANDLE[0], HANDLE[1], "x")
        self.assertEqual(app.cursor(), (HANDLE[0] + 1, HANDLE[1]))
        app.send("\r")
        self.answer(app, APPLY_AS, "c", REAL_NAME)
        self.answer(app, REAL_NAME, "r", AGE)
        app.send("12")
        app.wait_for_text(AGE[0], AGE[1], "12")
        app.send(arrows + "\r")
        app.wait_for_field(AFFILIATIONS)
        self.assertEqual(app.bells(), 0, "arrows on a full field do not beep")
        self.assertEqual(app.text(AGE[0], AGE[1], 2), "12")

    def test_reason_rows_are_screen_rows_17_to_22_from_column_3(self):
        app = self.start()
        self.to_reasons(app)
        for i in range(6):
            row = 17 + i
            following = (3, row + 1) if i < 5 else FILE_NAME
            self.answer(app, (3, row), "reason %d" % (i + 1), following)
        app.send("R\r")
        self.assertEqual(app.finish(WHOLE_RUN), 0)
        self.assertEqual(app.files(), ["R.app"])

    def test_file_name_field_takes_only_its_set(self):
        app = self.start()
        self.to_reasons(app)
        app.send("\r")
        app.wait_for_field(FILE_NAME)
        app.send("a.b c*\x1b[DZ")
        app.wait_for_text(FILE_NAME[0], FILE_NAME[1], "abcZ")
        self.assertEqual(app.cursor(), (FILE_NAME[0] + 4, FILE_NAME[1]))
        self.assert_white(app, FILE_NAME, 4)

    def test_ae_typed_as_utf8_is_stored_as_146(self):
        app = self.start()
        self.assertEqual(self.interview_with_handle(app, b"\xc3\x86Z", "\u00c6Z", b"ae"), 0)
        with open(app.workdir + "/ae.app", "rb") as f:
            self.assertEqual(answer_after_label(f.read(), b"       HANDLE : "), b"\x92Z")

    def test_ctrl_c_ends_with_255_and_restores_the_terminal(self):
        app = self.start()
        self.break_in_the_handle(app)
        self.assertEqual(app.cursor()[0], 1)
        self.assertFalse(app.cursor_hidden())
        self.assertEqual(app.tty_mode(), app.mode_before)
        self.assertEqual(app.files(), [])

    def test_end_of_input_on_the_terminal_ends_the_run(self):
        app = self.start()
        app.send("Ze")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Ze")
        app.close_input()
        app.wait_exit()
        self.assertEqual(app.files(), [])

    def test_end_of_input_on_a_pipe_ends_the_run(self):
        app = self.start(pipe=True)
        app.send("Ze")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Ze")
        app.close_input()
        app.wait_exit()
        self.assertEqual(app.files(), [])

    def test_hang_up_at_start_ends_the_run_before_the_form(self):
        app = Zorvapp(pipe=True).start()
        self.addCleanup(app.stop)
        app.close_input()
        self.assertEqual(app.wait_exit(), 129)
        self.assertFalse(b"ANDLE" in bytes(app.raw), "the form was drawn after the hang-up")
        self.assertEqual(app.files(), [])

    def test_interview_on_a_pipe(self):
        app = self.start(pipe=True)
        self.to_reasons(app)
        app.send("I code\n\n")
        app.wait_for_field(FILE_NAME)
        app.send("Zed\r\n")
        self.assertEqual(app.finish(WHOLE_RUN), 0)
        self.assertEqual(app.files(), ["Zed.app"])

    def test_interview_on_80_by_24(self):
        app = self.start(rows=24)
        self.to_reasons(app)
        self.answer(app, FIRST_REASON, "fits", REASON_PLACES[1])


class Door(InterviewSteps, unittest.TestCase):
    """Run by a BBS as a door: plain pipes, no UTF-8 locale, so code page 437
    bytes go both ways, as the caller's terminal speaks them."""

    def start(self, **options):
        return super().start(pipe=True, lang="C", **options)

    def test_code_page_437_both_ways(self):
        app = self.start()
        self.assertIn(b"\xc9\xcd\xc4\xc4", bytes(app.raw))  # the form's corner, "╔═──"
        self.assertNotIn("\u2554".encode(), bytes(app.raw))
        self.assertEqual(self.interview_with_handle(app, b"\x92Z", "\u00c6Z", b"\x94l"), 0)
        self.assertEqual(app.files(), ["\u00f6l.app"])
        with open(app.workdir + "/\u00f6l.app", "rb") as f:
            self.assertEqual(answer_after_label(f.read(), b"       HANDLE : "), b"\x92Z")

    def test_callers_ctrl_c_is_a_break(self):
        self.break_in_the_handle(self.start())


if __name__ == "__main__":
    unittest.main()
