"""Terminals as users meet them: the real program against each terminal
profile of the harness (xterm, rxvt-unicode, Konsole with and without COLORTERM, the CTerm
of BBS clients, a plain VT100, and GNU screen, tmux and mosh as they answer).
Wherever the terminal can show a fade, the form fades in through many
levels (fewer in the nearest of the 256 colours, and then ending in the
terminal's own); where it cannot, it appears whole; screen never gets
24-bit colour. No
terminal's screen ever scrolls, and every way out leaves its colours as
they were, auto-wrap on and the cursor shown. A Ctrl-C in a fade stops the
run at once; one after the file name lets the file be made first and stops
over the closing logo. SIGTERM and SIGHUP in a fade show the screen in its
own colours where the cells are redrawn in 24-bit colour and where the
screen is held back, and after a complete run no cell keeps a faded colour.
"""
import os
import signal
import unittest

from applicants import SHORT
from harness import PC_16, Zorvapp
from places import FIELD_PLACES, FILE_NAME_PLACE, asked_places
from waiting import sleeps, wait_until

RUN_TIMEOUT = 30
HANDLE = FIELD_PLACES[0]
# The title's first "Æ", light cyan: watched through the form's fade-in.
TITLE = (21, 2)
# The handle's second placeholder dot, dark grey (colour 8).
HANDLE_DOT = (HANDLE[0] + 1, HANDLE[1])
# A fade of 64 steps shows many levels, one in the nearest of the 256
# colours fewer; a screen held back shows two.
LEVELS_OF_A_FADE = 16
COLOURS_OF_A_256_FADE = 6

TERMINALS = [
    # (profile, harness options, how many colours the title shows at least
    # in its fade-in: a palette's or 24-bit colour's steps, the nearest of
    # the 256 colours, or None: held back, it appears whole)
    ("xterm", dict(), LEVELS_OF_A_FADE),
    ("urxvt", dict(), LEVELS_OF_A_FADE),
    ("konsole", dict(), LEVELS_OF_A_FADE),
    ("konsole-no-colorterm", dict(), COLOURS_OF_A_256_FADE),
    ("cterm", dict(lang="C"), LEVELS_OF_A_FADE),
    ("vt100", dict(), COLOURS_OF_A_256_FADE),
    ("vt100", dict(term="xterm"), None),
    ("screen", dict(), COLOURS_OF_A_256_FADE),
    ("screen", dict(env={"COLORTERM": "truecolor"}), COLOURS_OF_A_256_FADE),
    ("tmux", dict(), COLOURS_OF_A_256_FADE),
    ("tmux", dict(env={"TERM": "screen"}), COLOURS_OF_A_256_FADE),
    # 24-bit colour draws the PC's own colours, whatever the terminal's are.
    ("tmux", dict(env={"COLORTERM": "truecolor"}, palette=PC_16), LEVELS_OF_A_FADE),
    ("mosh", dict(), COLOURS_OF_A_256_FADE),
]


# The PC's own 16 colours, as the DAC holds them where the terminal reports
# none: what 24-bit cells show once no fade is under way.
PC_COLOURS = {(r, g, b) for r, g, b in
              [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
               (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
               (255, 85, 255), (255, 255, 85), (255, 255, 255)]}
TRUE_COLOUR = dict(env={"COLORTERM": "truecolor"})
# The held-back screen goes blank in the form's fade-out's last step: its
# pause and its retrace wait are the sleeps left before the file-name
# fade-in's first.
SLEEPS_FROM_THE_BLANK_TO_THE_FADE_IN = 2


def near(rgb, wanted):
    """Equal but for the six bits a component that a fade goes through."""
    return rgb is not None and all(abs(a - b) <= 4 for a, b in zip(rgb, wanted))


def brightness(rgb):
    return 0 if rgb is None else max(rgb)


class TerminalCases(unittest.TestCase):
    def start(self, profile, options):
        app = Zorvapp(terminal=profile, **options)
        app.start()
        self.addCleanup(app.stop)
        app.watch(*TITLE)
        return app

    def check_left_as_found(self, app):
        self.assertEqual(app.scrolls(), 0, "the screen scrolled")
        self.assertTrue(app.wraps(), "auto-wrap left off")
        self.assertFalse(app.cursor_hidden())
        self.assertEqual(app.colours_now(), app.palette)
        self.assertEqual(app.files(), [])

    def test_the_form_fades_in_wherever_it_can(self):
        for profile, options, fades in TERMINALS:
            with self.subTest(terminal=profile, options=options):
                app = self.start(profile, options)
                app.wait_for_field(HANDLE, RUN_TIMEOUT)
                colours = set(app.shown_colours(*TITLE))
                self.assertGreaterEqual(max(map(brightness, colours)), 0xF0, "the title never shown bright")
                if fades:
                    self.assertGreaterEqual(len(colours), fades, sorted(colours, key=brightness))
                else:
                    self.assertLessEqual(len(colours), 2, sorted(colours, key=brightness))
                if profile == "screen":
                    self.assertNotRegex(app.output_bytes(), rb"\x1b\[[0-9;]*[34]8;2;", "24-bit colour sent to screen")
                if fades == COLOURS_OF_A_256_FADE:
                    self.assertEqual(app.cell(*TITLE).fg_rgb, app.palette[14], "not the terminal's own colour")
                self.assertEqual(app.text(10, 5, 3), ": [")
                self.assertTrue(near(app.cell(*HANDLE_DOT).fg_rgb, app.palette[8]),
                                "the dots in %s, not dark grey" % (app.cell(*HANDLE_DOT).fg_rgb,))
                self.assertEqual(app.scrolls(), 0, "the screen scrolled")
                self.assertFalse(app.wraps(), "auto-wrap on while running")
                app.send("Zed")
                app.wait_for_text(HANDLE[0], HANDLE[1], "Zed")
                app.send("\x03")
                self.assertEqual(app.wait_exit(RUN_TIMEOUT), 255)
                self.check_left_as_found(app)

    def test_ctrl_c_in_a_fade_stops_at_once(self):
        for profile, options, fades in TERMINALS:
            if not fades:
                continue
            with self.subTest(terminal=profile):
                app = self.start(profile, options)

                def halfway():
                    seen = app.shown_colours(*TITLE)
                    return bool(seen) and 0x40 <= brightness(seen[-1]) <= 0xC0
                app.wait_for(halfway, RUN_TIMEOUT, "the form half faded in")
                app.send("\x03")
                self.assertEqual(app.wait_exit(RUN_TIMEOUT), 255)
                self.assertEqual(app.text(HANDLE[0], HANDLE[1], 2), "^C")
                self.assertEqual(app.cursor(), (1, HANDLE[1] + 1))
                self.assertGreaterEqual(brightness(app.cell(*TITLE).fg_rgb), 0xF0, "the form left dark")
                self.check_left_as_found(app)

    def test_ctrl_c_after_the_file_name_comes_after_the_file(self):
        answers = list(zip(asked_places(SHORT), SHORT.typed()))
        for profile, options in (("xterm", dict()), ("cterm", dict(lang="C"))):
            with self.subTest(terminal=profile):
                app = self.start(profile, options)
                for place, text in answers:
                    app.wait_for_field(place, RUN_TIMEOUT)
                    app.send(text + "\r")
                # The stem is in once the cursor goes for the fade-out.
                app.wait_for(app.cursor_hidden, RUN_TIMEOUT, "the cursor hidden after the stem")
                app.send("\x03")
                self.assertEqual(app.wait_exit(RUN_TIMEOUT), 255)
                # The notice's first line is centred on "Zed.app" in row 21.
                self.assertEqual(app.text(26, 21, 2), "^C")
                self.assertEqual(app.files(), ["Zed.app"])
                self.assertEqual(app.scrolls(), 0, "the screen scrolled")
                self.assertTrue(app.wraps(), "auto-wrap left off")
                self.assertFalse(app.cursor_hidden())
                self.assertEqual(app.colours_now(), app.palette)


    def test_ctrl_c_in_the_file_names_fade_in_stands_at_its_field(self):
        """The "^C" goes where the applicant's cursor is about to be, the
        file-name field, never over the art's corner."""
        corner = (1, 3)  # the box's lower left corner, dark grey
        for profile, options in (("xterm", dict()), ("vt100", dict())):
            with self.subTest(terminal=profile):
                app = self.start(profile, options)
                self.answer(app, list(zip(asked_places(SHORT), SHORT.typed()))[:-1])

                def fading_in():
                    cell = app.cell(*corner)
                    below_the_box = app.char(corner[0], corner[1] + 1)  # the form's next box starts there
                    return (cell.char == "\u255a" and below_the_box == " " and
                            0 < brightness(cell.fg_rgb) < brightness(app.palette[8]))
                app.wait_for(fading_in, RUN_TIMEOUT, "the file-name screen fading in")
                art = app.text(1, 1, 80)
                app.send("\x03")
                self.assertEqual(app.wait_exit(RUN_TIMEOUT), 255)
                self.assertEqual(app.text(1, 1, 80), art, "the art's top row written over")
                self.assertEqual(app.text(FILE_NAME_PLACE[0], FILE_NAME_PLACE[1], 2), "^C", app.dump())
                self.assertEqual(app.cursor(), (1, FILE_NAME_PLACE[1] + 1))
                self.check_left_as_found(app)

    def answer(self, app, answers):
        for place, text in answers:
            app.wait_for_field(place, RUN_TIMEOUT)
            app.send(text + "\r")

    def in_the_forms_fade_in(self, app):
        def halfway():
            seen = app.shown_colours(*TITLE)
            return bool(seen) and 0x40 <= brightness(seen[-1]) <= 0xC0
        app.wait_for(halfway, RUN_TIMEOUT, "the form half faded in")
        return TITLE, (85, 255, 255)

    def in_the_file_names_fade_in(self, app):
        """Held back: the screen goes blank as the form's fade-out reaches
        black, one step (a frame) before the file-name prompt is drawn and
        fades in for about 0.9 s, unseen and with nothing sent: once the
        program has slept past that step, a signal comes in that fade-in."""
        self.answer(app, list(zip(asked_places(SHORT), SHORT.typed()))[:-1])
        app.wait_for(lambda: app.text(1, 1, 80).strip() == "", RUN_TIMEOUT, "the screen held back")
        blank = sleeps(app.program.pid)
        wait_until(lambda: sleeps(app.program.pid) > blank + SLEEPS_FROM_THE_BLANK_TO_THE_FADE_IN,
                   "the file-name fade-in begun")
        return FILE_NAME_PLACE, app.palette[8]

    def test_a_signal_in_a_fade_shows_the_screen_in_its_own_colours(self):
        cases = [
            # (means, harness options, how to reach the fade, signal, exit code)
            ("24-bit", TRUE_COLOUR, self.in_the_forms_fade_in, signal.SIGTERM, 143),
            ("24-bit", TRUE_COLOUR, self.in_the_forms_fade_in, signal.SIGHUP, 129),
            ("held back", dict(term="xterm"), self.in_the_file_names_fade_in, signal.SIGTERM, 143),
            ("held back", dict(term="xterm"), self.in_the_file_names_fade_in, signal.SIGHUP, 129),
        ]
        for means, options, reach, number, code in cases:
            with self.subTest(means=means, signal=number):
                app = self.start("vt100", options)
                place, colour = reach(app)
                os.kill(app.program.pid, number)
                self.assertEqual(app.wait_exit(RUN_TIMEOUT), code)
                self.assertNotEqual(app.char(*place), " ", "the screen left blank")
                self.assertEqual(app.cell(*place).fg_rgb, colour, "the last frame\n" + app.dump())
                self.assertFalse(app.cursor_hidden())
                self.assertEqual(app.cursor()[0], 1, "no line end after the cursor")

    def test_no_cell_keeps_a_faded_colour_after_a_complete_run(self):
        app = self.start("vt100", TRUE_COLOUR)
        self.answer(app, list(zip(asked_places(SHORT), SHORT.typed())))
        self.assertEqual(app.finish(RUN_TIMEOUT * 2), 0)
        cursor = app.cell(*app.cursor())
        self.assertNotEqual(cursor.fg_rgb, cursor.bg_rgb, "the cursor's cell shows no cursor: %r" % cursor)
        for row in range(1, 26):
            for column in range(1, 81):
                cell = app.cell(column, row)
                self.assertIn(cell.fg_rgb, PC_COLOURS, "%d,%d %r" % (column, row, cell))
                self.assertIn(cell.bg_rgb, PC_COLOURS, "%d,%d %r" % (column, row, cell))


if __name__ == "__main__":
    unittest.main()
