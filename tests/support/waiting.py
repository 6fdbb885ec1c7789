"""Waiting for a condition outside the terminal (a process's state, files
in a directory), for the tests that watch more than the screen."""
import time


def wait_until(condition, what, timeout=10):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.01)
