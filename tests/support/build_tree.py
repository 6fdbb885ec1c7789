"""Where the tests and the benchmark find what the build made: the build
directory named in the environment variable ZORVAPP_BUILD, which ctest and
make bench set (by hand: ZORVAPP_BUILD=build ...), and the program started
on plain streams (pipes, files) as a door's stream would be (on a
pseudo-terminal it is pty_terminal.Program that starts it), and the
environment of its preloaded fast clock."""
import os
import subprocess
import unittest


def build_path(*parts):
    """A path under the build directory."""
    build = os.environ.get("ZORVAPP_BUILD")
    if not build:
        raise RuntimeError("ZORVAPP_BUILD is not set: it names the build directory (ctest sets it)")
    return os.path.join(os.path.abspath(build), *parts)


def start_on_streams(cwd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=None,
                     **popen):
    """The program in cwd on the streams given, in a UTF-8 locale with an
    xterm's name (env adds to or overrides the test's environment); popen
    takes the rest of subprocess.Popen's arguments."""
    environment = dict(os.environ, LANG="C.UTF-8", TERM="xterm-256color", **(env or {}))
    return subprocess.Popen([build_path("zorvapp")], cwd=cwd, stdin=stdin, stdout=stdout, stderr=stderr,
                            env=environment, **popen)


def fast_clock(factor):
    """The environment for a run whose clock goes factor times as fast (a
    factor below 1 slows it), through the build's preloaded clock; skips
    the test where the build has none."""
    library = build_path("libfast_clock.so")
    if not os.path.exists(library):
        raise unittest.SkipTest("no " + library)
    return {"LD_PRELOAD": library, "ZORVAPP_CLOCK_FACTOR": str(factor)}


def project_version():
    """The version that the build took from CMake's project()."""
    with open(build_path("CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.rstrip("\n").split("=", 1)[1]
    raise RuntimeError("the build's CMakeCache.txt holds no CMAKE_PROJECT_VERSION")
