"""The terminal's palette after a run equals the palette before it, on every
way out (a complete run, a run-time error, a Ctrl-Break in a field and one
during a fade) and for each way of showing the fades: a terminal that
answers the OSC 4 query, the Linux console, a 24-bit colour terminal and a
plain 16-colour one. The harness plays the terminal; the palette it ends
with is worked out from the OSC 4 sets and OSC 104 resets, or the Linux
console's ESC ] P sets and ESC ] R reset, in the program's output.
"""
import os
import re
import unittest

from harness import XTERM_16, Zorvapp

RUN_TIMEOUT = 60

# The Linux console's own colours before the program; ESC ] R brings them back.
LINUX_16 = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

OSC = re.compile(rb"\x1b\](?:P([0-9a-fA-F]{7})|(R)|([^\x07\x1b]*)(?:\x07|\x1b\\))")

# Where the cursor waits for each answer, and the answer.
FIELDS = [
    ((13, 5), "Zorro"), ((57, 5), "Courier"), ((16, 6), "Kalle Anka"), ((76, 6), "17"),
    ((19, 7), "None"), ((15, 8), "46-8-123456"), ((40, 8), "k@example.se"), ((20, 9), "4"),
    ((42, 9), "486DX2"), ((70, 9), "28800"), ((23, 10), "N"),
    ((22, 12), "Blue Moon"), ((66, 12), "46-8-555"), ((22, 13), "Night Owl"), ((66, 13), "46-31-7"),
    ((3, 17), "I draw."), ((3, 18), ""),
]
STEM = ((61, 2), "Zorro")


def to_16_bits(digits):
    """An X11 colour component of 1 to 4 hex digits, scaled to 16 bits."""
    return int(digits, 16) * 0xFFFF // ((1 << (4 * len(digits))) - 1)


def parse_colour(text):
    m = re.fullmatch(rb"rgb:([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})", text)
    if m:
        return tuple(to_16_bits(g) for g in m.groups())
    m = re.fullmatch(rb"#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})", text)
    if m:
        return tuple(to_16_bits(g) for g in m.groups())
    raise AssertionError("colour not understood: %r" % text)


def as_16_bits(palette):
    return {i: tuple(c * 0x101 for c in rgb) for i, rgb in enumerate(palette)}


class PlayedTerminal:
    """The colours a terminal holds after the output, from its colours before."""

    def __init__(self, initial, linux):
        self.initial = as_16_bits(initial)
        self.colours = dict(self.initial)
        self.linux = linux
        self.sets = 0

    def reset(self, index):
        if index in self.initial:
            self.colours[index] = self.initial[index]
        else:
            self.colours.pop(index, None)

    def take(self, output):
        for m in OSC.finditer(output):
            linux_set, linux_reset, body = m.groups()
            if linux_set and self.linux:
                self.sets += 1
                self.colours[int(linux_set[0:1], 16)] = tuple(
                    to_16_bits(linux_set[i:i + 2]) for i in (1, 3, 5))
            elif linux_set or linux_reset:
                self.sets += 1 if linux_set else 0
                if linux_reset and self.linux:
                    self.colours = dict(self.initial)
            elif body.startswith(b"4;"):
                fields = body[2:].split(b";")
                for index, colour_text in zip(fields[0::2], fields[1::2]):
                    if colour_text != b"?":
                        self.sets += 1
                        self.colours[int(index)] = parse_colour(colour_text)
            elif body == b"104":
                self.colours = dict(self.initial)
            elif body.startswith(b"104;"):
                for index in body[4:].split(b";"):
                    self.reset(int(index))


MEANS = {
    # name: (harness options, the terminal's colours before, Linux console)
    "osc4": (dict(palette=XTERM_16), XTERM_16, False),
    "linux": (dict(term="linux"), LINUX_16, True),
    "truecolor": (dict(env={"COLORTERM": "truecolor"}), XTERM_16, False),
    "plain": (dict(), XTERM_16, False),
}

# The means that show the fades through the terminal's palette.
PALETTE_MEANS = ("osc4", "linux")


def answer(app, fields):
    for (column, row), text in fields:
        app.wait_for_cursor(column, row, timeout=RUN_TIMEOUT)
        app.send(text + "\r")


def complete_run(app):
    answer(app, FIELDS + [STEM])
    return app.wait_exit(timeout=RUN_TIMEOUT)


def runtime_error(app):
    os.mkdir(os.path.join(app.workdir, STEM[1] + ".app"))
    answer(app, FIELDS + [STEM])
    return app.wait_exit(timeout=RUN_TIMEOUT)


def break_in_a_field(app):
    app.wait_for_cursor(13, 5, timeout=RUN_TIMEOUT)
    app.send("Zor")
    app.wait_for_text(13, 5, "Zor")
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
        options, before, linux = MEANS[means]
        for way, (run, expected_code) in WAYS_OUT.items():
            with self.subTest(way=way):
                with Zorvapp(**options) as app:
                    code = run(app)
                    output = app.output_bytes()
                if expected_code is None:
                    self.assertNotIn(code, (0, 255), "a file error ends with its own code")
                else:
                    self.assertEqual(code, expected_code)
                terminal = PlayedTerminal(before, linux)
                terminal.take(output)
                if means in PALETTE_MEANS:
                    self.assertGreater(terminal.sets, 0, "the fades did not reach the palette")
                else:
                    self.assertEqual(terminal.sets, 0, "colours set on a terminal without a palette")
                self.assertEqual(terminal.colours, terminal.initial)

    def test_terminal_that_answers_the_palette_query(self):
        self.check("osc4")

    def test_linux_console(self):
        self.check("linux")

    def test_truecolor_terminal(self):
        self.check("truecolor")

    def test_plain_terminal(self):
        self.check("plain")


class TrackerSelfCheck(unittest.TestCase):
    """The played terminal's own rules, on hand-made output."""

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
                terminal = PlayedTerminal(LINUX_16 if linux else XTERM_16, linux)
                terminal.take(output)
                self.assertEqual(terminal.colours[1], colour_1)
                self.assertEqual(20 in terminal.colours, leftover)


if __name__ == "__main__":
    unittest.main()
