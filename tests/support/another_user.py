"""Running a test's program as another user, from a checkout and a build
anywhere, in directories of any mode: `stage` copies what that user must
read and run (the program or driver, its preloaded libraries, the golden
answers) into a directory of the test's (or module's) own that every
user may enter, removed when it ends, and `as_user` starts a command
through setpriv with a bare uid and gid, which needs no entry in
/etc/passwd. No user is added to the machine: a file of "another user" is
owned by `unused_id()`. A test that switches users is marked
`@switches_user` (or `@may_switch_user`), which skips it where it cannot
run and lets the suite's own test (tests/suite) find it.
"""
import grp
import os
import pwd
import shutil
import tempfile
import unittest

NOBODY = 65534
CAN_SWITCH = os.geteuid() == 0 and shutil.which("setpriv") is not None
SWITCHING_USERS = "running as another user needs root and setpriv"


def may_switch_user(test):
    """Marks a test method or class that runs something as another user
    where it can (and as this one elsewhere)."""
    test.switches_user = True
    return test


def switches_user(test):
    """Marks a test method or class that runs something as another user,
    skipped where that cannot be done."""
    return may_switch_user(unittest.skipUnless(CAN_SWITCH, SWITCHING_USERS)(test))


def is_switching(test):
    """Whether a unittest case is marked as running something as another user."""
    method = getattr(test, test._testMethodName, None)
    return getattr(method, "switches_user", False) or getattr(type(test), "switches_user", False)


def as_user(uid, command):
    """command run as uid, with the gid of the same number and no other group."""
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", *command]


def unused_id():
    """A number that no user and no group of this machine has."""
    taken = {user.pw_uid for user in pwd.getpwall()} | {group.gr_gid for group in grp.getgrall()}
    return next(number for number in range(NOBODY - 1, 1000, -1) if number not in taken)


def searchable_by_all(directory):
    while True:
        if not os.stat(directory).st_mode & 0o001:
            return False
        if directory == os.path.dirname(directory):
            return True
        directory = os.path.dirname(directory)


def stage(add_cleanup, *paths):
    """Copies of the files and directories at paths, every user allowed to
    read them and run what could be run, in a new directory whose parents
    every user may enter, removed by add_cleanup's call (a test's
    addCleanup, unittest.addModuleCleanup). Returns the copies' paths in the
    order given."""
    base = next((place for place in (tempfile.gettempdir(), "/tmp") if searchable_by_all(os.path.realpath(place))),
                None)
    if base is None:
        raise RuntimeError("neither %s nor /tmp can be entered by every user" % tempfile.gettempdir())
    directory = tempfile.mkdtemp(prefix="zorvapp-staged-", dir=base)
    add_cleanup(shutil.rmtree, directory, True)
    copies = [os.path.join(directory, os.path.basename(path.rstrip("/"))) for path in paths]
    for path, copy in zip(paths, copies):
        if os.path.isdir(path):
            shutil.copytree(path, copy)
        else:
            shutil.copy(path, copy)
    for place, _, files in os.walk(directory):
        os.chmod(place, 0o755)
        for name in files:
            path = os.path.join(place, name)
            os.chmod(path, 0o755 if os.stat(path).st_mode & 0o100 else 0o644)
    return copies
