"""The three screens end to end: the real program in a pseudo-terminal, the
form, the file-name prompt and the closing logo with its notice compared
cell by cell, colours included, with what the terminal shows.

The form and the prompt are built here from their drawing rules (frames,
bars, labels with the colour rule, fields at the form's places); the logo
comes from its art source, the notice from its rules. Spaces are compared
as characters only: their colour is never seen.
"""

import os
import unittest

from harness import XTERM_16, Zorvapp

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "images", "art")
WHOLE_RUN = 60  # seconds: a run fades through black four times

# Text-mode colour numbers as the terminal's sixteen colours show them.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]


def pc_colour(rgb):
    return PC_TO_ANSI.index(XTERM_16.index(rgb)) if rgb in XTERM_16 else rgb


class Picture:
    """80 x 25 expected cells: character and colour, None for a space."""

    def __init__(self):
        self.cells = [[(" ", None)] * 80 for _ in range(25)]

    def put(self, column, row, text, colours):
        assert len(text) == len(colours), text
        for i, (char, colour) in enumerate(zip(text, colours)):
            self.cells[row - 1][column - 1 + i] = (char, None if char == " " else int(colour, 16))


def label_colours(text):
    """White for each word's first character (words end at a space, "-" or
    ".") and for the signs, light grey for the rest."""
    colours, word_start = "", True
    for char in text:
        colours += "F" if char in "?:#!()<>+." or (word_start and char != " ") else "7"
        word_start = char in " -."
    return colours


TOP = ("╔═── ═──· ─ ·", "· ─ ·──═ ──═╗")
TITLE_BOTTOM = ("╚═───═──· ─ ·", "· ─ ·──═ ──═╝")
BOTTOM = ("╚═── ═──· ─ ·", "· ─ ·──═ ──═╝")
FORM_EDGES = [(1, TOP), (3, TITLE_BOTTOM), (4, TOP), (14, BOTTOM), (15, TOP), (23, BOTTOM)]
FORM_BARS = {"│": (2, 5, 7, 11, 13, 16, 20, 22), "║": (6, 12, 17, 21), "|": (8,), "·": (9, 18), ":": (10, 19)}
HEADING = "NOW GiVE US A REASON TO ACCEPT YOU iN ÆQVZÆ ZORViK! (6 ROWS/<ENTER> TO SAVE)"
# Row, label column, label, "[" column, "+" before the dots, dots' column and count.
FORM_FIELDS = [
    (5, 3, "HANDLE :", 12, False, 13, 21), (5, 37, "i WANNA APPLY AS :", 56, False, 57, 21),
    (6, 3, "REAL NAME :", 15, False, 16, 50), (6, 69, "AGE :", 75, False, 76, 2),
    (7, 3, "AFFiLiATiONS :", 18, False, 19, 59), (8, 3, "VOiCE # :", 13, True, 15, 12),
    (8, 30, "E-MAiL :", 39, False, 40, 38), (9, 3, "YEARS BBS'iNG :", 19, False, 20, 2),
    (9, 25, "COMPUTER TYPE :", 41, False, 42, 10), (9, 55, "MODEM SPEED :", 69, False, 70, 8),
    (10, 3, "ARE YOU A SYSOP? :", 22, False, 23, 1), (10, 27, "BOARDNAME :", 39, False, 40, 38),
    (11, 3, "YOUR BOARDS AFFiLiATiONS :", 30, False, 31, 21), (11, 55, "NUMBER :", 64, True, 66, 12),
    (12, 3, "BOARDS YOU CALL :", 21, False, 22, 30), (12, 55, "NUMBER :", 64, True, 66, 12),
    (13, 0, "", 21, False, 22, 30), (13, 55, "NUMBER :", 64, True, 66, 12),
]
# The colour rule's exceptions: row, column, colours.
FORM_EXCEPTIONS = [(8, 37, "7"), (16, 56, "777777"), (16, 62, "8"), (16, 71, "77"), (16, 74, "7777")]


def put_edges(picture, edges):
    for row, (left, right) in edges:
        picture.put(1, row, left, "8" * 13)
        picture.put(68, row, right, "8" * 13)


def put_title(picture, row, column, text):
    picture.put(column, row, "■■■", "87F")
    picture.put(column + 4, row, text, "B" + "3" * (len(text) - 1))
    picture.put(column + 5 + len(text), row, "■■■", "F78")


def put_field(picture, row, label_column, label, bracket, plus, first, count):
    if label:
        picture.put(label_column, row, label, label_colours(label))
    picture.put(bracket, row, "[", "3")
    if plus:
        picture.put(bracket + 1, row, "+", "F")
    picture.put(first, row, "∙" * count, "8" * count)
    picture.put(first + count, row, "]", "3")


def form_picture():
    picture = Picture()
    put_edges(picture, FORM_EDGES)
    for bar, rows in FORM_BARS.items():
        for row in rows:
            picture.put(1, row, bar, "8")
            picture.put(80, row, bar, "8")
    put_title(picture, 2, 17, "ÆQVZÆ ZORViK APPLiCATiON FORM GENERATOR")
    put_title(picture, 24, 23, "THiS ZORViK WiLL NEVER STOP!")
    for field in FORM_FIELDS:
        put_field(picture, *field)
    picture.put(3, 16, HEADING, label_colours(HEADING))
    for row, column, colours in FORM_EXCEPTIONS:
        text = "".join(picture.cells[row - 1][column - 1 + i][0] for i in range(len(colours)))
        picture.put(column, row, text, colours)
    for row in range(17, 23):
        picture.put(3, row, "∙" * 76, "8" * 76)
    return picture


def file_name_picture():
    picture = Picture()
    put_edges(picture, [(1, TOP), (3, TITLE_BOTTOM)])
    picture.put(1, 2, "│", "8")
    picture.put(80, 2, "│", "8")
    prompt = "WHAT DO YOU WANT TO CALL YOUR APPLiCATiON FiLE? :"
    picture.put(9, 2, prompt, label_colours(prompt))
    picture.put(60, 2, "[" + "∙" * 8 + ".APP]", "3" + "8" * 8 + "FF773")
    return picture


def logo_picture(shown_name):
    """The logo from its art, with the notice for the name as shown."""
    picture = Picture()
    with open(os.path.join(ART, "logo.glyphs"), encoding="utf-8") as glyphs:
        rows = glyphs.read().split("\n")
    with open(os.path.join(ART, "logo.colours"), encoding="ascii") as colours:
        colour_rows = colours.read().split("\n")
    for row in range(20):
        text = rows[row].ljust(80)
        picture.put(1, row + 1, text, colour_rows[row])
    line = "NOW UPLOAD THE FiLE " + shown_name + " TO"
    picture.put(29 - (len(shown_name) // 2), 21, line, "F" + "7" * 19 + "F" * len(shown_name) + "777")
    picture.put(23, 22, "TAR ViNDAL +46-70-1740623 USR V.34!", "199333BBBB" + "F" * 15 + "BBBB33399" + "1")
    return picture


# Answers that take the interview to the file-name prompt, with the place
# of each field.
ANSWERS = [
    ((13, 5), "Zed"), ((57, 5), "Coder"), ((16, 6), "Ann Bee"), ((76, 6), "42"), ((19, 7), "none"),
    ((15, 8), "4612345"), ((40, 8), "a@b.c"), ((20, 9), "5"), ((42, 9), "486DX"), ((70, 9), "14400"),
    ((23, 10), "n"), ((22, 12), "Alpha"), ((66, 12), "111"), ((22, 13), "Beta"), ((66, 13), "222"),
    ((3, 17), ""),
]
FILE_NAME = (61, 2)


class Screens(unittest.TestCase):
    def assert_screen(self, app, picture, what):
        mismatches = []
        for row in range(1, 26):
            for column in range(1, 81):
                char, colour = picture.cells[row - 1][column - 1]
                cell = app.cell(column, row)
                shown = (cell.char, None if cell.char == " " else pc_colour(cell.fg_rgb))
                if shown != (char, colour):
                    mismatches.append("%d,%d: %r shown, %r expected" % (column, row, shown, (char, colour)))
        self.assertEqual(mismatches[:12], [], "%s differs in %d cells\n%s" % (what, len(mismatches), app.dump()))

    def at(self, app, place):
        app.wait_for(lambda: app.cursor() == place and not app.cursor_hidden(), what="the cursor shown at %s" % (place,))

    def run_to_file_name(self, app):
        self.at(app, ANSWERS[0][0])
        self.assert_screen(app, form_picture(), "the form")
        for (place, text), (following, _) in zip(ANSWERS, ANSWERS[1:] + [(FILE_NAME, "")]):
            self.at(app, place)
            app.send(text + "\r")
            self.at(app, following)
        self.assert_screen(app, file_name_picture(), "the file-name prompt")

    def test_form_prompt_and_logo_with_notice(self):
        # Stem typed, name as the notice shows it.
        for stem, shown in [("x", "X.APP"), ("åsaZ_9-b", "åSAZ_9-B.APP")]:
            with self.subTest(stem=stem):
                app = Zorvapp().start()
                self.addCleanup(app.stop)
                self.run_to_file_name(app)
                app.send(stem + "\r")
                self.assertEqual(app.wait_exit(WHOLE_RUN), 0)
                self.assert_screen(app, logo_picture(shown), "the logo")
                self.assertEqual(app.cursor(), (1, 23))


if __name__ == "__main__":
    unittest.main()
