"""The art compiler, tools/compile-screen-image, holds the art to its drawing
rules: the colour rule against its worked examples, the real art compiled
into the stored format, and art with one broken rule refused at the line
and column of the cell that breaks it, with no output written."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
COMPILER = os.path.join(ROOT, "tools", "compile-screen-image")
ART = os.path.join(ROOT, "images", "art")

from screen_rules import label_colours

IMAGES = {"form": "FormImage", "filename": "FileNameImage", "logo": "LogoImage"}


def replace_cell(column, text):
    """An edit of one art line: the cells from column on become text."""
    def edit(line):
        line = line.ljust(column - 1 + len(text))
        return line[:column - 1] + text + line[column - 1 + len(text):]
    return edit


# Art, file, line and the edit; the cell reported is the edit's first cell.
BROKEN_ART = [
    ("form", "glyphs", 5, 4, "a", "a label letter changed"),
    ("form", "colours", 5, 13, "F", "a placeholder in white"),
    ("form", "colours", 8, 37, "F", "the colon after E-MAiL in white"),
    ("form", "colours", 16, 62, "F", "the slash of the heading in white"),
    ("form", "glyphs", 30, 1, "x", "a character below the shown rows"),
    ("filename", "colours", 2, 71, "F", "the first P of .APP in white"),
    ("filename", "glyphs", 2, 69, "∙", "a ninth placeholder"),
    ("logo", "glyphs", 5, 75, "█", "a block outside the logo's columns"),
    ("logo", "glyphs", 3, 30, "#", "a character that is no block"),
    ("logo", "colours", 21, 1, "F", "the notice's row in white"),
    ("logo", "colours", 1, 18, "1", "a letter's cell on the outline"),
]


class ScreenArt(unittest.TestCase):
    def setUp(self):
        self.art = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.art)

    def fresh(self, art):
        for kind in ("glyphs", "colours"):
            shutil.copy(os.path.join(ART, f"{art}.{kind}"), self.art)

    def path(self, art, kind):
        return os.path.join(self.art, f"{art}.{kind}")

    def compile(self, art):
        output = os.path.join(self.art, f"{art}.cpp")
        result = subprocess.run(
            [sys.executable, COMPILER, IMAGES[art], self.path(art, "glyphs"),
             self.path(art, "colours"), output],
            capture_output=True, text=True)
        return result, output

    def edit(self, art, kind, line, edit):
        with open(self.path(art, kind), encoding="utf-8", newline="") as source:
            lines = source.read().split("\n")
        lines[line - 1] = edit(lines[line - 1])
        with open(self.path(art, kind), "w", encoding="utf-8", newline="") as out:
            out.write("\n".join(lines))

    def test_colour_rule_matches_the_worked_examples(self):
        examples = [("HANDLE :", "F777777F"), ("E-MAiL :", "F7F7777F"),
                    ("i WANNA APPLY AS :", "F7F77777F77777F77F"),
                    ("YEARS BBS'iNG :", "F77777F7777777F"), ("VOiCE # :", "F77777F7F"),
                    ("ARE YOU A SYSOP? :", "F777F777F7F7777F7F"),
                    ("ÆQVZÆ ZORViK!", "F77777F77777F"), ("FiLE? :", "F777F7F"),
                    (".APP", "FF77")]
        for text, colours in examples:
            self.assertEqual(label_colours(text), colours, text)

    def test_the_art_compiles_to_the_stored_format(self):
        for art, height in [("form", 50), ("filename", 25), ("logo", 25)]:
            with self.subTest(art=art):
                self.fresh(art)
                result, output = self.compile(art)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(output, encoding="ascii") as source:
                    data = [int(b, 16) for b in re.findall(r"0x([0-9A-F]{2})", source.read())]
                length = 80 * height * 2
                self.assertEqual(data[:6], [80, 0, height, 0, length & 255, length >> 8])
                self.assertEqual(len(data), 6 + length)

    def test_a_broken_rule_fails_at_its_line_and_column(self):
        for art, kind, line, column, text, what in BROKEN_ART:
            with self.subTest(what):
                self.fresh(art)
                self.edit(art, kind, line, replace_cell(column, text))
                result, output = self.compile(art)
                self.assertNotEqual(result.returncode, 0)
                first = result.stderr.splitlines()[0]
                place = f"{self.path(art, kind)}:{line}:{column}: "
                self.assertTrue(first.startswith(place), first)
                self.assertFalse(os.path.exists(output))

    def test_an_image_of_the_wrong_height_is_refused(self):
        self.fresh("form")
        for kind in ("glyphs", "colours"):
            with open(self.path("form", kind), encoding="utf-8") as source:
                lines = source.read().split("\n")
            with open(self.path("form", kind), "w", encoding="utf-8") as out:
                out.write("\n".join(lines[:25]) + "\n")
        result, _ = self.compile("form")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("25 rows, where FormImage has 50", result.stderr)

if __name__ == "__main__":
    unittest.main()
