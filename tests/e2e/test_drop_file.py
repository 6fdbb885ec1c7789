"""The program as a door named in a BBS's DOOR32.SYS: the caller on the
descriptor of its line 2 (a socket the board passes, or 1, the standard
streams, as Mystic writes it), or the local console for comm type 0, and
the caller's minutes left of line 9 bounding the run (on a clock many times
as fast): one beep a minute before, then the run ends as at a hang-up;
once the file name is in, only after the file is made.
"""

import os
import re
import tempfile
import unittest

from applicants import NOT_SYSOP
from application_files import read_bytes, scrambled
from build_tree import build_path, fast_clock
from test_appfile import interview
from test_door import DoorSteps, RUN_TIMEOUT

TIME_UP_EXIT = 253
TELNET_OFFER = b"\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f"
CLOSING_HOLD = 15  # seconds the closing screen waits for a key
STAMP = re.compile(rb"\[\d{4}-\d\d-\d\d at \d\d:\d\d\]")


def drop_file(comm_type="2", handle="5", minutes="42"):
    """A DOOR32.SYS as a BBS writes it, 11 lines ended by CR LF."""
    lines = [comm_type, handle, "38400", "Synchronet 3.19", "1", "Zed Zedson", "Zed", "50", minutes, "1", "1"]
    return "".join(line + "\r\n" for line in lines).encode()


class DropFileDoor(DoorSteps, unittest.TestCase):

    def start_door(self, text, options, env=None):
        directory = tempfile.mkdtemp(prefix="zorvapp-drop-")
        self.addCleanup(os.rmdir, directory)
        path = os.path.join(directory, "DOOR32.SYS")
        with open(path, "wb") as f:
            f.write(text)
        self.addCleanup(os.remove, path)
        return self.start(args=[path], env=env, **options)

    # What the board hands over: the drop file's comm type and handle, and
    # where the program finds the caller.
    STREAMS = [
        ("a socketpair at descriptor 5", "2", "5", {"socket": "pair", "socket_at": 5}),
        ("a TCP connection at descriptor 7", "2", "7", {"socket": "tcp", "socket_at": 7}),
        ("the standard streams, handle 1", "2", "1", {"socket": "pair"}),
        ("the local terminal", "0", "0", {}),
    ]

    def test_a_whole_interview_through_the_drop_file(self):
        for name, comm_type, handle, options in self.STREAMS:
            with self.subTest(name):
                app = self.start_door(drop_file(comm_type, handle), options)
                self.to_file_name(app)
                app.send("Zed\r")
                self.assertEqual(app.finish(RUN_TIMEOUT), 0)
                self.assert_complete_file(app, "Zed.app")
                # Telnet is spoken where the caller is on a socket.
                self.assertEqual(bytes(app.raw).startswith(TELNET_OFFER), "socket" in options)
                if "socket" in options:
                    self.assertIn(b" exit=0 complete\n", app.program.log())
                else:
                    self.assertEqual(app.tty_mode(), app.mode_before)

    def test_time_left_beeps_then_ends_the_run(self):
        # Five minutes on a clock 60 times as fast: the beep after four
        # seconds, the end after five.
        for options in ({}, {"socket": "pair", "socket_at": 5}):
            with self.subTest(**options):
                comm_type = "2" if "socket" in options else "0"
                app = self.start_door(drop_file(comm_type, minutes="5"), options, fast_clock(60))
                app.send("Ze")
                self.assertEqual(app.wait_exit(RUN_TIMEOUT), TIME_UP_EXIT)
                self.assertEqual(app.bells(), 1)
                self.assertEqual(app.files(), [])
                self.assertFalse(app.cursor_hidden())
                if "socket" in options:
                    self.assertIn(b" exit=253 time-up\n", app.program.log())
                else:
                    self.assertEqual(app.tty_mode(), app.mode_before)

    def test_time_up_after_the_stem_finishes_the_file_first(self):
        # The disk holds the work file's removal past the caller's time.
        slow_disk = build_path("libslow_work_file.so")
        self.assertTrue(os.path.exists(slow_disk), "no " + slow_disk)
        env = fast_clock(60)
        env.update(LD_PRELOAD=env["LD_PRELOAD"] + ":" + slow_disk, SLOW_REMOVAL_MS="7000", SLOW_WRITE_MS="0")
        app = self.start_door(drop_file("0", "0", minutes="5"), {}, env)
        self.to_file_name(app)
        app.send("Zed\r")
        self.assertEqual(app.wait_exit(RUN_TIMEOUT), TIME_UP_EXIT)
        self.assert_complete_file(app, "Zed.app")
        self.assertEqual(app.tty_mode(), app.mode_before)

    # The caller's last minute runs out at a moment once the stem is in: the
    # clock jumps there, past the time-up or to a few seconds before it.
    # The file is made whole every time. A time-up in the fade-out after the
    # stem's Enter ends the run once the file is made, at the closing
    # screen's fade-in, as one that falls in that fade-in does; one in the
    # closing screen's hold ends the hold, the run complete.
    AFTER_THE_STEM = [
        # moment, the jump's cue, where it jumps (seconds after the clock's start), exit code, log word
        ("the fade-out after the stem's Enter", "enter:%d" % len(NOT_SYSOP.typed()), 61, TIME_UP_EXIT, b"time-up"),
        ("the closing screen's fade-in", "removal", 61, TIME_UP_EXIT, b"time-up"),
        ("the closing screen's hold", "removal", 55, 0, b"complete"),
    ]

    def test_time_up_after_the_stem_leaves_the_whole_file(self):
        for moment, jump_at, jump_to, code, meaning in self.AFTER_THE_STEM:
            with self.subTest(moment):
                env = dict(fast_clock(1), ZORVAPP_CLOCK_JUMP_AT=jump_at, ZORVAPP_CLOCK_JUMP_TO=str(jump_to))
                app = self.start_door(drop_file(minutes="1"), {"socket": "pair", "socket_at": 5}, env)
                interview(app, NOT_SYSOP)
                # Sooner than the hold's own time would end it, and without
                # a key.
                self.assertEqual(app.wait_exit(CLOSING_HOLD - 1), code)
                self.assertEqual(app.files(), [NOT_SYSOP.stem + ".app"])
                text = scrambled(read_bytes(os.path.join(app.workdir, NOT_SYSOP.stem + ".app")))
                self.assertEqual(STAMP.sub(b"[stamp]", text), STAMP.sub(b"[stamp]", NOT_SYSOP.text))
                self.assertIn(b" exit=%d %s\n" % (code, meaning), app.program.log())


if __name__ == "__main__":
    unittest.main()
