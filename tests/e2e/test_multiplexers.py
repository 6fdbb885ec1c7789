"""The program inside the real tmux and GNU screen of the distribution, each
with its default configuration but for the status line (off, so the
program keeps the whole 80x25), the caller's terminal (an xterm that
answers as the harness plays it) outside them. What the caller sees: the
form fades in through at least six colours of a cell and ends in the
terminal's own colours, whatever COLORTERM the multiplexer was started
with; a whole interview leaves its file; the caller's colours, cursor and
auto-wrap are as they were once the multiplexer has ended.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

from applicants import SHORT
from harness import Zorvapp
from places import asked_places

RUN_TIMEOUT = 60
# The title's first "Æ", light cyan.
TITLE = (21, 2)
COLOURS_OF_A_FADE = 6
TRUE_COLOUR = {"COLORTERM": "truecolor"}


def tmux_command(directory):
    config = os.path.join(directory, "tmux.conf")
    with open(config, "w") as f:
        f.write("set -g status off\n")
    return ["tmux", "-S", os.path.join(directory, "socket"), "-f", config, "new-session"]


def screen_command(directory):
    config = os.path.join(directory, "screenrc")
    with open(config, "w") as f:
        f.write("startup_message off\n")
    return ["screen", "-c", config, "-S", "zorvapp-e2e"]


# Light cyan as the PC shows it, which 24-bit colour draws, and its nearest
# of the 256 colours, to which tmux turns it for a terminal it does not
# know to show 24-bit colour.
PC_LIGHT_CYAN = {(85, 255, 255), (95, 255, 255)}

MULTIPLEXERS = [
    # (name, its command line before the program's, its own environment,
    # whether a whole interview is run)
    ("tmux", tmux_command, {}, True),
    ("tmux", tmux_command, TRUE_COLOUR, False),
    ("screen", screen_command, {"SCREENDIR": None}, True),
    ("screen", screen_command, dict(TRUE_COLOUR, SCREENDIR=None), False),
]


def brightness(rgb):
    return 0 if rgb is None else max(rgb)


class InsideAMultiplexer(unittest.TestCase):
    def start(self, name, command, env):
        if shutil.which(name) is None:
            self.skipTest("skipped: %s is not installed (tools/install-test-deps installs it)" % name)
        directory = tempfile.mkdtemp(prefix="zorvapp-e2e-%s-" % name)
        self.addCleanup(shutil.rmtree, directory, True)
        env = dict(env)
        if "SCREENDIR" in env:
            os.chmod(directory, 0o700)
            env["SCREENDIR"] = directory
        app = Zorvapp(terminal="xterm", env=env, within=command(directory))
        app.start()
        self.addCleanup(app.stop)
        if name == "tmux":
            self.addCleanup(subprocess.run, command(directory)[:3] + ["kill-server"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        app.watch(*TITLE)
        return app

    def test_the_form_fades_in_and_the_interview_ends_in_its_file(self):
        for name, command, env, whole in MULTIPLEXERS:
            with self.subTest(multiplexer=name, env=env):
                app = self.start(name, command, env)
                places = asked_places(SHORT)
                app.wait_for_field(places[0], RUN_TIMEOUT)
                colours = set(app.shown_colours(*TITLE))
                self.assertGreaterEqual(len(colours), COLOURS_OF_A_FADE, sorted(colours, key=brightness))
                # 24-bit colour (tmux with COLORTERM) ends in the PC's own.
                ends_in = PC_LIGHT_CYAN if name == "tmux" and env else {app.palette[14]}
                self.assertIn(app.cell(*TITLE).fg_rgb, ends_in, "not the form's own colour")
                self.assertEqual(app.text(10, 5, 3), ": [")
                if whole:
                    for place, text in zip(places, SHORT.typed()):
                        app.wait_for_field(place, RUN_TIMEOUT)
                        app.send(text + "\r")
                    app.wait_for(lambda: "Zed.app" in app.files(), RUN_TIMEOUT, "the application file")
                    app.send(" ")
                else:
                    app.send("\x03")
                app.wait_exit(RUN_TIMEOUT)
                self.assertEqual(app.files(), ["Zed.app"] if whole else [])
                self.assertEqual(app.colours_now(), app.palette)
                self.assertFalse(app.cursor_hidden())
                self.assertTrue(app.wraps(), "auto-wrap left off")

if __name__ == "__main__":
    unittest.main()
