"""A caller on a slow link (tests/support/slow_link.py: a TCP door read at
960 bytes a second through a small receive buffer, a telnet client): what
is typed while the form's fade-in is still on its way is all taken, in
order, and echoed once the fade has ended.
"""

import unittest

from harness import Zorvapp, binary_path
from places import FIELD_PLACES
from slow_link import SlowLink

HANDLE = FIELD_PLACES[0]
PACE = 960
RUN_TIMEOUT = 60
TYPED = "Zorro"


class SlowCaller(Zorvapp):
    """The harness's terminal and screen, the program behind a slow link."""

    def start(self):
        self.program = SlowLink(binary_path(), self.workdir, self.environment, PACE)
        return self._start_reading()


class KeysDuringAFade(unittest.TestCase):

    def test_keys_typed_during_the_fade_in_are_echoed_after_it(self):
        app = SlowCaller(terminal="xterm").start()
        self.addCleanup(app.stop)
        black = [(0, 0, 0)] * 16
        app.wait_for(lambda: app.colours_now() == black and "APPLiCATiON" in app.dump(), RUN_TIMEOUT,
                     "the form drawn in black")
        app.wait_for(lambda: app.colours_now() != black, RUN_TIMEOUT, "the form's fade-in")
        beyond = app.text(HANDLE[0] + len(TYPED), HANDLE[1], 1)
        for key in TYPED:
            app.send(key)
        self.assertTrue(app.cursor_hidden(), "the fade had ended before the keys were typed")
        app.wait_for_text(HANDLE[0], HANDLE[1], TYPED, RUN_TIMEOUT)
        app.wait_for(lambda: not app.cursor_hidden(), RUN_TIMEOUT, "the cursor shown")
        self.assertEqual(app.cursor(), (HANDLE[0] + len(TYPED), HANDLE[1]))
        self.assertEqual(app.text(HANDLE[0], HANDLE[1], len(TYPED) + 1), TYPED + beyond)

if __name__ == "__main__":
    unittest.main()
