"""The program as a door in the wild, tried as a caller, a sysop and a local
user would: telnet bytes and slow links, hang-ups and signals at the worst
moments, runs side by side, a stalled link, a flood of keys and closed
standard streams. Each case checks the exit code, the files left and what
the terminal shows or is left in.
"""

import fcntl
import os
import platform
import resource
import signal
import struct
import subprocess
import tempfile
import termios
import unittest

from applicants import SHORT
from application_files import answer_after_label, read_bytes, scrambled
from build_tree import build_path, fast_clock, start_on_streams
from harness import Zorvapp, binary_path
from test_interview import APPLY_AS, FILE_NAME, HANDLE, InterviewSteps
from waiting import wait_until

RUN_TIMEOUT = 60
DRAIN_PATIENCE = 1.0  # seconds a stalled link is given at exit
POLL_CALL = "7"  # on x86-64, as /proc/PID/syscall names it
RUN_WAIT_DESCRIPTORS = 3
EXIT_DRAIN_DESCRIPTORS = 2
# A key wait sleeps at most a minute at a time: its next step, the idle
# caller's beep, is minutes away; with output waiting for a caller who
# reads nothing, until that caller has been silent for a minute.
KEY_WAIT_SLEEP = 60000
KEY_WAIT_SLEEP_LEAST = 50000
F_SETPIPE_SZ = 1031
# The short interview's fields, as one paste.
ANSWERS = "".join(answer + "\r" for answer in SHORT.typed_fields())


def interview_keys(reason):
    return ANSWERS + reason + "\r\r"


class DoorSteps(InterviewSteps):

    def to_file_name(self, app, reason="I code"):
        app.send(interview_keys(reason))
        app.wait_for_field(FILE_NAME)

    def stem_accepted(self, app):
        """The stem's Enter was taken: the cursor goes away for the fade."""
        app.wait_for(app.cursor_hidden, what="the cursor hidden after the stem")

    def assert_complete_file(self, app, name, reason=b"I code"):
        self.assertEqual(app.files(), [name])
        text = scrambled(read_bytes(os.path.join(app.workdir, name)))
        self.assertTrue(text.endswith(b"\r\n"), text)
        self.assertIn(b"\r\n" + reason + b"\r\n", text)
        self.assertEqual(answer_after_label(read_bytes(os.path.join(app.workdir, name)), b"       HANDLE : "),
                         b"Zed")


class Telnet(DoorSteps, unittest.TestCase):
    """A TCP door hands the program a telnet client's bytes on a socket;
    anywhere else every byte is typed."""

    NEGOTIATION = (b"\xff\xfd\x03\xff\xfb\x18\xff\xfb\x1f\xff\xfd\x01"
                   b"\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfa\x18\x00XTERM\xff\xf0")

    def test_negotiation_is_neither_typed_nor_a_break(self):
        app = self.start(socket="pair", lang="C")
        dots = app.text(HANDLE[0], HANDLE[1], 12)
        app.send(self.NEGOTIATION + b"Z\xff\xfb\x01ed")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Zed")
        self.assertEqual(app.text(HANDLE[0] + 3, HANDLE[1], 9), dots[3:])
        self.assertTrue(app.running())
        app.send(b"\xff\xf4")
        self.assertEqual(app.wait_exit(), 255)
        self.assertEqual(app.files(), [])

    def test_255_244_is_typed_on_a_terminal_and_a_break_on_a_socket(self):
        # In code page 437 the bytes are a no-break space and a top half
        # integral; to a telnet client's peer, Interrupt Process.
        for stream in ({}, {"pipe": True}, {"socket": "pair"}):
            with self.subTest(**stream):
                app = self.start(lang="C", **stream)
                app.send(b"\xff\xf4x")
                if "socket" in stream:
                    self.assertEqual(app.wait_exit(), 255)
                    continue
                # The no-break space is drawn as the blank it looks like.
                app.wait_for_text(HANDLE[0], HANDLE[1], " \u2320x")
                self.assertTrue(app.running())

    def test_a_lost_se_swallows_not_the_rest_of_the_run(self):
        app = self.start(socket="pair", lang="C")
        app.send(b"\xff\xfa\x18\x00xterm" + b"\x03" * 100)
        self.assertEqual(app.wait_exit(), 255)


IDLE_EXIT = 254


class ClosingScreen(DoorSteps, unittest.TestCase):
    """After a complete run the closing screen stays until a key, for 15
    seconds (here on a clock 15 times as fast) or until the input ends."""

    CASES = [
        ("a key", {}),
        ("a key", {"socket": "pair"}),
        ("its time", {"pipe": True}),
        ("the end of input", {}),
        ("the end of input", {"pipe": True}),
    ]

    def test_held_until_a_key_its_time_or_the_end_of_input(self):
        for ending, options in self.CASES:
            with self.subTest(ending=ending, **options):
                app = self.start(**dict(options, env=fast_clock(15)) if ending == "its time" else options)
                self.to_file_name(app)
                app.send("Zed\r")
                app.wait_for(app.closing_screen_held, RUN_TIMEOUT, "the closing screen held")
                self.assertTrue(app.running())
                if ending == "a key":
                    app.send("q")
                elif ending == "the end of input":
                    app.close_input()
                self.assertEqual(app.wait_exit(), 0)
                self.assert_complete_file(app, "Zed.app")
                self.assertIn("NOW UPLOAD THE FiLE ZED.APP TO", app.dump())


class IdleCaller(DoorSteps, unittest.TestCase):
    """A caller who types nothing: a beep after ten minutes, the end after
    eleven (here on a clock 600 times as fast), at any key wait."""

    def test_beeped_at_then_ended_without_a_file(self):
        for where, options in [("the form", {}), ("the form", {"socket": "pair"}), ("the file name", {})]:
            with self.subTest(where=where, **options):
                app = self.start(env=fast_clock(600), **options)
                app.send("Ze")
                if where == "the file name":
                    app.send("\b\b" + interview_keys("I code"))
                self.assertEqual(app.wait_exit(), IDLE_EXIT)
                self.assertEqual(app.bells(), 1)
                self.assertEqual(app.files(), [])
                if not app.pipe:
                    self.assertEqual(app.tty_mode(), app.mode_before)
                    self.assertFalse(app.cursor_hidden())


class Paste(DoorSteps, unittest.TestCase):

    def test_a_paste_into_a_full_field_rings_once_and_moves_on(self):
        # 88 keys beyond the handle's 12 cells; at 200 ms a beep they would
        # hold the form for 17.6 s.
        app = self.start()
        app.send("x" * 100 + "\rCoder")
        app.wait_for_text(APPLY_AS[0], APPLY_AS[1], "Coder", timeout=5)
        self.assertEqual(app.bells(), 1)


class StopsFromOutside(DoorSteps, unittest.TestCase):
    """A shell's job control stops the run: the terminal is as found while
    it is stopped, and raw and drawn again once it continues."""

    def test_the_terminal_given_back_while_stopped(self):
        for name in ("SIGTSTP", "SIGTTIN", "SIGTTOU"):
            with self.subTest(signal=name):
                app = self.start(shell_job=True)
                app.send("Ze")
                app.wait_for_text(HANDLE[0], HANDLE[1], "Ze")
                running_mode = app.tty_mode()
                os.kill(app.program.pid, getattr(signal, name))
                app.wait_for(app.program.stopped, what="the run stopped")
                self.assertEqual(app.tty_mode(), app.mode_before)
                app.wait_for(lambda: not app.cursor_hidden() and app.wraps(), what="cursor and wrap back")
                with app.lock:
                    app.stream.feed("\x1b[2J")
                os.kill(app.program.pid, signal.SIGCONT)
                app.wait_for(lambda: app.tty_mode() == running_mode, what="raw mode again")
                app.wait_for(lambda: "APPLiCATiON" in app.dump(), what="the whole form drawn again")
                app.send("d")
                app.wait_for_text(HANDLE[0], HANDLE[1], "Zed")
                self.assertEqual(app.cursor(), (HANDLE[0] + 3, HANDLE[1]))
                self.assertFalse(app.wraps())


class SplitSequences(DoorSteps, unittest.TestCase):

    def test_arrow_split_by_a_slow_link_is_not_typed(self):
        # The Escape goes out once the terminal's answer is in, during the
        # opening fades; the rest only when the form is up, a second later.
        app = Zorvapp().start()
        self.addCleanup(app.stop)
        app.wait_for(lambda: app.replies, what="the terminal's answer")
        app.send("\x1b")
        app.wait_for_field(HANDLE)
        app.send("[Dx")
        app.wait_for_text(HANDLE[0], HANDLE[1], "x")
        self.assertEqual(app.cursor(), (HANDLE[0] + 1, HANDLE[1]))
        self.assertNotEqual(app.text(HANDLE[0] + 1, HANDLE[1], 2), "[D")

    def test_control_strings_and_mouse_reports_are_not_typed(self):
        app = self.start()
        app.send("\x1bP1$r0m\x1b\\Z\x1b_Gi=1;OK\x1b\\\x1b[M !!e\x1b[<0;3;4Md")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Zed")
        self.assertEqual(app.cursor(), (HANDLE[0] + 3, HANDLE[1]))


class NothingLost(DoorSteps, unittest.TestCase):
    """A hang-up or a signal right after the stem: the file is made first."""

    def test_hang_up_right_after_the_stem(self):
        app = self.start(pipe=True)
        self.to_file_name(app)
        app.send("Zed\r")
        self.stem_accepted(app)
        app.close_input()
        self.assertEqual(app.wait_exit(RUN_TIMEOUT), 129)
        self.assert_complete_file(app, "Zed.app")

    def test_sigterm_right_after_the_stem(self):
        app = self.start()
        self.to_file_name(app)
        app.send("Zed\r")
        self.stem_accepted(app)
        os.kill(app.program.pid, signal.SIGTERM)
        self.assertEqual(app.wait_exit(RUN_TIMEOUT), 143)
        self.assert_complete_file(app, "Zed.app")
        self.assertEqual(app.tty_mode(), app.mode_before)

    def test_sigterm_with_the_stems_enter_in_the_last_packet(self):
        # A door's peer that hangs up signals the run as its last bytes
        # arrive. Held stopped, the run meets the Enter and the signal in
        # the same wake.
        app = self.start(pipe=True)
        self.to_file_name(app)
        os.kill(app.program.pid, signal.SIGSTOP)
        app.send("Zed\r")
        os.kill(app.program.pid, signal.SIGTERM)
        os.kill(app.program.pid, signal.SIGCONT)
        self.assertEqual(app.wait_exit(RUN_TIMEOUT), 143)
        self.assert_complete_file(app, "Zed.app")

    def test_a_stop_reports_although_a_signal_is_pending(self):
        # The application file's name is a directory: the stop comes while
        # SIGTERM waits, and its report must still come out.
        app = Zorvapp(pipe=True)
        os.mkdir(os.path.join(app.workdir, "Zed.app"))
        app.start()
        self.addCleanup(app.stop)
        app.wait_for_field(HANDLE)
        self.to_file_name(app)
        app.send("Zed\r")
        self.stem_accepted(app)
        os.kill(app.program.pid, signal.SIGTERM)
        self.assertEqual(app.wait_exit(RUN_TIMEOUT), 21)
        self.assertIn(b"Runtime error 021 at 0002:0030.\r\n", app.output_bytes())


class SideBySide(DoorSteps, unittest.TestCase):
    """Two lines of a board run the door in one directory, on a slow disk."""

    def slow_disk(self):
        library = build_path("libslow_work_file.so")
        self.assertTrue(os.path.exists(library), "no " + library)
        return {"LD_PRELOAD": library}

    def test_two_runs_each_get_their_own_file(self):
        directory = tempfile.mkdtemp(prefix="zorvapp-two-lines-")
        self.addCleanup(subprocess.run, ["rm", "-rf", directory])
        apps = []
        for reason in ("first line", "second line"):
            app = Zorvapp(pipe=True, workdir=directory, env=self.slow_disk()).start()
            self.addCleanup(app.stop)
            app.wait_for_field(HANDLE)
            apps.append(app)
        for app, reason in zip(apps, ("first line", "second line")):
            self.to_file_name(app, reason)
        for app, stem in zip(apps, ("One", "Two")):
            app.send(stem + "\r")
        for app in apps:
            self.assertEqual(app.finish(RUN_TIMEOUT), 0, app.output_bytes()[-200:])
        self.assertEqual(sorted(os.listdir(directory)), ["One.app", "Two.app"])
        self.assertIn(b"\r\nfirst line\r\n", scrambled(read_bytes(os.path.join(directory, "One.app"))))
        self.assertIn(b"\r\nsecond line\r\n", scrambled(read_bytes(os.path.join(directory, "Two.app"))))
        self.assertNotIn(b"second", scrambled(read_bytes(os.path.join(directory, "One.app"))))


class Signals(DoorSteps, unittest.TestCase):
    """Every signal that would end the program gives the terminal back."""

    ENDING = ["SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGPWR", "SIGVTALRM", "SIGXCPU"]

    def test_each_ends_the_run_with_the_terminal_restored(self):
        apps = {}
        for name in self.ENDING:
            apps[name] = self.start()
        for name, app in apps.items():
            with self.subTest(signal=name):
                number = getattr(signal, name)
                os.kill(app.program.pid, number)
                self.assertEqual(app.wait_exit(), 128 + number)
                self.assertEqual(app.tty_mode(), app.mode_before)
                self.assertFalse(app.cursor_hidden())

    def test_stopped_and_continued_the_run_is_raw_and_redrawn(self):
        app = self.start()
        app.send("Ze")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Ze")
        running_mode = app.tty_mode()
        os.kill(app.program.pid, signal.SIGSTOP)
        # What a shell does while the run is stopped: its own mode, its own
        # output over the screen.
        termios.tcsetattr(app.program.input, termios.TCSANOW, app.mode_before)
        with app.lock:
            app.stream.feed("\x1b[2J")
        os.kill(app.program.pid, signal.SIGCONT)
        app.wait_for(lambda: app.tty_mode() == running_mode, what="raw mode again")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Ze")
        app.wait_for(lambda: "APPLiCATiON" in app.dump(), what="the whole form drawn again")
        app.send("d")
        app.wait_for_text(HANDLE[0], HANDLE[1], "Zed")
        self.assertEqual(app.cursor(), (HANDLE[0] + 3, HANDLE[1]))


class StalledLink(DoorSteps, unittest.TestCase):
    """The caller's side stops reading: a small pipe that no one empties."""

    def start_stalled(self, keys=b""):
        process, workdir, read_end = self.spawn_stalled(keys)
        # Before the form nothing big is drawn; the form's first frame is
        # larger than the pipe, so the pipe fills when it is tried.
        wait_until(lambda: pipe_full(read_end), "the program to fill the stalled pipe")
        return process, workdir

    def spawn_stalled(self, keys=b"", colorterm=""):
        workdir = tempfile.mkdtemp(prefix="zorvapp-stalled-")
        self.addCleanup(subprocess.run, ["rm", "-rf", workdir])
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
        process = start_on_streams(workdir, stdout=write_end, env={"COLORTERM": colorterm})
        os.close(write_end)
        self.addCleanup(os.close, read_end)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        process.stdin.write(keys)
        process.stdin.flush()
        return process, workdir, read_end

    def test_sigterm_ends_the_run(self):
        process, _ = self.start_stalled()
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(10), 143)

    def test_a_second_signal_ends_the_wait_at_exit(self):
        if platform.machine() != "x86_64":
            self.skipTest("reads the x86-64 poll call's arguments")
        # In 24-bit colour the way out redraws every cell, far more than the
        # full pipe takes, so the wait at exit has bytes to wait for.
        process, _, _ = self.spawn_stalled(colorterm="truecolor")
        wait_until(lambda: polls(process.pid, RUN_WAIT_DESCRIPTORS, KEY_WAIT_SLEEP, KEY_WAIT_SLEEP_LEAST),
                   "the form's key wait")
        process.send_signal(signal.SIGTERM)
        wait_until(lambda: polls(process.pid, EXIT_DRAIN_DESCRIPTORS), "the wait at exit")
        process.send_signal(signal.SIGTERM)
        # Well within the second that a stalled link is given at exit.
        self.assertEqual(process.wait(DRAIN_PATIENCE / 2), 143)

    def test_a_whole_interview_finishes(self):
        process, workdir = self.start_stalled((interview_keys("stalled") + "Zed\r").encode())
        process.stdin.close()
        self.assertEqual(process.wait(RUN_TIMEOUT), 0)
        self.assertEqual(os.listdir(workdir), ["Zed.app"])


def polls(pid, descriptors, timeout=None, least=None):
    """Blocked in poll on that many descriptors (and with that time limit,
    or one from least to it): the run's waits poll the signal wake, the
    input and the output; the drain at exit only the output and the wake."""
    with open("/proc/%d/syscall" % pid) as f:
        fields = f.read().split()
    if len(fields) < 4 or fields[0] != POLL_CALL or int(fields[2], 16) != descriptors:
        return False
    return timeout is None or (least if least is not None else timeout) <= int(fields[3], 16) <= timeout


def pipe_full(read_end):
    """Part of the form is in: the start's question and clear are a few
    hundred bytes, and the form's frame (5 KB) never fits the small pipe,
    whose room the kernel counts in pages, so that the first piece of it
    fills the pipe."""
    waiting = struct.unpack("i", fcntl.ioctl(read_end, termios.FIONREAD, b"\0\0\0\0"))[0]
    return waiting >= 1000


class Flood(DoorSteps, unittest.TestCase):
    """A paste of 5000 keys into a field that holds far fewer."""

    def test_ctrl_c_after_the_paste_ends_the_run(self):
        app = self.start()
        app.send("x" * 5000)
        app.wait_for(lambda: app.bells() > 0, what="the full field's first beep")
        app.send("\x03")
        self.assertEqual(app.wait_exit(), 255)
        self.assertLess(app.bells(), 100)

    def test_a_caller_gone_after_the_paste_ends_the_run_at_once(self):
        app = self.start(pipe=True)
        app.send("x" * 5000)
        app.close_input()
        self.assertEqual(app.wait_exit(), 129)


class FileSizeLimit(unittest.TestCase):
    """A sysop's file-size limit (ulimit -f) smaller than an application."""

    def test_the_write_fails_and_the_stop_reports_it(self):
        workdir = tempfile.mkdtemp(prefix="zorvapp-limit-")
        self.addCleanup(subprocess.run, ["rm", "-rf", workdir])

        def limit_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

        keys = (interview_keys("limited") + "Zed\r").encode()
        run = start_on_streams(workdir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limit_files)
        self.addCleanup(lambda: run.poll() is None and run.kill())
        stdout, _ = run.communicate(keys, timeout=RUN_TIMEOUT)
        self.assertEqual(run.returncode, 27)  # EFBIG
        self.assertIn(b"Runtime error 027 at 0001:0040.\r\n", stdout)
        self.assertEqual(os.listdir(workdir), ["TEMP.$$$"])


class StandardStreams(unittest.TestCase):
    """Started with standard streams closed, as a careless script may."""

    def run_closed(self, redirections):
        workdir = tempfile.mkdtemp(prefix="zorvapp-closed-")
        self.addCleanup(subprocess.run, ["rm", "-rf", workdir])
        result = subprocess.run(["sh", "-c", 'exec "$0" ' + redirections, binary_path()], cwd=workdir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        return result.returncode, os.listdir(workdir)

    def test_closed_input_is_a_hang_up(self):
        self.assertEqual(self.run_closed("<&-"), (129, []))

    def test_all_three_closed(self):
        self.assertEqual(self.run_closed("<&- >&- 2>&-"), (129, []))


if __name__ == "__main__":
    unittest.main()
