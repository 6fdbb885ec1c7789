"""The suite itself from a checkout in a directory only its owner may enter
(a home directory of mode 0700, mktemp -d): the tests that run something as
another user pass there too. The checkout's tests and tools and the build's
programs and libraries are copied under such a directory, and those tests of
tests/faults run from the copy, as root and under CI if this run is.
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from another_user import CAN_SWITCH, SWITCHING_USERS
from build_tree import build_path

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_TIMEOUT = 300


def copy_build(build):
    """The build's programs and preloaded libraries, the files the tests run."""
    os.mkdir(build)
    for entry in os.scandir(build_path()):
        if entry.is_file() and entry.stat().st_mode & stat.S_IXUSR:
            shutil.copy2(entry.path, build)


class PrivateCheckout(unittest.TestCase):

    @unittest.skipUnless(CAN_SWITCH, SWITCHING_USERS)
    def test_user_switching_tests_pass(self):
        private = tempfile.mkdtemp(prefix="zorvapp-private-")
        self.addCleanup(shutil.rmtree, private, True)
        self.assertEqual(os.stat(private).st_mode & 0o777, 0o700)
        clone = os.path.join(private, "zorvapp")
        for room in ("tests", "tools"):
            shutil.copytree(os.path.join(CHECKOUT, room), os.path.join(clone, room),
                            ignore=shutil.ignore_patterns("__pycache__"))
        build = os.path.join(clone, "build")
        copy_build(build)
        faults = os.path.join(clone, "tests", "faults")
        modules = sorted(name[:-3] for name in os.listdir(faults) if name.startswith("test_") and name.endswith(".py"))
        path = ":".join([faults, os.path.join(clone, "tests", "support"), os.path.join(clone, "tools")])
        result = subprocess.run([sys.executable, os.path.join(clone, "tests", "support", "run_test_module.py"),
                                 "--switching-users", *modules], cwd=build, capture_output=True, text=True,
                                timeout=RUN_TIMEOUT, env=dict(os.environ, ZORVAPP_BUILD=build, PYTHONPATH=path))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
