"""The three screens end to end: the real program in a pseudo-terminal, the
form, the file-name prompt and the closing logo with its notice compared
cell by cell, colours included, with what the terminal shows.

The screens are expected as the build compiled them (the image sources in
the build's generated/images, whose art the compiler holds to the drawing
rules); the notice over the logo is written from its own rules
(closing_notice.py), for a short and a full stem. Spaces are compared as characters only: their colour
is never seen.
"""

import os
import re
import unittest

from applicants import SHORT
from build_tree import build_path
from closing_notice import notice_cells
from harness import XTERM_16, Zorvapp
from places import asked_places

GENERATED = build_path("generated", "images")
WHOLE_RUN = 60  # seconds: a run fades through black four times
HEADER_BYTES = 6  # Width, Height and Length before the cells
SCREEN_CELLS = 80 * 25

# Text-mode colour numbers as the terminal's sixteen colours show them.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]


def pc_colour(rgb, palette=XTERM_16):
    """The text-mode colour that a terminal of these sixteen colours shows
    as rgb."""
    return PC_TO_ANSI.index(palette.index(rgb)) if rgb in palette else rgb


def compiled_screen(art):
    """The first 25 rows of a compiled image: rows of (glyph, colour), the
    colour None for a space."""
    with open(os.path.join(GENERATED, art + "_image.cpp"), encoding="ascii") as source:
        data = bytes(int(b, 16) for b in re.findall(r"0x([0-9A-F]{2})", source.read()))
    cells = data[HEADER_BYTES:HEADER_BYTES + SCREEN_CELLS * 2]
    glyphs, colours = cells[0::2].decode("cp437"), cells[1::2]
    return [[(glyphs[i], None if glyphs[i] == " " else colours[i]) for i in range(r * 80, r * 80 + 80)]
            for r in range(25)]


def logo_with_notice(shown_name):
    """The notice's two lines over the logo."""
    screen = compiled_screen("logo")
    for (column, row), (glyph, colour) in notice_cells(shown_name).items():
        screen[row - 1][column - 1] = (glyph, None if glyph == " " else colour)
    return screen


class Screens(unittest.TestCase):
    def assert_screen(self, app, screen, what):
        mismatches = []
        for row in range(1, 26):
            for column in range(1, 81):
                cell = app.cell(column, row)
                shown = (cell.char, None if cell.char == " " else pc_colour(cell.fg_rgb))
                expected = screen[row - 1][column - 1]
                if shown != expected:
                    mismatches.append("%d,%d: %r shown, %r expected"
                                      % (column, row, shown, expected))
        self.assertEqual(mismatches[:12], [], "%s differs in %d cells\n%s"
                         % (what, len(mismatches), app.dump()))

    def run_to_file_name(self, app):
        places = asked_places(SHORT)
        app.wait_for_field(places[0])
        self.assert_screen(app, compiled_screen("form"), "the form")
        for place, text, following in zip(places[:-1], SHORT.typed()[:-1], places[1:]):
            app.wait_for_field(place)
            app.send(text + "\r")
            app.wait_for_field(following)
        self.assert_screen(app, compiled_screen("filename"), "the file-name prompt")

    def test_form_prompt_and_logo_with_notice(self):
        # Stem typed, name as the notice shows it.
        for stem, shown in [("x", "X.APP"), ("åsaZ_9-b", "åSAZ_9-B.APP")]:
            with self.subTest(stem=stem):
                app = Zorvapp().start()
                self.addCleanup(app.stop)
                self.run_to_file_name(app)
                app.send(stem + "\r")
                self.assertEqual(app.finish(WHOLE_RUN), 0)
                self.assert_screen(app, logo_with_notice(shown), "the logo")
                self.assertEqual(app.cursor(), (1, 23))


if __name__ == "__main__":
    unittest.main()
