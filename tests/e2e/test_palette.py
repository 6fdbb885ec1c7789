"""The terminal's palette after a run equals the palette before it, on every
way out (a complete run, a run-time error, a Ctrl-Break in a field and one
during a fade) and for each way of showing the fades: a terminal that
answers the OSC 4 query, the Linux console, a 24-bit colour terminal, a
256-colour one, GNU screen, a plain 16-colour one and a CTerm BBS client. The harness plays the terminal; the palette it ends
with is worked out from the OSC 4 sets and OSC 104 resets, or the Linux
console's ESC ] P sets and ESC ] R reset, in the program's output.
"""
import os
import re
import unittest

import pyte

from applicants import SHORT
from harness import TERMINALS, Zorvapp
from places import FIELD_PLACES, asked_places
from pty_terminal import AnsweringTerminal

RUN_TIMEOUT = 60

# Where the cursor waits for each answer, and the answer; the stem apart.
FIELDS = list(zip(asked_places(SHORT), SHORT.typed()))[:-1]
STEM = (asked_places(SHORT)[-1], SHORT.stem)


MEANS = {
    # name: (harness options, the terminal that takes the output)
    "osc4": (dict(terminal="xterm"), "xterm"),
    "linux": (dict(term="linux"), "linux"),
    "truecolor": (dict(env={"COLORTERM": "truecolor"}), "vt100"),
    "plain": (dict(term="xterm"), "vt100"),
    "256 colours": (dict(), "vt100"),
    "screen": (dict(terminal="screen", env={"COLORTERM": "truecolor"}), "screen"),
    "cterm": (dict(terminal="cterm", lang="C"), "cterm"),
}

# The means that show the fades through the terminal's palette.
PALETTE_MEANS = ("osc4", "linux", "cterm")


def answer(app, fields):
    for (column, row), text in fields:
        app.wait_for_cursor(column, row, timeout=RUN_TIMEOUT)
        app.send(text + "\r")


def complete_run(app):
    answer(app, FIELDS + [STEM])
    return app.finish(timeout=RUN_TIMEOUT)


def runtime_error(app):
    os.mkdir(os.path.join(app.workdir, STEM[1] + ".app"))
    answer(app, FIELDS + [STEM])
    return app.wait_exit(timeout=RUN_TIMEOUT)


def break_in_a_field(app):
    app.wait_for_cursor(*FIELD_PLACES[0], timeout=RUN_TIMEOUT)
    app.send("Zor")
    app.wait_for_text(*FIELD_PLACES[0], "Zor")
    app.send("\x03")
    return app.wait_exit(timeout=RUN_TIMEOUT)


def break_during_a_fade(app):
    answer(app, FIELDS[:-1])
    (column, row), _ = FIELDS[-1]
    app.wait_for_cursor(column, row, timeout=RUN_TIMEOUT)
    app.send("\r\x03")
    return app.wait_exit(timeout=RUN_TIMEOUT)


WAYS_OUT = {
    # name: (what the run does, the exit code it must end with; None: a file error's)
    "complete run": (complete_run, 0),
    "run-time error": (runtime_error, None),
    "Ctrl-Break in a field": (break_in_a_field, 255),
    "Ctrl-Break during a fade": (break_during_a_fade, 255),
}


class PaletteAfterTheRun(unittest.TestCase):
    def check(self, means):
        options, terminal_name = MEANS[means]
        for way, (run, expected_code) in WAYS_OUT.items():
            with self.subTest(way=way):
                with Zorvapp(**options) as app:
                    code = run(app)
                    output = app.output_bytes()
                if expected_code is None:
                    self.assertNotIn(code, (0, 255), "a file error ends with its own code")
                else:
                    self.assertEqual(code, expected_code)
                terminal = AnsweringTerminal(TERMINALS[terminal_name])
                terminal.take(output)
                if means in PALETTE_MEANS:
                    self.assertGreater(terminal.colour_sets, 0, "the fades did not reach the palette")
                else:
                    self.assertEqual(terminal.colour_sets, 0, "colours set on a terminal without a palette")
                self.assertEqual(terminal.colours, terminal.initial)
                self.assertEqual(terminal.defaults, terminal.initial_defaults, "the default colours")

    def test_terminal_that_answers_the_palette_query(self):
        self.check("osc4")

    def test_linux_console(self):
        self.check("linux")

    def test_truecolor_terminal(self):
        self.check("truecolor")

    def test_plain_terminal(self):
        self.check("plain")

    def test_256_colour_terminal(self):
        self.check("256 colours")

    def test_gnu_screen(self):
        self.check("screen")

    def test_cterm_bbs_client(self):
        self.check("cterm")


# A shell's screen as the run finds it, and as it fades: only the two cells
# of the charset's probe at row 2 are blanked, the rest stays to fade.
SHELL_ROWS = ["$ ls -l", "total 8 drwxr-xr-x 2 zed zed 4096 inbox", "$ zorvapp"]
SHELL_ROWS_SEEN_FADING = ["$ ls -l", "  tal 8 drwxr-xr-x 2 zed zed 4096 inbox", "$ zorvapp"]


def shell_rows_while_fading(output):
    """The shell's rows on a terminal that shows the output before the clear."""
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    stream.feed("\r\n".join(SHELL_ROWS).encode() + b"\r\n")
    stream.feed(output)
    return [screen.display[row].rstrip() for row in range(len(SHELL_ROWS))]


class TheFirstFadeOut(unittest.TestCase):
    """What the terminal showed before the run (a shell, a board's menu)
    fades with its palette and default colours and is cleared only once
    black; where nothing can fade it, it is cleared at once."""

    def test_the_terminals_own_screen_fades_before_the_clear(self):
        for means in ("osc4", "truecolor", "plain"):
            with self.subTest(means=means):
                options, terminal_name = MEANS[means]
                with Zorvapp(**options) as app:
                    break_in_a_field(app)
                    output = app.output_bytes()
                before_the_clear = output[:output.index(b"\x1b[2J")]
                steps = re.findall(rb"\x1b\]10;(rgb:[0-9a-f/]+)\x1b\\", before_the_clear)
                if means == "osc4":
                    self.assertGreaterEqual(len(set(steps)), 16, steps)
                    self.assertEqual(steps[-1], b"rgb:00/00/00")
                    self.assertIn(b"\x1b]4;15;rgb:00/00/00", before_the_clear)
                    self.assertEqual(shell_rows_while_fading(before_the_clear), SHELL_ROWS_SEEN_FADING)
                else:
                    self.assertEqual(steps, [])
                    self.assertNotIn(b"\x1b]4;15;rgb:", before_the_clear)


class TrackerSelfCheck(unittest.TestCase):
    """The answering terminal's palette rules, on hand-made output."""

    def test_sets_and_resets(self):
        cases = [
            # (output, Linux console, colour 1 after, colour 20 left over)
            (b"\x1b]4;1;rgb:0000/0000/0000\x1b\\", False, (0, 0, 0), False),
            (b"\x1b]4;1;rgb:00/00/00\x07\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", False, (0xCDCD, 0, 0), False),
            (b"\x1b]4;1;#000000\x1b\\\x1b]104\x1b\\", False, (0xCDCD, 0, 0), False),
            (b"\x1b]4;1;rgb:0/0/0\x1b\\\x1b]104;1\x1b\\", False, (0xCDCD, 0, 0), False),
            (b"\x1b]4;20;rgb:1/2/3\x1b\\", False, (0xCDCD, 0, 0), True),
            (b"\x1b]4;20;rgb:1/2/3\x1b\\\x1b]104;20\x1b\\", False, (0xCDCD, 0, 0), False),
            (b"\x1b]P1102030", True, (0x1010, 0x2020, 0x3030), False),
            (b"\x1b]P1102030\x1b]R", True, (0xAAAA, 0, 0), False),
        ]
        for output, linux, colour_1, leftover in cases:
            with self.subTest(output=output):
                terminal = AnsweringTerminal(TERMINALS["linux" if linux else "vt100"])
                terminal.take(output)
                self.assertEqual(terminal.colours[1], colour_1)
                self.assertEqual(20 in terminal.colours, leftover)


if __name__ == "__main__":
    unittest.main()
