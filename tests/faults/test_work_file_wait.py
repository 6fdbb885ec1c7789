"""The wait for another run's TEMP.$$$, with the real program on pipes: a
lock on the directory held by another process delays nothing; a TEMP.$$$
held by another process, or by a run stopped in its file phase, is waited
for a few seconds and then replaced; a signal or hang-up during that wait
ends the run once its file is complete.
"""
import fcntl
import os
import platform
import shutil
import signal
import tempfile
import unittest

from applicants import SHORT, Applicant
from application_files import read_bytes, scrambled
from build_tree import build_path, start_on_streams
from waiting import wait_until

SLOW_DISK = build_path("libslow_work_file.so")
RUN_TIMEOUT = 30
CLOCK_NANOSLEEP_CALL = "230"  # on x86-64, as /proc/PID/syscall names it: only the wait sleeps so


def keys(reason, stem):
    """A whole interview as one paste, with its own reason and stem."""
    return ("\r".join(Applicant(SHORT.fields, [reason], stem).typed()) + "\r").encode()


def in_the_wait(pid):
    with open("/proc/%d/syscall" % pid) as f:
        return f.read().split()[0] == CLOCK_NANOSLEEP_CALL


def end(run, ending):
    if ending == "hang-up":
        run.stdin.close()
    else:
        run.send_signal(ending)
    return True


class WorkFileWait(unittest.TestCase):

    def directory(self):
        directory = tempfile.mkdtemp(prefix="zorvapp-wait-")
        self.addCleanup(shutil.rmtree, directory, True)
        return directory

    def start(self, directory, reason, stem, env=None):
        run = start_on_streams(directory, env=env)
        self.addCleanup(lambda: run.poll() is None and run.kill())
        run.stdin.write(keys(reason, stem))
        run.stdin.flush()
        return run

    def hold(self, path, flags):
        fd = os.open(path, flags)
        self.addCleanup(os.close, fd)
        fcntl.flock(fd, fcntl.LOCK_EX)

    def finish(self, run, directory, stems):
        """A key once the run's file is made, for the closing screen."""
        wait_until(lambda: sorted(os.listdir(directory)) == [stem + ".app" for stem in stems], "the files",
                   RUN_TIMEOUT)
        run.stdin.write(b" ")
        run.stdin.close()
        return run.wait(RUN_TIMEOUT)

    def assertOwnFile(self, directory, stem, reason):
        text = scrambled(read_bytes(os.path.join(directory, stem + ".app")))
        self.assertIn(b"\r\n" + reason + b"\r\n", text)
        self.assertTrue(text.endswith(b"\r\n"))

    def test_held_by_another_process_each_ending(self):
        # Held the whole time. A hang-up or signal while the run waits ends
        # it once its file is made; a lock on the directory delays nothing.
        if platform.machine() != "x86_64":
            self.skipTest("reads the x86-64 call the program is blocked in")
        cases = [("directory locked", None, 0), ("work file held", "hang-up", 129),
                 ("work file held", signal.SIGTERM, 143), ("work file held", signal.SIGHUP, 129),
                 ("work file held", signal.SIGINT, 255)]
        runs = []
        for held, ending, _ in cases:
            directory = self.directory()
            if held == "directory locked":
                self.hold(directory, os.O_RDONLY | os.O_DIRECTORY)
            else:
                self.hold(os.path.join(directory, "TEMP.$$$"), os.O_WRONLY | os.O_CREAT)
            runs.append((directory, self.start(directory, "waited", "Zed"), ending))
        waiting = [(run, ending) for _, run, ending in runs if ending is not None]

        def all_ended_in_their_wait():
            waiting[:] = [(run, ending) for run, ending in waiting if not (in_the_wait(run.pid) and end(run, ending))]
            self.assertTrue(all(run.poll() is None for run, _ in waiting), "a run ended before its wait")
            return not waiting
        wait_until(all_ended_in_their_wait, "every held run ended in its wait", RUN_TIMEOUT)
        for (held, ending, code), (directory, run, _) in zip(cases, runs):
            with self.subTest(held=held, ending=ending):
                if ending is None:
                    self.assertEqual(self.finish(run, directory, ["Zed"]), code)
                else:
                    self.assertEqual(run.wait(RUN_TIMEOUT), code)
                self.assertEqual(os.listdir(directory), ["Zed.app"])
                self.assertOwnFile(directory, "Zed", b"waited")

    def test_a_run_stopped_in_its_file_phase(self):
        # The later run replaces the stopped run's work file; continued, the
        # stopped run still makes its own file from its own text.
        if not os.path.exists(SLOW_DISK):
            self.skipTest("no " + SLOW_DISK)
        directory = self.directory()
        stopped = self.start(directory, "stopped", "One", env={"LD_PRELOAD": SLOW_DISK})
        wait_until(lambda: os.path.exists(os.path.join(directory, "TEMP.$$$")), "the first run's work file",
                   RUN_TIMEOUT)
        stopped.send_signal(signal.SIGSTOP)
        later = self.start(directory, "later", "Two")
        self.assertEqual(self.finish(later, directory, ["Two"]), 0)
        stopped.send_signal(signal.SIGCONT)
        self.assertEqual(self.finish(stopped, directory, ["One", "Two"]), 0)
        self.assertOwnFile(directory, "One", b"stopped")
        self.assertOwnFile(directory, "Two", b"later")


if __name__ == "__main__":
    unittest.main()
