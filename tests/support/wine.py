"""The one way the tests run a Windows program: under wine, in a wine prefix
of the build's own (ZORVAPP_BUILD/wine-prefix, made once and reused), with
wine's own messages off (WINEDEBUG=-all).

A fresh prefix costs seconds and a cold start of wine half a second; with a
wineserver kept alive a start costs about 0.05 s. So a test module keeps
one for its run: keep_server() in setUpModule starts it (wineserver -p)
and ends it when the module's tests are done, unless another module still
uses the same prefix (ctest runs modules side by side): each holds a shared
lock on the prefix's users file, and the last one out ends the server.

    def setUpModule():
        wine.keep_server()

    result = wine.run(wine.program("zorvapp.exe"), ["DOOR32.SYS"], cwd=node)

Where wine or the program is missing, the test is skipped with the reason
(unittest.SkipTest, which run_test_module.py reports, and fails under CI).

Uses only the Python library and build_tree.
"""
import fcntl
import os
import shutil
import subprocess
import unittest

from build_tree import build_path

# No dialog offering to install Mono or Gecko while the prefix is made: a
# console program needs neither.
PREFIX_OVERRIDES = "mscoree,mshtml="
PREFIX_TIMEOUT = 300
SERVER_IDLE = 120


def wine_command():
    """The wine loader: wine, else wine64 (Debian 12 keeps it in
    /usr/lib/wine); skips the test where there is none."""
    for name in ("wine", "wine64", "/usr/lib/wine/wine64"):
        found = shutil.which(name)
        if found:
            return found
    raise unittest.SkipTest("no wine (Debian's wine and wine64): the Windows programs cannot run")


def wineserver_command():
    for name in ("wineserver", "/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver"):
        found = shutil.which(name)
        if found:
            return found
    raise unittest.SkipTest("no wineserver (Debian's wine): the Windows programs cannot run")


def program(name):
    """The path of a Windows program the build made in build/win; skips the
    test where it was not made."""
    path = build_path("win", name)
    if not os.path.isfile(path):
        raise unittest.SkipTest("no %s: the build made no Windows programs (make win needs mingw-w64)" % path)
    return path


def prefix():
    return build_path("wine-prefix")


def environment(extra=None):
    """The environment of a Windows program: the build's prefix, wine
    silent; extra adds to it."""
    return dict(os.environ, WINEPREFIX=prefix(), WINEDEBUG="-all", WINEDLLOVERRIDES=PREFIX_OVERRIDES,
                **(extra or {}))


def _locked(name, mode):
    """An open lock file beside the prefix, locked in mode (fcntl.LOCK_*)."""
    lock = open(build_path("wine-prefix.%s" % name), "a")
    fcntl.flock(lock, mode)
    return lock


def ensure_prefix():
    """Makes the build's prefix once; later calls find it made."""
    made = os.path.join(prefix(), "system.reg")
    if os.path.exists(made):
        return
    with _locked("making", fcntl.LOCK_EX):
        if os.path.exists(made):
            return
        env = environment()
        subprocess.run([wine_command(), "cmd.exe", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=PREFIX_TIMEOUT)
        # The prefix is complete once its server has written it out.
        subprocess.run([wineserver_command(), "-w"], env=env, timeout=PREFIX_TIMEOUT)
        if not os.path.exists(made):
            raise AssertionError("wine made no prefix in " + prefix())


def keep_server():
    """Makes the prefix if need be and keeps a wineserver for it until the
    calling module's tests are done (call it from setUpModule)."""
    wine_command()
    ensure_prefix()
    users = _locked("users", fcntl.LOCK_SH)
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    # Exit code 0: started; 2: one runs already, kept by another module.
    # Should the module never end it (killed at ctest's timeout), it ends
    # itself once idle for SERVER_IDLE seconds.
    subprocess.run([wineserver_command(), "-p%d" % SERVER_IDLE], env=environment(), **quiet)
    # The first program of a server's session starts wine's own services,
    # which live as long as the server and keep the streams they were given:
    # they get none here, or a test's pipe would never see its end.
    subprocess.run([wine_command(), "cmd.exe", "/c", "exit"], env=environment(), timeout=PREFIX_TIMEOUT, **quiet)
    unittest.addModuleCleanup(_end_server, users)


def _end_server(users):
    """Ends the server if no other module uses it now; one that comes later
    waits for the lock and starts its own."""
    try:
        fcntl.flock(users, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        users.close()
        return
    env = environment()
    subprocess.run([wineserver_command(), "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run([wineserver_command(), "-w"], env=env, stderr=subprocess.DEVNULL)
    users.close()


def start(path, args=(), env=None, **popen):
    """The Windows program at path under wine, as subprocess.Popen with
    popen's arguments; env adds to its environment."""
    return subprocess.Popen([wine_command(), path] + list(args), env=environment(env), **popen)


def run(path, args=(), env=None, timeout=60, **popen):
    """The Windows program at path run to its end, as subprocess.run."""
    return subprocess.run([wine_command(), path] + list(args), env=environment(env), timeout=timeout, **popen)
