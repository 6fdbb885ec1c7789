"""Small real file systems for the full-disk tests: a tmpfs or a 1 KB-block
ext2 image mounted on a test's directory, filled so that an exact number of
blocks stays free. Mounting needs root; where it cannot be done the test is
skipped with the reason.
"""
import errno
import os
import shutil
import subprocess
import unittest

IS_ROOT = os.geteuid() == 0
NEEDS_ROOT = "mounting a small file system needs root"
# What the filling leaves beside the files under test.
FILLER_NAMES = {"filler", "lost+found"}


def mount(test, directory, *arguments):
    result = subprocess.run(["mount", *arguments, directory], capture_output=True, text=True)
    if result.returncode != 0:
        raise unittest.SkipTest("this machine lets root mount no small file system here: " + result.stderr.strip())
    test.addCleanup(subprocess.run, ["umount", directory], check=True)


def mount_tmpfs(test, directory, options):
    mount(test, directory, "-t", "tmpfs", "-o", options, "tmpfs")


def mount_ext2(test, directory, kilobytes):
    if shutil.which("mkfs.ext2") is None:
        raise unittest.SkipTest("mkfs.ext2 is not installed (e2fsprogs, tools/install-test-deps)")
    image = directory.rstrip("/") + ".img"
    with open(image, "wb") as f:
        f.truncate(kilobytes * 1024)
    test.addCleanup(os.unlink, image)
    subprocess.run(["mkfs.ext2", "-q", "-F", "-b", "1024", "-m", "0", "-N", "32", image], check=True)
    mount(test, directory, "-o", "loop", image)


def fill_leaving(directory, free_blocks, block_size):
    """Fills the file system so that exactly free_blocks blocks stay free."""
    spacers = []
    for i in range(free_blocks):
        spacer = os.path.join(directory, f"spacer{i}")
        with open(spacer, "wb") as f:
            f.write(b"s" * block_size)
        spacers.append(spacer)
    fd = os.open(os.path.join(directory, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while True:
            os.write(fd, b"f" * block_size)
    except OSError as error:
        if error.errno != errno.ENOSPC:
            raise
    finally:
        os.close(fd)
    for spacer in spacers:
        os.unlink(spacer)
    os.sync()
    facts = os.statvfs(directory)
    assert facts.f_bavail == free_blocks, (facts.f_bavail, free_blocks)


def names(directory):
    return set(os.listdir(directory)) - FILLER_NAMES
