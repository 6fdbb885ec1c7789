"""Runs one Python test module as a ctest and says by its exit code what
happened: 0 when every test in it ran and passed, 1 when one failed, and
SKIPPED (77, the tests' SKIP_RETURN_CODE) when none failed but some could
not run here; each such test is named with its reason on a line that starts
"skipped:". Under CI (the environment variable CI set) a test that could
not run is a failure: CI installs everything, so a skip there hides a
missing install step. ctest runs it with tests/support, the module's own
directory and tools/ on PYTHONPATH and the build in ZORVAPP_BUILD:

    run_test_module.py MODULE

With --switching-users it runs only the tests of the modules named that are
marked as running something as another user (another_user.py), as the
suite's own test does from a private checkout:

    run_test_module.py --switching-users MODULE...
"""
import os
import sys
import unittest

from another_user import is_switching

SKIPPED = 77


def outcome(result, name):
    """The exit code for a finished run, with the skips reported."""
    for test, reason in result.skipped:
        print("skipped: %s: %s" % (test.id(), reason))
    if not result.wasSuccessful():
        return 1
    if result.testsRun == 0 and not result.skipped:
        print("%s holds no tests" % name)
        return 1
    if result.skipped and os.environ.get("CI"):
        print("%s: under CI every test must run (CI runs as root with tools/install-test-deps' packages)"
              % name)
        return 1
    return SKIPPED if result.skipped else 0


def cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from cases(test)
        else:
            yield test


def main():
    switching = sys.argv[1:2] == ["--switching-users"]
    names = sys.argv[2:] if switching else sys.argv[1:]
    if len(names) != 1 and not (switching and names):
        print(__doc__)
        return 2
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    if switching:
        suite = unittest.TestSuite(test for test in cases(suite) if is_switching(test))
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return outcome(result, " ".join(names))


if __name__ == "__main__":
    sys.exit(main())
