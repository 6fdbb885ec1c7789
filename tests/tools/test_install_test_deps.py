"""tools/install-test-deps on systems other than this one: a PATH made of
this machine's commands without Debian's dpkg and apt, some taken away, a
stand-in dnf or pacman that notes what it was asked to install, and an id
that says root or not. It checks commands and libraries, never packages:
all found, it says so and carries on; a test's need missing, it is
installed with the system's tool as root and named otherwise; a build's
need missing stops it.
"""
import os
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "install-test-deps")
DEBIANS_OWN = {"apt", "apt-get", "apt-cache", "dpkg", "dpkg-query", "dnf", "pacman", "id"}
EVERYTHING_HERE = "install-test-deps: everything that the build and the tests use is here.\n"


class OtherSystems(unittest.TestCase):

    def run_script(self, taken_away=(), manager=None, uid=0, ci=False, one_at_a_time=False):
        """The script's exit code, its output, and what the stand-in manager
        was asked, one call a line. one_at_a_time: it refuses a list of
        packages, as a tool does that knows one of the names not."""
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        commands = os.path.join(directory.name, "bin")
        os.mkdir(commands)
        for place in os.environ["PATH"].split(os.pathsep):
            if not os.path.isdir(place):
                continue
            for name in os.listdir(place):
                path = os.path.join(place, name)
                linked = os.path.join(commands, name)
                if name in DEBIANS_OWN or name in taken_away or os.path.lexists(linked):
                    continue
                if os.path.isfile(path) and os.access(path, os.X_OK):
                    os.symlink(path, linked)
        asked = os.path.join(directory.name, "asked")
        stand_ins = {"id": "echo %d" % uid}
        if manager:
            stand_ins[manager] = 'echo "%s $*" >> %s' % (manager, asked) + ('\n[ $# -le 4 ]' if one_at_a_time else "")
        for name, body in stand_ins.items():
            with open(os.path.join(commands, name), "w") as script:
                script.write("#!/bin/sh\n" + body + "\n")
            os.chmod(os.path.join(commands, name), 0o755)
        env = {key: value for key, value in os.environ.items() if key != "CI"}
        env["PATH"] = commands
        if ci:
            env["CI"] = "true"
        result = subprocess.run(["/bin/sh", SCRIPT], capture_output=True, text=True, env=env, timeout=120)
        calls = open(asked).read().splitlines() if os.path.exists(asked) else []
        return result, calls

    def test_everything_found_without_dpkg(self):
        result, calls = self.run_script(manager="dnf")
        if result.stdout != EVERYTHING_HERE:
            self.skipTest("this machine lacks something the tests use: " + result.stderr.strip())
        self.assertEqual((result.returncode, result.stderr, calls), (0, "", []))

    def test_missing_needs(self):
        cases = [
            # taken away, manager, uid, CI, one at a time: exit code, calls, said on standard error
            (["socat"], "dnf", 0, False, False, 0, ["dnf install -y -q socat"], "Some tests need: socat;"),
            (["socat"], "dnf", 0, True, False, 1, ["dnf install -y -q socat"], "Under CI every test must run."),
            (["socat", "groff"], "pacman", 0, False, False, 0, ["pacman -S --needed --noconfirm socat groff"],
             "Some tests need: socat groff;"),
            (["socat", "groff"], "dnf", 0, False, True, 0,
             ["dnf install -y -q socat groff", "dnf install -y -q socat", "dnf install -y -q groff"],
             "Some tests need: socat groff;"),
            (["socat"], "dnf", 1000, False, False, 0, [], "(as root: dnf install socat)"),
            (["wine"], "apt-get", 0, False, False, 0,
             ["apt-get update -qq", "apt-get install -y -qq wine wine64"], "Some tests need: wine;"),
            (["cmake"], None, 1000, False, False, 1, [], "The build needs: cmake."),
            (["cmake"], None, 0, False, False, 1, [], "(from your system's packages)"),
        ]
        for taken_away, manager, uid, ci, one_at_a_time, code, asked, said in cases:
            label = (taken_away, manager, uid, ci, one_at_a_time)
            result, calls = self.run_script(taken_away, manager, uid, ci, one_at_a_time)
            self.assertEqual((result.returncode, calls), (code, asked), (label, result.stderr))
            self.assertIn(said, result.stderr, label)


if __name__ == "__main__":
    unittest.main()
