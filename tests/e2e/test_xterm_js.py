"""xterm.js, the terminal of web BBS gateways (the npm package
@xterm/headless through xterm_js.py), as the program's terminal: it
answers the program's questions itself. The form is shown cell for cell,
glyphs and colours, once its fade-in is over; a whole interview ends in its
file; the charset is UTF-8 by the probe whatever the locale, and the fades
go in 256 colours, or in 24-bit colour where COLORTERM says so.
"""
import re
import unittest

import xterm_js
from applicants import SHORT
from places import asked_places
from test_screens import compiled_screen

RUN_TIMEOUT = 60
HANDLE = asked_places(SHORT)[0]
# Text-mode colour numbers as SGR colour indices (ANSI order), and as the
# PC shows them in 24-bit colour.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]
PC_RGB = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
          "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"]

CASES = [
    # (what, environment, the colour a PC colour is shown in, a whole interview)
    ("256 colours", {}, lambda c: "p:%d" % PC_TO_ANSI[c], True),
    ("24-bit colour", {"COLORTERM": "truecolor"}, lambda c: "rgb:" + PC_RGB[c], False),
    ("a locale without UTF-8", {"LANG": "C"}, lambda c: "p:%d" % PC_TO_ANSI[c], False),
]


class XtermJsCases(unittest.TestCase):
    def setUp(self):
        why = xterm_js.missing()
        if why is not None:
            self.skipTest("skipped: %s (tools/install-test-deps installs it)" % why)

    def form_shown_whole(self, term, shown_as):
        form = compiled_screen("form")

        def whole(screen):
            return screen.cursor == HANDLE and all(
                screen.cell(column, row)[1] == shown_as(colour)
                for row, line in enumerate(form, 1) for column, (glyph, colour) in enumerate(line, 1)
                if glyph != " ")
        return term.wait_for(whole, RUN_TIMEOUT, "the form shown whole in its colours")

    def test_the_form_cell_for_cell_and_an_interview_to_its_file(self):
        for what, env, shown_as, interview in CASES:
            with self.subTest(what):
                with xterm_js.XtermJs(env=env) as term:
                    screen = self.form_shown_whole(term, shown_as)
                    for row, line in enumerate(compiled_screen("form"), 1):
                        self.assertEqual(screen.text(1, row, 80), "".join(glyph for glyph, _ in line))
                    output = bytes(term.output)
                    self.assertIn("╔".encode("utf-8"), output, "the charset is not UTF-8")
                    self.assertEqual(re.search(rb"\x1b\[[0-9;]*[34]8;2;", output) is not None,
                                     "COLORTERM" in env, "24-bit colour")
                    self.assertEqual(b"\x1b[38;5;" in output, "COLORTERM" not in env, "256 colours")
                    if not interview:
                        term.send("\x03")
                        self.assertEqual(term.wait_exit(RUN_TIMEOUT), 255)
                        continue
                    for place, text in zip(asked_places(SHORT), SHORT.typed()):
                        term.wait_for(lambda screen: screen.cursor == place, RUN_TIMEOUT, "the cursor at %s" % (place,))
                        term.send(text + "\r")
                    term.wait_for(lambda screen: "Zed.app" in term.files() and "ZED.APP" in screen.dump(),
                                  RUN_TIMEOUT, "the closing notice")
                    term.send(" ")
                    self.assertEqual(term.wait_exit(RUN_TIMEOUT), 0)
                    self.assertEqual(term.files(), ["Zed.app"])
                    self.assertTrue(term.screen().wraps, "auto-wrap left off")


if __name__ == "__main__":
    unittest.main()
