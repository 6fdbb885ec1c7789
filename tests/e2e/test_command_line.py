"""The program's answers to a sysop's command line: --help and --version on
standard output, anything else refused with its usage line on standard
error, and none of them touches the terminal or the directory: the
terminal, here a pseudo-terminal on standard input, keeps its mode and
receives nothing, and the directory stays empty.
"""
import os
import select
import subprocess
import tempfile
import termios
import unittest

from build_tree import build_path, project_version

PROGRAM = build_path("zorvapp")
USAGE = b"usage: zorvapp [--help | --version]\n"


class CommandLine(unittest.TestCase):

    def run_on_terminal(self, args):
        """The run's exit code, standard output and error, what the terminal
        received, and whether its mode and the directory stayed as they were."""
        main, secondary = os.openpty()
        self.addCleanup(os.close, main)
        before = termios.tcgetattr(secondary)
        with tempfile.TemporaryDirectory() as directory:
            try:
                result = subprocess.run([PROGRAM, *args], stdin=secondary, capture_output=True,
                                        cwd=directory, timeout=10)
            finally:
                mode_kept = termios.tcgetattr(secondary) == before
                received = os.read(main, 4096) if select.select([main], [], [], 0)[0] else b""
                os.close(secondary)
            left = os.listdir(directory)
        return result, received, mode_kept, left

    def test_answered_without_a_run(self):
        cases = [
            (["--help"], 0, USAGE, b""),
            (["--version"], 0, b"zorvapp %s\n" % project_version().encode(), b""),
            (["--bogus"], 2, b"", USAGE),
            (["-h"], 2, b"", USAGE),
            (["stray"], 2, b"", USAGE),
            (["--help", "--version"], 2, b"", USAGE),
            (["--"], 2, b"", USAGE),
        ]
        for args, code, begins, error in cases:
            result, received, mode_kept, left = self.run_on_terminal(args)
            self.assertEqual((result.returncode, result.stderr), (code, error), args)
            self.assertTrue(result.stdout.startswith(begins), (args, result.stdout))
            if not begins:
                self.assertEqual(result.stdout, b"", args)
            self.assertEqual((received, mode_kept, left), (b"", True, []), args)

    def test_help_names_both_options(self):
        result, _, _, _ = self.run_on_terminal(["--help"])
        for option in (b"--help", b"--version", b"zorvapp(1)"):
            self.assertIn(option, result.stdout)
        self.assertEqual(self.run_on_terminal(["--version"])[0].stdout.count(b"\n"), 1)


if __name__ == "__main__":
    unittest.main()
