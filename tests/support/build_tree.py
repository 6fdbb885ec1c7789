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


def project_version():
    """The version that the build took from CMake's project()."""
    with open(build_path("CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.rstrip("\n").split("=", 1)[1]
    raise RuntimeError("the build's CMakeCache.txt holds no CMAKE_PROJECT_VERSION")
