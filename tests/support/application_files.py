"""What the tests know of application files, from their rules and by hand:
the golden texts, the byte scramble, an answer read from a scrambled file,
and a clock fixed by libfaketime so that a run's stamp is known. Shared by the end-to-end, fault, reader and
DOS tests and the benchmark."""
import glob
import os
import sysconfig
import unittest

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")
# Where distributions put libfaketime: under the machine's own multiarch
# directory first (Debian, Ubuntu), then any other lib directory.
FAKETIME_PLACES = [
    "/usr/lib/%s/faketime/libfaketime.so.1" % (sysconfig.get_config_var("MULTIARCH") or "*"),
    "/usr/lib*/faketime/libfaketime.so.1",
    "/usr/lib/*/faketime/libfaketime.so.1",
    "/usr/local/lib*/faketime/libfaketime.so.1",
]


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


def answer_after_label(scrambled_file, label):
    """The plain bytes of the line that follows label in a scrambled file.

    Every byte is (constant - plain) mod 256, so the differences between
    scrambled bytes are those of the plain bytes, whatever the constant: the
    label is found by its differences and the rest read relative to it.
    """
    differences = [(label[0] - c) % 256 for c in label]
    for start in range(len(scrambled_file) - len(label)):
        if all((scrambled_file[start + k] - scrambled_file[start]) % 256 == differences[k]
               for k in range(len(label))):
            plain = bytearray()
            for byte in scrambled_file[start + len(label):]:
                value = (label[0] + scrambled_file[start] - byte) % 256
                if value == 13:
                    return bytes(plain)
                plain.append(value)
    raise AssertionError("label %r not in the file" % label)


def fixed_clock(moment):
    """Environment that starts the program's clock at moment (local time in
    UTC); it runs on from there, so a run of under a minute keeps the
    stamp's minute."""
    return {"LD_PRELOAD": faketime_library(), "FAKETIME": "@" + moment, "TZ": "UTC",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1"}


def faketime_library():
    for pattern in FAKETIME_PLACES:
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    raise unittest.SkipTest("libfaketime is not installed (faketime, tools/install-test-deps)")
