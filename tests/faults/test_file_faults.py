"""File faults in the file phase as the applicant meets them: a disk that
fills while the work file, the application file or the last buffer is
written, a create refused at step 5, a directory that cannot be written, a
link, hard link, FIFO or device planted under either name, another user's
TEMP.$$$ left behind, two runs side by side in a drop box, and a disk
that takes the application file's writes and keeps nothing; and on a
stalled disk (the slow disk library, preloaded): two runs on one stem, a
run killed during its copy, a work file replaced as it is removed, and an
owner who may write but not read.
Each checks the report on standard output, the exit code and what stays on
disk. The file phase runs alone in build/file_phase_driver over the host's
real file services.

The full disks are real small file systems that the test mounts, so those
tests need root; a tmpfs counts in 4 KB pages, which no application text
reaches, so the last-buffer cases use an ext2 image with 1 KB blocks. The
runs made as nobody take the driver, its preloaded disks and the golden
answers from copies staged where nobody may read them.
"""
import errno
import os
import resource
import shutil
import subprocess
import signal
import tempfile
import unittest

from another_user import CAN_SWITCH, NOBODY, as_user, may_switch_user, stage, switches_user, unused_id
from small_disk import IS_ROOT, NEEDS_ROOT, fill_leaving, names
import small_disk
from application_files import GOLDEN, golden, read_bytes, scrambled
from build_tree import build_path
from waiting import wait_until

DRIVER = build_path("file_phase_driver")
SLOW_DISK = build_path("libslow_work_file.so")
LYING_DISK = build_path("liblying_disk.so")
# The driver's exit code for arguments or golden files it cannot take
# (TestInputUnreadable in tests/support/applicants.h).
INPUT_UNREADABLE = 200


def setUpModule():
    # Every run takes them from the copies, as root or as nobody.
    global DRIVER, SLOW_DISK, LYING_DISK
    DRIVER, SLOW_DISK, LYING_DISK, golden_copy = stage(unittest.addModuleCleanup, DRIVER, SLOW_DISK, LYING_DISK,
                                                       GOLDEN)
    os.environ["ZORVAPP_GOLDEN"] = golden_copy
    unittest.addModuleCleanup(os.environ.pop, "ZORVAPP_GOLDEN")


def driver_command(applicant, stem, as_uid=None):
    command = [DRIVER, applicant, stem]
    return command if as_uid is None else as_user(as_uid, command)


def run_driver(directory, applicant, stem, as_uid=None, env=None, umask=-1, limits=()):
    """limits: (resource, value) pairs set in the run (resource.setrlimit)."""
    def set_limits():
        for limit, value in limits:
            resource.setrlimit(limit, (value, value))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # as the program ignores it
    result = subprocess.run(driver_command(applicant, stem, as_uid), cwd=directory, capture_output=True, timeout=20,
                            env=env, umask=umask, preexec_fn=set_limits if limits else None)
    return result.stdout, result.returncode


def slow_disk(**settings):
    """The environment of a run on the slow disk: SLOW_FILES, SLOW_WRITE_MS,
    SLOW_REMOVAL_MS as its library reads them."""
    if not os.path.exists(SLOW_DISK):
        raise unittest.SkipTest("no " + SLOW_DISK)
    return dict(os.environ, LD_PRELOAD=SLOW_DISK, **{name: str(value) for name, value in settings.items()})


def start_driver(directory, applicant, stem, env=None):
    return subprocess.Popen(driver_command(applicant, stem), cwd=directory, stdout=subprocess.PIPE, env=env)


def file_size(path):
    try:
        return os.stat(path).st_size
    except FileNotFoundError:
        return -1


class Mounted(unittest.TestCase):
    """Each test gets a fresh directory; the disk tests mount in it."""

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="zorvapp-faults-")
        os.chmod(self.directory, 0o755)
        self.addCleanup(shutil.rmtree, self.directory, True)

    def mount_tmpfs(self, options):
        small_disk.mount_tmpfs(self, self.directory, options)

    def mount_ext2(self, kilobytes):
        small_disk.mount_ext2(self, self.directory, kilobytes)

    def complete_text(self, applicant):
        """What a complete run writes, made in a directory with room."""
        with tempfile.TemporaryDirectory() as roomy:
            output, code = run_driver(roomy, applicant, "FULL")
            self.assertEqual((output, code), (b"", 0))
            return scrambled(read_bytes(os.path.join(roomy, "FULL.app")))

    def assertStopped(self, output, code, report, expected_code):
        self.assertEqual(output, report)
        self.assertEqual(code, expected_code)


@unittest.skipUnless(IS_ROOT, NEEDS_ROOT)
class FullDisk(Mounted):
    def test_fills_while_work_file_written(self):
        # No page left: the first full buffer of the text, reached in the
        # first rule (52 + 2 bytes before it), stores nothing.
        self.mount_tmpfs("size=4k")
        fill_leaving(self.directory, 0, 4096)
        output, code = run_driver(self.directory, "not-sysop", "Zorro")
        self.assertStopped(output, code, b"Runtime error 101 at 0001:0040.\r\n", 101)
        self.assertEqual(names(self.directory), {"TEMP.$$$"})
        self.assertEqual(read_bytes(os.path.join(self.directory, "TEMP.$$$")), b"")

    def test_fills_while_application_file_written(self):
        # One page: the work file takes it, the application file gets none.
        self.mount_tmpfs("size=8k")
        fill_leaving(self.directory, 1, 4096)
        output, code = run_driver(self.directory, "not-sysop", "Zorro")
        self.assertStopped(output, code, b"Runtime error 101 at 0002:0060.\r\n", 101)
        self.assertEqual(names(self.directory), {"TEMP.$$$"})
        self.assertEqual(read_bytes(os.path.join(self.directory, "TEMP.$$$")), golden("applicant_not_sysop.txt"))

    def test_no_inode_for_the_application_file(self):
        # The directory and the work file take the two inodes: the create
        # of step 5 finds no room, a full disk like any other.
        self.mount_tmpfs("size=64k,nr_inodes=2")
        output, code = run_driver(self.directory, "not-sysop", "Zorro")
        self.assertStopped(output, code, b"Runtime error 101 at 0002:0030.\r\n", 101)
        self.assertEqual(names(self.directory), {"TEMP.$$$"})
        self.assertEqual(read_bytes(os.path.join(self.directory, "TEMP.$$$")), golden("applicant_not_sysop.txt"))

    # A text of 1100 bytes: eight full buffers fill the first 1 KB block, the
    # last 76 bytes need a second block and go out when the file is closed.
    def fill_at_last_buffer(self, free_blocks):
        text = self.complete_text("555")
        self.assertEqual(len(text), 1100)
        self.mount_ext2(128)
        fill_leaving(self.directory, free_blocks, 1024)
        output, code = run_driver(self.directory, "555", "Zorro")
        return text, output, code

    def test_fills_at_last_buffer_of_work_file(self):
        # One block: the reopening of step 4 writes out the last buffer.
        text, output, code = self.fill_at_last_buffer(1)
        self.assertStopped(output, code, b"Runtime error 101 at 0002:0020.\r\n", 101)
        self.assertEqual(names(self.directory), {"TEMP.$$$"})
        self.assertEqual(read_bytes(os.path.join(self.directory, "TEMP.$$$")), text[:1024])

    def test_fills_at_last_buffer_of_application_file(self):
        # Three blocks: two for the work file, one for the application file,
        # whose closing at step 8 writes out the last buffer.
        text, output, code = self.fill_at_last_buffer(3)
        self.assertStopped(output, code, b"Runtime error 101 at 0002:0080.\r\n", 101)
        self.assertEqual(names(self.directory), {"TEMP.$$$"})
        self.assertEqual(read_bytes(os.path.join(self.directory, "TEMP.$$$")), text)


class LyingDisk(Mounted):
    # Every write to the application file is taken as done and kept
    # nowhere: read back after closing, the file is short of the text, and
    # the run stops at that check with 101, the plain text left in TEMP.$$$
    # and an earlier file of that name left as it was.
    def test_application_file_that_keeps_nothing(self):
        env = dict(os.environ, LD_PRELOAD=LYING_DISK)
        for earlier in (None, b"an earlier applicant's whole file"):
            with self.subTest(earlier=earlier):
                for leftover in os.listdir(self.directory):
                    os.remove(os.path.join(self.directory, leftover))
                if earlier is not None:
                    with open(os.path.join(self.directory, "Zorro.app"), "wb") as f:
                        f.write(earlier)
                output, code = run_driver(self.directory, "not-sysop", "Zorro", env=env)
                self.assertStopped(output, code, b"Runtime error 101 at 0002:00A0.\r\n", 101)
                self.assertEqual(names(self.directory), {"TEMP.$$$"} | ({"Zorro.app"} if earlier else set()))
                self.assertEqual(read_bytes(os.path.join(self.directory, "TEMP.$$$")),
                                 golden("applicant_not_sysop.txt"))
                if earlier is not None:
                    self.assertEqual(read_bytes(os.path.join(self.directory, "Zorro.app")), earlier)


class StalledDisk(Mounted):
    """Runs beside each other on a disk that stalls: the application file's
    name holds a whole file or none, whatever the order of the runs' steps."""

    def path(self, name):
        return os.path.join(self.directory, name)

    def test_two_runs_on_one_stem(self):
        # The first run's copy is slowed past the 3 s wait, so the second
        # replaces its work file and makes its own file meanwhile. Texts of
        # one length, so that a file mixing both would look whole: the name
        # ends with the later run's file, whole, and both runs end with 0.
        first_text = golden("applicant_not_sysop.txt")
        second_applicant = str(len(first_text) - 545)
        second_text = self.complete_text(second_applicant)
        self.assertEqual(len(second_text), len(first_text))
        first = start_driver(self.directory, "not-sysop", "Zorro", slow_disk(SLOW_FILES=".app", SLOW_WRITE_MS=1000))
        wait_until(lambda: file_size(self.path("TEMP.$$$")) == len(first_text), "the first run's work file")
        second = start_driver(self.directory, second_applicant, "Zorro")
        self.assertEqual(second.communicate(timeout=20), (b"", None))
        self.assertEqual(second.returncode, 0)
        self.assertEqual(first.communicate(timeout=20), (b"", None))
        self.assertEqual(first.returncode, 0)
        self.assertEqual(names(self.directory), {"Zorro.app"})
        self.assertEqual(scrambled(read_bytes(self.path("Zorro.app"))), first_text)

    def test_killed_during_the_copy(self):
        # Killed before its first buffer, after one and after four: the
        # earlier file stays as it was, the plain text stays in TEMP.$$$.
        earlier = b"an earlier applicant's whole file"
        text = golden("applicant_not_sysop.txt")
        for copied in (0, 128, 512):
            with self.subTest(copied=copied):
                for leftover in os.listdir(self.directory):
                    os.remove(self.path(leftover))
                with open(self.path("Zorro.app"), "wb") as f:
                    f.write(earlier)
                run = start_driver(self.directory, "not-sysop", "Zorro",
                                   slow_disk(SLOW_FILES=".app", SLOW_WRITE_MS=100))
                self.addCleanup(lambda: run.poll() is None and run.kill())

                def copy_reached():
                    sizes = [file_size(self.path(name)) for name in os.listdir(self.directory)
                             if name != "TEMP.$$$" and read_bytes(self.path(name)) != earlier]
                    return any(size >= copied for size in sizes)
                wait_until(copy_reached, "the copy at byte %d" % copied)
                run.send_signal(signal.SIGKILL)
                run.wait(20)
                self.assertEqual(read_bytes(self.path("Zorro.app")), earlier)
                self.assertEqual({name for name in names(self.directory) if name.endswith(".app")}, {"Zorro.app"})
                self.assertEqual(read_bytes(self.path("TEMP.$$$")), text)

    def test_work_file_replaced_at_its_removal(self):
        # The first run stalls at its work file's removal until a second run
        # has waited 3 s and replaced it; the second is still in its copy,
        # or done. Neither removes the other's work file, and both end with
        # 0, each with its own file.
        for second_writes_ms in (300, 0):
            with self.subTest(second_writes_ms=second_writes_ms):
                for leftover in os.listdir(self.directory):
                    os.remove(self.path(leftover))
                first = start_driver(self.directory, "not-sysop", "One", slow_disk(SLOW_REMOVAL_MS=4500))
                wait_until(lambda: os.path.exists(self.path("One.app")), "the first run's file")
                second = start_driver(self.directory, "555", "Two",
                                      slow_disk(SLOW_FILES=".app", SLOW_WRITE_MS=second_writes_ms))
                self.assertEqual(first.communicate(timeout=20), (b"", None))
                self.assertEqual(first.returncode, 0)
                if second_writes_ms:
                    self.assertIsNone(second.poll(), "the second run ended before the first")
                    self.assertEqual(names(self.directory) - {"Two.app." + str(second.pid)},
                                     {"One.app", "TEMP.$$$"})
                self.assertEqual(second.communicate(timeout=20), (b"", None))
                self.assertEqual(second.returncode, 0)
                self.assertEqual(names(self.directory), {"One.app", "Two.app"})
                self.assertEqual(scrambled(read_bytes(self.path("One.app"))), golden("applicant_not_sysop.txt"))
                self.assertEqual(len(read_bytes(self.path("Two.app"))), 1100)

    @switches_user
    def test_owner_who_may_write_but_not_read(self):
        # umask 0477: the file is made write-only for its owner, and is
        # still read back whole; it keeps the mode the umask gives.
        os.chown(self.directory, NOBODY, NOBODY)
        output, code = run_driver(self.directory, "not-sysop", "Zorro", as_uid=NOBODY, umask=0o477)
        self.assertEqual((output, code), (b"", 0))
        self.assertEqual(names(self.directory), {"Zorro.app"})
        self.assertEqual(os.stat(self.path("Zorro.app")).st_mode & 0o777, 0o200)
        self.assertEqual(scrambled(read_bytes(self.path("Zorro.app"))), golden("applicant_not_sysop.txt"))


class ErrorCodes(Mounted):
    """Failures of the machine rather than the disk, each with its code and
    the check it stops at."""

    def test_limits_of_the_run(self):
        # Descriptors: four are one too few for the work file's second, five
        # for the application file's. The file size limit: the first buffer.
        text = golden("applicant_not_sysop.txt")
        cases = [("no descriptor for the work file", [(resource.RLIMIT_NOFILE, 4)], 24, "0002:0010", {}),
                 ("no descriptor for the application file", [(resource.RLIMIT_NOFILE, 5)], 24, "0002:0030",
                  {"TEMP.$$$": text}),
                 ("file size limit", [(resource.RLIMIT_FSIZE, 0)], 27, "0001:0040", {"TEMP.$$$": b""})]
        for label, limits, error, location, left in cases:
            with self.subTest(label):
                for leftover in os.listdir(self.directory):
                    os.remove(os.path.join(self.directory, leftover))
                output, code = run_driver(self.directory, "not-sysop", "Zorro", limits=limits)
                self.assertStopped(output, code, b"Runtime error %03d at %s.\r\n" % (error, location.encode()), error)
                self.assertEqual({name: read_bytes(os.path.join(self.directory, name))
                                  for name in names(self.directory)}, left)

    def test_directory_removed_while_the_form_was_shown(self):
        gone = os.path.join(self.directory, "gone")
        os.mkdir(gone)
        result = subprocess.run(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2" not-sysop Zorro', "sh", gone,
                                 DRIVER], capture_output=True, timeout=20)
        self.assertStopped(result.stdout, result.returncode, b"Runtime error 002 at 0002:0010.\r\n", errno.ENOENT)
        self.assertEqual(names(self.directory), set())


class RefusedCreate(Mounted):
    def test_directory_under_application_file_name(self):
        os.mkdir(os.path.join(self.directory, "Zorro.app"))
        output, code = run_driver(self.directory, "not-sysop", "Zorro")
        self.assertStopped(output, code, b"Runtime error 021 at 0002:0030.\r\n", errno.EISDIR)
        self.assertEqual(names(self.directory), {"TEMP.$$$", "Zorro.app"})
        self.assertEqual(read_bytes(os.path.join(self.directory, "TEMP.$$$")), golden("applicant_not_sysop.txt"))
        self.assertTrue(os.path.isdir(os.path.join(self.directory, "Zorro.app")))
        # The plain text that a stop leaves is its owner's alone.
        self.assertEqual(os.stat(os.path.join(self.directory, "TEMP.$$$")).st_mode & 0o777, 0o600)

    @unittest.skipUnless(IS_ROOT, NEEDS_ROOT)
    def test_read_only_file_system(self):
        self.mount_tmpfs("size=64k,ro")
        output, code = run_driver(self.directory, "not-sysop", "Zorro")
        self.assertStopped(output, code, b"Runtime error 030 at 0002:0010.\r\n", errno.EROFS)
        self.assertEqual(names(self.directory), set())

    @switches_user
    def test_directory_the_user_cannot_write(self):
        output, code = run_driver(self.directory, "not-sysop", "Zorro", as_uid=NOBODY)
        self.assertStopped(output, code, b"Runtime error 013 at 0002:0010.\r\n", errno.EACCES)
        self.assertEqual(names(self.directory), set())


class PlantedNames(Mounted):
    """A local user plants something under TEMP.$$$ or the application
    file's name before the file phase: nothing is written through a link, no
    open blocks, and the stop reports the create with its error number."""

    def setUp(self):
        super().setUp()
        elsewhere = tempfile.mkdtemp(prefix="zorvapp-victim-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        self.outside = os.path.join(elsewhere, "precious")

    def plant(self, name, kind):
        path = os.path.join(self.directory, name)
        with open(self.outside, "wb") as f:
            f.write(b"precious")
        if kind == "link to a file":
            os.symlink(self.outside, path)
        elif kind == "dangling link":
            os.symlink(self.outside + "-new", path)
        elif kind == "link to /dev/zero":
            os.symlink("/dev/zero", path)
        elif kind == "hard link":
            os.link(self.outside, path)
        else:
            os.mkfifo(path)

    def test_each_kind_under_each_name(self):
        cases = [
            ("TEMP.$$$", "0002:0010", set()),
            ("Zorro.app", "0002:0030", {"TEMP.$$$"}),
        ]
        kinds = [("link to a file", errno.ELOOP), ("dangling link", errno.ELOOP),
                 ("link to /dev/zero", errno.ELOOP), ("hard link", errno.EMLINK), ("FIFO", errno.ENXIO)]
        for name, location, left_beside in cases:
            for kind, error in kinds:
                with self.subTest(name=name, kind=kind):
                    for leftover in os.listdir(self.directory):
                        os.remove(os.path.join(self.directory, leftover))
                    self.plant(name, kind)
                    output, code = run_driver(self.directory, "not-sysop", "Zorro")
                    report = b"Runtime error %03d at %s.\r\n" % (error, location.encode())
                    self.assertStopped(output, code, report, error)
                    self.assertEqual(names(self.directory), left_beside | {name})
                    self.assertEqual(read_bytes(self.outside), b"precious")
                    self.assertFalse(os.path.exists(self.outside + "-new"))

    def test_fifo_with_a_reader_is_refused(self):
        path = os.path.join(self.directory, "TEMP.$$$")
        os.mkfifo(path)
        reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        output, code = run_driver(self.directory, "not-sysop", "Zorro")
        self.assertStopped(output, code, b"Runtime error 022 at 0002:0010.\r\n", errno.EINVAL)
        self.assertEqual(os.read(reader, 100), b"")


class SharedDirectory(Mounted):
    """Directories that several users' runs share."""

    def plant_foreign_work_file(self, uid):
        path = os.path.join(self.directory, "TEMP.$$$")
        with open(path, "wb") as f:
            f.write(b"another applicant's plain text")
        os.chown(path, uid, uid)
        os.chmod(path, 0o600)
        return path

    @switches_user
    def test_another_users_work_file_left_behind(self):
        # Where the directory lets the run remove it, it is replaced; in a
        # sticky directory only its owner may, and the run stops. The owner
        # is a number no user of the machine has.
        uid = unused_id()
        cases = [(0o777, b"", 0, {"Zorro.app"}),
                 (0o1777, b"Runtime error 013 at 0002:0010.\r\n", errno.EACCES, {"TEMP.$$$"})]
        for mode, report, expected_code, left in cases:
            with self.subTest(mode=oct(mode)):
                for leftover in os.listdir(self.directory):
                    os.remove(os.path.join(self.directory, leftover))
                os.chmod(self.directory, mode)
                path = self.plant_foreign_work_file(uid)
                output, code = run_driver(self.directory, "not-sysop", "Zorro", as_uid=NOBODY)
                self.assertStopped(output, code, report, expected_code)
                self.assertEqual(names(self.directory), left)
                if "TEMP.$$$" in left:
                    self.assertEqual(read_bytes(path), b"another applicant's plain text")
                else:
                    self.assertEqual(scrambled(read_bytes(os.path.join(self.directory, "Zorro.app"))),
                                     golden("applicant_not_sysop.txt"))

    @may_switch_user
    def test_two_runs_in_a_drop_box(self):
        # Written and searched but not read by the runs' user: each run,
        # slowed on its work file, still gets its own file whole.
        if not os.path.exists(SLOW_DISK):
            self.skipTest("no " + SLOW_DISK)
        as_uid = NOBODY if CAN_SWITCH else None
        texts = {"One": golden("applicant_not_sysop.txt"), "Two": self.complete_text("555")}
        os.chmod(self.directory, 0o1733 if as_uid is not None else 0o1333)
        runs = [subprocess.Popen(driver_command(applicant, stem, as_uid), cwd=self.directory,
                                 stdout=subprocess.PIPE, env=dict(os.environ, LD_PRELOAD=SLOW_DISK))
                for applicant, stem in (("not-sysop", "One"), ("555", "Two"))]
        for run in runs:
            output, _ = run.communicate(timeout=20)
            self.assertEqual((output, run.returncode), (b"", 0))
        os.chmod(self.directory, 0o755)
        self.assertEqual(names(self.directory), {"One.app", "Two.app"})
        for stem, text in texts.items():
            self.assertEqual(scrambled(read_bytes(os.path.join(self.directory, stem + ".app"))), text, stem)


class DriverInput(unittest.TestCase):
    """Arguments the driver cannot take and golden files it cannot read are
    reported, with an exit code of the driver's own, so that a test fails
    with the reason instead of an abort."""

    def run_on(self, golden_directory, arguments, as_uid=None):
        directory = tempfile.mkdtemp(prefix="zorvapp-input-")
        self.addCleanup(shutil.rmtree, directory, True)
        command = [DRIVER, *arguments]
        result = subprocess.run(command if as_uid is None else as_user(as_uid, command), cwd=directory,
                                capture_output=True, timeout=20, env=dict(os.environ, ZORVAPP_GOLDEN=golden_directory))
        self.assertEqual(os.listdir(directory), [])
        return result.stdout, result.stderr, result.returncode

    def golden_copy(self, answer_lines, first_text_line):
        (directory,) = stage(self.addCleanup, GOLDEN)
        with open(os.path.join(directory, "applicant_not_sysop.answers"), "r+b") as f:
            lines = f.read().splitlines(keepends=True)
            f.seek(0)
            f.truncate()
            f.writelines(lines[:answer_lines])
        with open(os.path.join(directory, "applicant_not_sysop.txt"), "r+b") as f:
            rest = f.read().split(b"\r\n", 1)[1]
            f.seek(0)
            f.write(first_text_line + b"\r\n" + rest)
        return directory

    def test_each_fault(self):
        whole = os.environ["ZORVAPP_GOLDEN"]
        stamp = golden("applicant_not_sysop.txt").split(b"\r\n", 1)[0]
        cases = [
            ("no golden files", whole + "-absent", ["not-sysop", "Zorro"],
             b"applicant_not_sysop.answers: cannot be read: No such file or directory"),
            ("answers short", self.golden_copy(3, stamp), ["not-sysop", "Zorro"],
             b"applicant_not_sysop.answers: ends before the last field's answer and the stem"),
            ("text without stamp", self.golden_copy(100, b"ZORViK"), ["not-sysop", "Zorro"],
             b"applicant_not_sysop.txt: has no stamp [YYYY-MM-DD at HH:MM] on its first line"),
            ("size not a number", whole, ["5x5", "Zorro"], b"usage: file_phase_driver not-sysop|EXTRA STEM"),
            ("stem missing", whole, ["not-sysop"], b"usage: file_phase_driver not-sysop|EXTRA STEM"),
        ]
        for case, golden_directory, arguments, reason in cases:
            with self.subTest(case):
                output, errors, code = self.run_on(golden_directory, arguments)
                self.assertEqual((output, code), (b"", INPUT_UNREADABLE))
                self.assertIn(reason, errors)

    @switches_user
    def test_golden_files_the_user_cannot_read(self):
        (closed,) = stage(self.addCleanup, GOLDEN)
        os.chmod(closed, 0o700)
        output, errors, code = self.run_on(closed, ["not-sysop", "Zorro"], as_uid=NOBODY)
        self.assertEqual((output, code), (b"", INPUT_UNREADABLE))
        self.assertIn(b"applicant_not_sysop.answers: cannot be read: Permission denied", errors)


if __name__ == "__main__":
    unittest.main()
