"""Where the tests and the benchmark find what the build made: the build
directory named in the environment variable ZORVAPP_BUILD, which ctest and
make bench set (by hand: ZORVAPP_BUILD=build ...)."""
import os


def build_path(*parts):
    """A path under the build directory."""
    build = os.environ.get("ZORVAPP_BUILD")
    if not build:
        raise RuntimeError("ZORVAPP_BUILD is not set: it names the build directory (ctest sets it)")
    return os.path.join(os.path.abspath(build), *parts)
