"""What the tests know of application files, from their rules and by hand:
the golden texts, the byte scramble, and a clock fixed by libfaketime so
that a run's stamp is known. Shared by the end-to-end, fault, reader and
DOS tests and the benchmark."""
import os
import unittest

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def golden(name):
    """A hand-written application text from tests/golden."""
    return read_bytes(os.path.join(GOLDEN, name))


def scrambled(data, constant=0xA7):
    """The application file's scramble, from its rule: constant minus the
    byte. It is its own inverse, so it also gives a file's plain text."""
    return bytes((constant - b) & 0xFF for b in data)


def fixed_clock(moment):
    """Environment that starts the program's clock at moment (local time in
    UTC); it runs on from there, so a run of under a minute keeps the
    stamp's minute."""
    if not os.path.exists(FAKETIME_LIBRARY):
        raise unittest.SkipTest("libfaketime is not installed (tools/install-test-deps)")
    return {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME": "@" + moment, "TZ": "UTC",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
