"""make install and make deb as a sysop runs them: every file in its place
under PREFIX and DESTDIR, the manual pages rendered by groff without a
warning, the systemd units accepted by systemd-analyze, the examples
naming where the program was installed, and the Debian package holding
the very files of make install PREFIX=/usr, with its dependencies and
lintian's approval.
"""
import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

from build_tree import build_path, project_version

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")
DOC = "share/doc/zorvapp/"
EXAMPLES = ["door.sh", "enigma-doors.hjson", "ssh-door.sh", "sshd_config.zorvapp", "xinetd-door.sh",
            "zorvapp.socket", "zorvapp.xinetd", "zorvapp@.service"]
INSTALLED = sorted(["bin/zorvapp", "bin/zorvread", "share/man/man1/zorvapp.1.gz", "share/man/man1/zorvread.1.gz",
                    DOC + "README.md", DOC + "copyright", DOC + "changelog.gz"]
                   + [DOC + "examples/" + name for name in EXAMPLES])
# The examples that start the program, by its installed path.
STARTING = ["door.sh", "ssh-door.sh", "xinetd-door.sh", "zorvapp@.service"]


def make(*arguments):
    result = subprocess.run(["make", "-C", SOURCE, "BUILD=" + build_path(), "JOBS=2", *arguments],
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError("make %s failed:\n%s%s" % (" ".join(arguments), result.stdout, result.stderr))


def files_under(root):
    """Each regular file under root by its path from there, with its mode and bytes."""
    found = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = (os.stat(path).st_mode & 0o7777, f.read())
    return found


class Install(unittest.TestCase):

    def install(self, *arguments):
        destdir = tempfile.mkdtemp(prefix="zorvapp-destdir-")
        self.addCleanup(shutil.rmtree, destdir)
        make("install", "DESTDIR=" + destdir, *arguments)
        return destdir

    def test_every_file_in_its_place_under_the_prefix(self):
        for arguments, prefix in (((), "/usr/local"), (("PREFIX=/opt/zorvapp",), "/opt/zorvapp")):
            destdir = self.install(*arguments)
            root = destdir + prefix
            installed = files_under(destdir)
            self.assertEqual(sorted(installed), [os.path.join(prefix[1:], path) for path in INSTALLED], prefix)
            for path in INSTALLED:
                mode = installed[os.path.join(prefix[1:], path)][0]
                self.assertEqual(mode, 0o755 if path.startswith("bin/") else 0o644, path)
            version = subprocess.run([root + "/bin/zorvapp", "--version"], capture_output=True, text=True)
            self.assertEqual(version.stdout, "zorvapp %s\n" % project_version())
            for name in STARTING:
                with open(root + "/" + DOC + "examples/" + name) as example:
                    self.assertIn(prefix + "/bin/zorvapp", example.read(), name)

    def test_the_guide_shows_the_examples_as_installed(self):
        # A sysop follows the README's lines or copies the installed files:
        # they are the same.
        root = self.install() + "/usr/local/"
        with open(os.path.join(SOURCE, "README.md")) as readme:
            guide = readme.read()
        for name in ("door.sh", "ssh-door.sh", "xinetd-door.sh", "zorvapp.socket", "zorvapp.xinetd",
                     "zorvapp@.service"):
            with open(root + DOC + "examples/" + name) as example:
                block = "".join(("    " + line if line.strip() else line) for line in example)
            self.assertTrue(block in guide, "the README does not show %s as installed:\n%s" % (name, block))

    def test_manual_pages_render_without_a_warning(self):
        if shutil.which("groff") is None:
            self.skipTest("groff is not installed (tools/install-test-deps)")
        root = self.install() + "/usr/local/"
        # The headings, and for zorvapp where the examples went.
        sections = {"zorvapp": ["OPTIONS", "KEYS", "AS A DOOR", "EXIT STATUS", "ENVIRONMENT", "FILES",
                                "       /usr/local/share/doc/zorvapp/examples"],
                    "zorvread": ["OPTIONS", "EXIT STATUS"]}
        for page, headings in sections.items():
            with gzip.open(root + "share/man/man1/%s.1.gz" % page) as f:
                source = f.read()
            result = subprocess.run(["groff", "-man", "-ww", "-Tutf8", "-P", "-cbou"], input=source,
                                    capture_output=True)
            self.assertEqual((result.returncode, result.stderr), (0, b""), page)
            text = result.stdout.decode()
            self.assertIn("zorvapp %s" % project_version(), text, page)
            for heading in headings:
                self.assertIn("\n" + heading + "\n", text, page)

    def test_systemd_units_verified(self):
        if shutil.which("systemd-analyze") is None:
            self.skipTest("systemd-analyze is not installed (tools/install-test-deps)")
        destdir = self.install()
        # The units as installed, the program's path taken below DESTDIR.
        units = tempfile.mkdtemp(prefix="zorvapp-units-")
        self.addCleanup(shutil.rmtree, units)
        for name in ("zorvapp.socket", "zorvapp@.service"):
            with open(destdir + "/usr/local/" + DOC + "examples/" + name) as unit:
                text = unit.read().replace("=/usr/local/bin/", "=" + destdir + "/usr/local/bin/")
            with open(os.path.join(units, name), "w") as copy:
                copy.write(text)
        result = subprocess.run(["systemd-analyze", "verify", units + "/zorvapp.socket", units + "/zorvapp@.service"],
                                capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))


class DebianPackage(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in ("dpkg-deb", "dpkg-shlibdeps") if shutil.which(tool) is None]
        if missing:
            raise unittest.SkipTest("make deb needs %s (dpkg-dev; tools/install-test-deps)" % " and ".join(missing))
        make("deb")
        architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        cls.package = build_path("zorvapp_%s_%s.deb" % (project_version(), architecture))

    def field(self, name):
        return subprocess.run(["dpkg-deb", "--field", self.package, name], capture_output=True,
                              text=True, check=True).stdout.strip()

    def test_the_files_of_make_install_under_usr(self):
        unpacked = tempfile.mkdtemp(prefix="zorvapp-deb-")
        self.addCleanup(shutil.rmtree, unpacked)
        subprocess.run(["dpkg-deb", "-x", self.package, unpacked], check=True)
        destdir = tempfile.mkdtemp(prefix="zorvapp-destdir-")
        self.addCleanup(shutil.rmtree, destdir)
        make("install", "PREFIX=/usr", "DESTDIR=" + destdir)
        packaged, installed = files_under(unpacked), files_under(destdir)
        self.assertEqual(sorted(packaged), ["usr/" + path for path in INSTALLED])
        for path in installed:
            self.assertEqual(packaged[path], installed[path], path)

    def test_control_fields(self):
        self.assertEqual((self.field("Package"), self.field("Version")), ("zorvapp", project_version()))
        # Read off the programs by dpkg-shlibdeps: the C library at least.
        self.assertRegex(self.field("Depends"), r"(^|, )libc6 \(>= [0-9.]+\)")

    def test_lintian_finds_no_error_or_warning(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed (tools/install-test-deps)")
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.package],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
