"""The program's answers to a sysop's command line: --help and --version on
standard output, a door's drop file that cannot be used refused with one
line on standard error and its own exit code, anything else refused with
its usage line on standard error, and none of them touches the terminal or
the directory: the terminal, here a pseudo-terminal on standard input,
keeps its mode and receives nothing, and the directory stays empty.
"""
import os
import select
import subprocess
import tempfile
import termios
import unittest

from build_tree import build_path, project_version
from test_drop_file import drop_file

PROGRAM = build_path("zorvapp")
USAGE = b"usage: zorvapp [--help | --version | [--door32] DOOR32.SYS]\n"



class CommandLine(unittest.TestCase):

    def run_on_terminal(self, args, pass_fds=()):
        """The run's exit code, standard output and error, what the terminal
        received, and whether its mode and the directory stayed as they were."""
        main, secondary = os.openpty()
        self.addCleanup(os.close, main)
        before = termios.tcgetattr(secondary)
        with tempfile.TemporaryDirectory() as directory:
            try:
                result = subprocess.run([PROGRAM, *args], stdin=secondary, capture_output=True,
                                        cwd=directory, timeout=10, pass_fds=pass_fds)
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
            (["--help", "--version"], 2, b"", USAGE),
            (["--"], 2, b"", USAGE),
            (["--door32"], 2, b"", USAGE),
            (["--door32", "a", "b"], 2, b"", USAGE),
            (["DOOR32.SYS", "--help"], 2, b"", USAGE),
        ]
        for args, code, begins, error in cases:
            result, received, mode_kept, left = self.run_on_terminal(args)
            self.assertEqual((result.returncode, result.stderr), (code, error), args)
            self.assertTrue(result.stdout.startswith(begins), (args, result.stdout))
            if not begins:
                self.assertEqual(result.stdout, b"", args)
            self.assertEqual((received, mode_kept, left), (b"", True, []), args)

    def test_unusable_drop_file_refused_before_the_run(self):
        # Descriptors open read-only, both ways, and not at all in the run.
        read_only = os.open(os.devnull, os.O_RDONLY)
        both_ways = os.open(os.devnull, os.O_RDWR)
        for fd in (read_only, both_ways):
            self.addCleanup(os.close, fd)
        closed = os.open(os.devnull, os.O_RDONLY)
        os.close(closed)
        ro, rw, shut = str(read_only), str(both_ways), str(closed)
        eleven = drop_file()
        cases = [
            (None, 249, b"cannot read the drop file: No such file or directory"),
            (b"", 250, b"not a DOOR32.SYS drop file: it ends before line 1"),
            (b"2\r\n" + rw.encode() + b"\r\n38400\r\n", 250, b"not a DOOR32.SYS drop file: it ends before line 4"),
            (b"\n".join(eleven.split(b"\r\n")[:8]) + b"\n", 250, b"it ends before line 9"),
            (drop_file(comm_type="telnet"), 250, b"line 1, the comm type, is not 0, 1 or 2"),
            (drop_file(comm_type="3"), 250, b"line 1, the comm type, is not 0, 1 or 2"),
            (drop_file(handle=""), 250, b"line 2, the caller's handle, is not a number"),
            (drop_file(handle="-6"), 250, b"line 2, the caller's handle, is not a number"),
            (drop_file(minutes="4 2"), 250, b"line 9, the caller's minutes left, is not a number"),
            (drop_file(minutes="1234567890"), 250, b"line 9, the caller's minutes left, is not a number"),
            (drop_file(comm_type="1", handle="1"), 252, b"comm type 1 is a serial line"),
            (drop_file(handle=shut), 251, b"line 2, the caller's handle %s, is not a descriptor open" % shut.encode()),
            (drop_file(handle=ro), 251, b"line 2, the caller's handle %s, is not a descriptor open" % ro.encode()),
            (drop_file(handle="99999999999"), 251, b"the caller's handle 99999999999, is not a descriptor"),
            (drop_file(handle=rw, minutes="0"), 253, b"line 9 says the caller has no minutes left"),
        ]
        with tempfile.TemporaryDirectory() as elsewhere:
            path = os.path.join(elsewhere, "DOOR32.SYS")
            for text, code, says in cases:
                for args in ([path], ["--door32", path]):
                    with self.subTest(text=text, args=args[:-1]):
                        if text is not None:
                            with open(path, "wb") as f:
                                f.write(text)
                        result, received, mode_kept, left = self.run_on_terminal(args, pass_fds=(read_only, both_ways))
                        self.assertEqual(result.returncode, code)
                        self.assertTrue(result.stderr.startswith(b"zorvapp: " + path.encode() + b": "),
                                        result.stderr)
                        self.assertIn(says, result.stderr)
                        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                        self.assertTrue(result.stderr.endswith(b"\n"))
                        self.assertEqual((result.stdout, received, mode_kept, left), (b"", b"", True, []))

    def test_help_names_both_options(self):
        result, _, _, _ = self.run_on_terminal(["--help"])
        for option in (b"--help", b"--version", b"--door32", b"zorvapp(1)"):
            self.assertIn(option, result.stdout)
        self.assertEqual(self.run_on_terminal(["--version"])[0].stdout.count(b"\n"), 1)


if __name__ == "__main__":
    unittest.main()
