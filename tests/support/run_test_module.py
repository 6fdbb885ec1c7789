"""Runs one Python test module as a ctest and says by its exit code what
happened: 0 when every test in it ran and passed, 1 when one failed, and
SKIPPED (77, the tests' SKIP_RETURN_CODE) when none failed but some could
not run here; each such test is named with its reason on a line that starts
"skipped:". Under CI (the environment variable CI set) a test that could
not run is a failure: CI installs everything, so a skip there hides a
missing install step. ctest runs it with tests/support, the module's own
directory and tools/ on PYTHONPATH and the build in ZORVAPP_BUILD:

    run_test_module.py MODULE
"""
import os
import sys
import unittest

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


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    name = sys.argv[1]
    suite = unittest.defaultTestLoader.loadTestsFromName(name)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return outcome(result, name)


if __name__ == "__main__":
    sys.exit(main())
