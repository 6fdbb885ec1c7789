"""Waiting for a condition outside the terminal (a process's state, files
in a directory), for the tests that watch more than the screen."""
import time


def sleeps(pid):
    """How many times the process has blocked (its voluntary context
    switches): each wait of the program's sleeps at least once in poll."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise AssertionError("no count of sleeps for process %d" % pid)


def wait_until(condition, what, timeout=10):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.01)
