"""The staff's reader built for Windows, under wine: its output is the
bytes the Unix reader writes, never a line end made CR LF: --raw gives the
application's own text, the text its UTF-8 with the application's CR LF."""
import os
import subprocess
import tempfile
import unittest

import wine
from application_files import golden, scrambled
from build_tree import build_path


def setUpModule():
    wine.keep_server()


class Reader(unittest.TestCase):
    def test_output_is_the_bytes_as_on_unix(self):
        reader = wine.program("zorvread.exe")
        with tempfile.TemporaryDirectory() as directory:
            for name in ("applicant_sysop", "applicant_not_sysop"):
                text = golden(name + ".txt")
                path = os.path.join(directory, "Zed.app")
                with open(path, "wb") as f:
                    f.write(scrambled(text))
                for option in ("--raw", "--summary", "--json", None):
                    with self.subTest(applicant=name, option=option):
                        arguments = [option, "Zed.app"] if option else ["Zed.app"]
                        windows = wine.run(reader, arguments, cwd=directory, capture_output=True)
                        unix = subprocess.run([build_path("zorvread")] + arguments, cwd=directory,
                                              capture_output=True)
                        self.assertEqual((windows.returncode, windows.stdout), (0, unix.stdout))
                        if option == "--raw":
                            self.assertEqual(windows.stdout, text)


if __name__ == "__main__":
    unittest.main()
