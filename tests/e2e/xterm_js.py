"""The real program in a pseudo-terminal with xterm.js (the npm package
@xterm/headless, driven by xterm_js_bridge.js under node) as its terminal:
a terminal that nobody here wrote answers the program's questions and
shows its cells. The program comes from the shared driver (pty_terminal.py);
everything it writes goes to xterm.js, and whatever xterm.js answers goes
back to it.

    with XtermJs() as term:
        term.wait_for(lambda screen: screen.cursor == (13, 5))
        term.send("Zed\\r")

Waits ask for the screen until it meets their condition (waiting.py), and
fail with its text after their timeout.
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading

from build_tree import build_path
from node_packages import node_path
from pty_terminal import Program
from waiting import wait_until

BRIDGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xterm_js_bridge.js")
PACKAGE = "@xterm/headless"
POLL = 0.05  # seconds: how often the output is looked for


def missing():
    """Why xterm.js cannot run here, or None."""
    root = node_path()
    if shutil.which("node") is None or root is None:
        return "node and npm are not installed"
    if not os.path.isdir(os.path.join(root, PACKAGE)):
        return "the npm package %s is not installed" % PACKAGE
    return None


class Screen:
    """xterm.js's screen at one moment: cells by 1-based (column, row)."""

    def __init__(self, dump):
        self.rows = dump["cells"]
        self.cursor = tuple(dump["cursor"])
        self.wraps = dump["wraps"]

    def cell(self, column, row):
        """(glyph, foreground, background, bold) as xterm.js keeps them."""
        return tuple(self.rows[row - 1][column - 1])

    def text(self, column, row, length):
        return "".join(cell[0] for cell in self.rows[row - 1][column - 1:column - 1 + length])

    def dump(self):
        return "\n".join("%2d|%s|" % (y + 1, "".join(c[0] for c in line)) for y, line in enumerate(self.rows))


class XtermJs:
    def __init__(self, env=None, columns=80, rows=25):
        self.workdir = tempfile.mkdtemp(prefix="zorvapp-xterm-js-")
        environment = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "LC_ALL", "LC_CTYPE")}
        environment.update({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
        environment.update(env or {})
        self.environment = environment
        self.columns, self.rows = columns, rows
        self.output = bytearray()
        self.screens = {}
        self.asked = 0
        self.lock = threading.Condition()
        self.program = None
        self.node = None

    def __enter__(self):
        node_env = dict(os.environ, NODE_PATH=node_path())
        self.node = subprocess.Popen(["node", BRIDGE, str(self.columns), str(self.rows)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, env=node_env)
        # The terminal is up before the program starts, as a caller's is:
        # node may take longer to load it on a loaded machine than the
        # program waits for the answers to its first questions.
        if json.loads(self.node.stdout.readline() or b"{}").get("ready") is not True:
            raise AssertionError("xterm.js did not start")
        self.program = Program(build_path("zorvapp"), self.workdir, self.environment, self.columns, self.rows)
        threading.Thread(target=self._from_program, daemon=True).start()
        threading.Thread(target=self._from_terminal, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.program.kill()
        self.program.close()
        self.node.stdin.close()
        self.node.wait(10)
        shutil.rmtree(self.workdir, ignore_errors=True)
        return False

    def _to_terminal(self, message):
        with self.lock:
            self.node.stdin.write((json.dumps(message) + "\n").encode())
            self.node.stdin.flush()

    def _from_program(self):
        while True:
            if not self.program.wait_readable(POLL):
                continue
            data = self.program.read()
            if not data:
                return
            self.output += data
            self._to_terminal({"feed": base64.b64encode(data).decode()})

    def _from_terminal(self):
        for line in self.node.stdout:
            message = json.loads(line)
            if "reply" in message:
                self.program.write(base64.b64decode(message["reply"]))
            else:
                with self.lock:
                    self.screens[message["id"]] = Screen(message["screen"])
                    self.lock.notify_all()

    def screen(self, timeout=10):
        """The screen once xterm.js has parsed everything sent so far."""
        with self.lock:
            self.asked += 1
            asked = self.asked
        self._to_terminal({"dump": asked})
        with self.lock:
            if not self.lock.wait_for(lambda: asked in self.screens, timeout):
                raise AssertionError("xterm.js gave no screen")
            return self.screens.pop(asked)

    def wait_for(self, condition, timeout, what="the condition"):
        """The first screen that meets the condition."""
        seen = []

        def met():
            seen[:] = [self.screen()]
            return condition(seen[0])
        try:
            wait_until(met, what, timeout)
        except AssertionError as failure:
            raise AssertionError("%s\n%s" % (failure, seen[0].dump() if seen else "")) from None
        return seen[0]

    def send(self, keys):
        self.program.write(keys.encode("utf-8"))

    def wait_exit(self, timeout):
        wait_until(lambda: self.program.poll() is not None, "the program's end", timeout)
        return self.program.exit_code

    def files(self):
        return sorted(os.listdir(self.workdir))
