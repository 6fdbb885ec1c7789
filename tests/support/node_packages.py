"""Where npm installs packages for everyone, for the tests that run one
under node (DOSBox-X's emulators package, xterm.js)."""
import shutil
import subprocess


def node_path():
    """Where npm installs packages for everyone, or None without npm."""
    npm = shutil.which("npm")
    if npm is None:
        return None
    done = subprocess.run([npm, "root", "-g"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode().strip() or None
