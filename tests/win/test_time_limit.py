"""zorvapp.exe under wine bounded by the caller's time left (DOOR32.SYS
line 9) as the tests' board gives it: with one minute left the beep comes
at once, a minute before the end, and the run ends at that minute as at a
hang-up, before the stem with no file. Wine's clock cannot be sped up, so
this takes the real minute; its own module, so that ctest runs it beside
the others, with a caller on each way of handing over the socket at once.
"""
import time
import unittest

import wine
from board_call import BoardCaller
from places import FIELD_PLACES
from test_wine_door import RUN_TIMEOUT, STREAMS, BoardSteps

TIME_UP_EXIT = 253
# The beep is the minute's start: it comes with the form, long before the end.
BEEP_TIMEOUT = 20
MINUTE = 60
END_TIMEOUT = MINUTE + 60


def setUpModule():
    wine.keep_server()


class TimeLeft(BoardSteps, unittest.TestCase):

    def test_one_minute_left_beeps_then_ends_the_run(self):
        began = time.monotonic()
        callers = [(stream, self.call(minutes=1, standard=standard)) for stream, standard in STREAMS]
        for stream, app in callers:
            app.wait_for(lambda: app.bells() == 1, BEEP_TIMEOUT, "the beep on " + stream)
            app.wait_for_field(FIELD_PLACES[0], RUN_TIMEOUT)
            app.send("Ze")
        for stream, app in callers:
            with self.subTest(stream=stream):
                self.assertEqual(app.wait_exit(END_TIMEOUT), TIME_UP_EXIT)
                self.assertGreater(app.program.ended - began, MINUTE - 10, "ended before the minute was up")
                self.assertEqual(app.bells(), 1)
                self.assertEqual(app.files(), ["DOOR32.SYS"])


if __name__ == "__main__":
    unittest.main()
