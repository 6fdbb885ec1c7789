"""make bench: a complete scripted interview of the real zorvapp in a
pseudo-terminal, once for each way the presenter shows the fades (a terminal
that answers the OSC 4 palette query, the Linux console, a 24-bit colour
terminal, a plain 16-colour one), with the figures the program is held to:
each fade's wall time, processor time against wall time, bytes per fade step,
per fade and per run, bytes per key echo, and peak memory. Then the DOS
program: its size and the room it takes in its segment, and the length of
a scripted run in DOSBox beside the host program's for the same keys.

Usage: make bench (which names the build in ZORVAPP_BUILD and puts bench/,
tests/dos, tests/support and tools/ on PYTHONPATH).
Exits 1 when a target is missed, 2 when the program is not built.
"""

import os
import re
import sys
import shutil
import socket
import subprocess
import tempfile
import threading
import time

import dosbox
import terminal_player
from applicants import NOT_SYSOP
from build_tree import build_path

FRAME = 1 / 70
FADE_STEPS = 64
FADE_SECONDS = FADE_STEPS * FRAME
FADE_TOLERANCE = 0.03
CPU_SHARE_LIMIT = 0.003
PALETTE_STEP_LIMIT = 512
TRUECOLOUR_STEP_LIMIT = 16 * 1024
# A key's echo in steady state is its glyph alone: one byte in code page
# 437, up to three in UTF-8; with a colour change, the SGR and the glyph.
GLYPH_ECHO_LIMIT = {"utf-8": 3, "cp437": 1}
COLOUR_ECHO_LIMIT = 8
# A 24-bit SGR cannot fit in that: "ESC [ 38;2;255;255;255 m" and a glyph.
TRUECOLOUR_ECHO_LIMIT = 22
COLOUR_AND_GLYPH = re.compile(rb"\x1b\[[0-9;]*m[^\x1b]{1,3}")
PEAK_MEMORY_LIMIT_KB = 2 * 1024
HELD_BACK_KINDS = ("plain", "cp437")

# Consecutive steps of a fade change the colours one frame apart; a longer
# gap ends the fade (a fade-out followed at once by a fade-in leaves the
# unchanged 64th step between them, two frames).
STEP_GAP_LIMIT = 1.6 * FRAME
MIN_FADE_FRAMES = 16
KEY_INTERVAL = 0.08
# A frame that blanks or draws a whole screen, as against a key's echo.
SCREEN_FRAME_BYTES = 150
# What each way shows of the six fades: the fade-out at start has a blank
# screen, which the 24-bit path has nothing to redraw for.
FADES_SHOWN = {"osc4": 6, "linux": 6, "truecolor": 5}

FIELDS = ["Zorro", "member", "Åda Lövelace", "27", "none", "46-8-123456", "ada@example.org",
          "05", "486DX2", "28800", "n", "Nowhere BBS", "46-8-765432", "Elsewhere",
          "46-8-111111"]
REASONS = ["I write code for the scene."]
STEM = "BENCH"

DOS_SIZE_TARGET = 32 * 1024
DOS_SIZE_LIMIT = 64 * 1024
# The stack grows down from the top of the segment; the linker keeps the
# program and its data below this.
DOS_STACK_FLOOR = 0xF000
DOS_CLOCK = "1996-03-07 09:05:00"
FADES_PER_RUN = 6


class Result:
    def __init__(self):
        self.rows = []
        self.failures = 0

    def figure(self, name, value, target=None, ok=None):
        mark = "" if ok is None else ("pass" if ok else "FAIL")
        if ok is False:
            self.failures += 1
        self.rows.append((name, value, target or "", mark))

    def note(self, text):
        self.rows.append((text, "", "", ""))

    def print_rows(self, title):
        print(f"\n== {title}")
        width = max((len(r[0]) for r in self.rows), default=10)
        for name, value, target, mark in self.rows:
            print(f"  {name:<{width}}  {value:>14}  {target:<22} {mark}")


def interview(player):
    """Types a whole interview; returns the key-send indexes that echo."""
    if not player.wait_for_cursor_shown(0):
        return None
    echo_keys = []
    for answer in FIELDS + REASONS:
        for ch in answer:
            echo_keys.append(len(player.keys))
            if not player.type(ch, KEY_INTERVAL):
                return None
        if not player.type("\r", KEY_INTERVAL):
            return None
    mark = len(player.frames)
    if not player.type("\r", 0):
        return None
    if not player.wait_for_cursor_shown(mark):
        return None
    for ch in STEM:
        echo_keys.append(len(player.keys))
        if not player.type(ch, KEY_INTERVAL):
            return None
    mark = len(player.frames)
    player.type("\r", 0)
    # The closing screen is held until a key: the applicant's key once the
    # cursor shows over the notice.
    if player.wait_for_cursor_shown(mark, 30):
        player.send(b" ")
    return echo_keys


def fades_of(frames):
    """Groups the frames that change colours into fades, each a list of its
    steps' frames. A step moves the brightest colour by one level, so a
    frame at the level of the one before it (the new screen drawn at black
    after a fade-out) or a black frame before a fade-in is not a step."""
    groups, current, direction = [], [], 0
    for frame in frames:
        level = frame.level()
        if level is None:
            continue
        if current:
            gap = frame.when - current[-1].when
            step = level - current[-1].level()
            turned = direction and step and (step > 0) != (direction > 0)
            if gap > STEP_GAP_LIMIT or turned:
                groups.append(current)
                current, direction = [], 0
            elif step and not direction:
                direction = step
        current.append(frame)
    if current:
        groups.append(current)
    fades = []
    for group in groups:
        steps = [group[0]]
        for frame in group[1:]:
            if frame.level() != steps[-1].level():
                steps.append(frame)
        if len(steps) > 1 and steps[0].level() == 0 and steps[1].level() > 0:
            steps = steps[1:]
        if len(steps) >= MIN_FADE_FRAMES:
            fades.append(steps)
    return fades


def echo_bytes(player, echo_keys):
    """The bytes written between each echoing key and the key after it."""
    echoes = []
    for k in echo_keys:
        start = player.keys[k][0]
        end = player.keys[k + 1][0] if k + 1 < len(player.keys) else start + KEY_INTERVAL
        echoes.append(b"".join(f.data for f in player.frames if start <= f.when < end))
    return echoes


def report_echoes(kind, echoes, result):
    """Echoes by what they hold: the glyph alone, a colour change and the
    glyph, or more (a cursor move, brackets), which none may need."""
    glyph_only = [len(e) for e in echoes if b"\x1b" not in e]
    coloured = [len(e) for e in echoes if COLOUR_AND_GLYPH.fullmatch(e)]
    other = len(echoes) - len(glyph_only) - len(coloured)
    result.figure("bytes per key echo, mean", f"{sum(map(len, echoes)) / len(echoes):.1f} B")
    glyph_limit = GLYPH_ECHO_LIMIT[kind.charset]
    result.figure("bytes per key echo, glyph alone, max", f"{max(glyph_only, default=0)} B",
                  f"<= {glyph_limit} B", max(glyph_only, default=0) <= glyph_limit)
    colour_limit = TRUECOLOUR_ECHO_LIMIT if kind.name == "truecolor" else COLOUR_ECHO_LIMIT
    result.figure("bytes per key echo, colour change, max", f"{max(coloured, default=0)} B",
                  f"<= {colour_limit} B", max(coloured, default=0) <= colour_limit)
    result.figure("key echoes with more than colour and glyph", str(other), "0", other == 0)


def held_back_fades(player):
    """Plain terminals show no step: the old screen goes dark when a fade-out
    ends and the new one appears whole when the fade-in ends. Gives, for each
    key that ends a screen, (key to dark, dark to new screen)."""
    fades = []
    for i, (sent, data) in enumerate(player.keys):
        if data != b"\r":
            continue
        nxt = player.keys[i + 1][0] if i + 1 < len(player.keys) else float("inf")
        screens = [f for f in player.frames
                   if sent < f.when < nxt and len(f.data) >= SCREEN_FRAME_BYTES]
        if len(screens) >= 2:
            fades.append((screens[0].when - sent, screens[1].when - screens[0].when))
    return fades


def report(kind, player, echo_keys, result):
    wall = (player.ended or player.frames[-1].when) - player.started
    result.figure("exit code", str(player.exit_status), "0", player.exit_status == 0)
    result.figure("run wall time", f"{wall:.2f} s")
    palette_path = kind.name in ("osc4", "linux")
    if kind.name in HELD_BACK_KINDS:
        for n, (out, back) in enumerate(held_back_fades(player), 1):
            for name, seconds in ((f"screen change {n}: fade-out, key to dark", out),
                                  (f"screen change {n}: fade-in, dark to new screen", back)):
                result.figure(name, f"{seconds:.3f} s", f"{FADE_SECONDS:.3f} s +-3%",
                              abs(seconds - FADE_SECONDS) <= FADE_TOLERANCE * FADE_SECONDS)
    else:
        fades = fades_of(player.frames)
        expected = FADES_SHOWN[kind.name]
        result.figure("fades seen", str(len(fades)), str(expected), len(fades) == expected)
        limit = PALETTE_STEP_LIMIT if palette_path else TRUECOLOUR_STEP_LIMIT
        for n, fade in enumerate(fades, 1):
            span = fade[-1].when - fade[0].when
            whole = FADE_STEPS * span / (len(fade) - 1)
            sizes = [len(f.data) for f in fade]
            direction = "out" if fade[-1].level() < fade[0].level() else "in"
            result.figure(f"fade {n} ({direction}): changing steps", str(len(fade)))
            result.figure(f"fade {n}: first to last change", f"{span:.3f} s")
            result.figure(f"fade {n}: 64 steps at that pace", f"{whole:.3f} s",
                          f"{FADE_SECONDS:.3f} s +-3%",
                          abs(whole - FADE_SECONDS) <= FADE_TOLERANCE * FADE_SECONDS)
            result.figure(f"fade {n}: bytes per step, mean", f"{sum(sizes) / len(sizes):.0f} B")
            result.figure(f"fade {n}: bytes per step, max", f"{max(sizes)} B", f"<= {limit} B",
                          max(sizes) <= limit)
            result.figure(f"fade {n}: bytes", f"{sum(sizes)} B")
    result.figure("bytes per run", f"{len(player.output)} B")
    echoes = echo_bytes(player, echo_keys)
    if echoes:
        report_echoes(kind, echoes, result)
    usage = player.rusage
    if usage is not None:
        cpu = usage.ru_utime + usage.ru_stime
        result.figure("processor time", f"{cpu * 1000:.0f} ms")
        result.figure("processor time / wall time", f"{100 * cpu / wall:.2f} %",
                      f"<= {100 * CPU_SHARE_LIMIT:.1f} %", cpu <= CPU_SHARE_LIMIT * wall)
    peak = player.peak_memory_kb
    result.figure("peak memory (VmHWM)", f"{peak} KB", f"<= {PEAK_MEMORY_LIMIT_KB} KB",
                  0 < peak <= PEAK_MEMORY_LIMIT_KB)


def run_kind(binary, kind):
    result = Result()
    with tempfile.TemporaryDirectory(prefix="zorvbench-") as cwd:
        player = terminal_player.Player(binary, kind, cwd)
        try:
            echo_keys = interview(player)
            player.wait_exit()
        finally:
            player.close()
        if echo_keys is None:
            result.figure("interview", "did not complete", "", False)
            result.note(f"exit code {player.exit_status}, {len(player.output)} bytes written")
        else:
            report(kind, player, echo_keys, result)
            made = os.path.exists(os.path.join(cwd, STEM + ".app"))
            result.figure("application file written", "yes" if made else "no", "yes", made)
    result.print_rows(f"{kind.name}: {' '.join(f'{k}={v}' for k, v in kind.env.items())}")
    return result.failures


# Callers on slow links: a TCP door read at the line's pace through a 4 KB
# receive buffer (tests/support/slow_link.py), an xterm at 9600 bit/s and a
# code page 437 BBS client at 2400; the goals for each.
SLOW_LINKS = [
    (terminal_player.Kind("xterm at 960 B/s", "xterm", {"TERM": "xterm-256color"}), 960,
     {"form": 12.0, "fade": 1.5, "echo": 1.0}),
    (terminal_player.Kind("cterm at 240 B/s", "cterm", {"TERM": "ansi", "LANG": "C", "LC_ALL": "C"},
                          charset="cp437"), 240,
     {"form": 30.0, "fade": 1.5, "echo": 1.5}),
]
SLOW_KEYS = "Zorro"
# Typed while the form's fade-in is on its way: echoed once the fade ends.
# No glyph of the form is a q, so the first one to come is the echo.
AHEAD_KEY = "q"
SLOW_KEY_INTERVAL = 0.4
SLOW_FORM_PATIENCE = 120


def form_fade_in(player, ready):
    """The form's fade-in as the caller saw it: from the first change after
    the colours were last all black until they were last changed before
    the form was ready; (seconds, changes seen), or None."""
    before = [(when, level) for when, level in player.brightness if when <= ready]
    black = max((i for i, (_, level) in enumerate(before) if level == 0), default=None)
    if black is None or black + 1 >= len(before):
        return None
    rising = before[black + 1:]
    return rising[-1][0] - rising[0][0], len(rising)


def fade_in_begun(player):
    """The colours rise again after they were all black."""
    levels = [level for _, level in player.brightness]
    return 0 in levels and max(levels[levels.index(0):]) > 0


def echo_delays(player, first_key, text):
    """For each key typed from first_key on, the time until its glyph
    arrived (None: never)."""
    delays = []
    for n, ch in enumerate(text):
        sent = player.keys[first_key + n][0]
        glyph = ch.encode(player.kind.charset)
        arrived = [when for when, glyphs in player.texts if when >= sent and glyph in glyphs]
        delays.append(arrived[0] - sent if arrived else None)
    return delays


def run_slow(binary, kind, pace, goals):
    result = Result()
    with tempfile.TemporaryDirectory(prefix="zorvbench-") as cwd:
        player = terminal_player.Player(binary, kind, cwd, pace=pace)
        try:
            if player.wait_for(fade_in_begun, SLOW_FORM_PATIENCE):
                player.send(AHEAD_KEY.encode())
            ready = player.wait_for(lambda p: p.cursor_shown_at, SLOW_FORM_PATIENCE)
            form_bytes = len(player.output)
            first_key = len(player.keys)
            if ready:
                player.type(SLOW_KEYS, SLOW_KEY_INTERVAL)
                player.pump(2 * goals["echo"])
            player.send(b"\x03")
            player.wait_exit(SLOW_FORM_PATIENCE)
        finally:
            player.close()
    if not ready:
        result.figure("form ready to type into", "never", f"<= {goals['form']:.0f} s", False)
    else:
        shown = player.cursor_shown_at[0]
        at = shown - player.started
        result.figure("form ready to type into, from connect", f"{at:.1f} s", f"<= {goals['form']:.0f} s",
                      at <= goals["form"])
        fade = form_fade_in(player, shown)
        span, steps = fade if fade else (0.0, 0)
        result.figure("form's fade-in on the caller's screen", f"{span:.2f} s",
                      f"<= {goals['fade']:.1f} s", fade is not None and span <= goals["fade"])
        result.figure("form's fade-in: changes seen", str(steps))
        result.figure("bytes until the form is ready", f"{form_bytes} B")
        ahead = echo_delays(player, 0, AHEAD_KEY)[0] if player.keys[0][1] == AHEAD_KEY.encode() else None
        # From the fade's last change as the caller saw it; below 0 when
        # the echo came in the frame of the fade's last step.
        ended = max(when for when, _ in player.brightness if when <= shown)
        after = None if ahead is None else player.keys[0][0] + ahead - ended
        result.figure("key typed during the fade-in: echo from its end",
                      "none" if after is None else f"{after:.2f} s", f"<= {goals['echo']:.1f} s",
                      after is not None and after <= goals["echo"])
        delays = echo_delays(player, first_key, SLOW_KEYS)
        worst = max((d for d in delays if d is not None), default=None)
        lost = delays.count(None)
        result.figure("key echo, slowest", "none" if worst is None else f"{worst:.2f} s",
                      f"<= {goals['echo']:.1f} s", worst is not None and lost == 0 and worst <= goals["echo"])
    result.figure("exit code after Ctrl-C", str(player.exit_status), "255", player.exit_status == 255)
    usage = player.rusage
    wall = (player.ended or time.monotonic()) - player.started
    if usage is not None:
        cpu = usage.ru_utime + usage.ru_stime
        result.figure("processor time / wall time", f"{100 * cpu / wall:.2f} %",
                      f"<= {100 * CPU_SHARE_LIMIT:.1f} %", cpu <= CPU_SHARE_LIMIT * wall)
    result.print_rows(f"slow link: {kind.name}")
    return result.failures


# The README's socat line, on a port of the bench's, and its callers: all
# at once, each typing the whole interview ahead and hanging up.
SOCAT_LINE = ["socat", "-d", "-d", "TCP-LISTEN:{port},bind=127.0.0.1,fork,reuseaddr,backlog=512",
              "EXEC:{program},nofork"]
MANY_CALLERS = 500
CALLER_PATIENCE = 120
# Every caller's session, from the connection to the door's close, within
# this: a run that lingers on its own (a pause held for nothing) shows here.
SLOWEST_SESSION_LIMIT = 30


def one_caller(port, keys, outcome, sessions):
    """A caller's whole session; its outcome is "served" once the door
    answered, else why not; a served session's seconds go to sessions."""
    started = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=CALLER_PATIENCE) as caller:
            caller.sendall(keys)
            caller.shutdown(socket.SHUT_WR)
            got = b""
            while True:
                data = caller.recv(65536)
                if not data:
                    break
                got += data
        outcome.append("served" if got else "closed unserved")
        if got:
            sessions.append(time.monotonic() - started)
    except OSError as error:
        outcome.append(type(error).__name__)


def run_many_callers(binary):
    """MANY_CALLERS callers at once through the README's socat line."""
    result = Result()
    if shutil.which("socat") is None:
        result.note("skipped: socat is not installed (tools/install-test-deps)")
        result.print_rows(f"{MANY_CALLERS} callers at once through socat")
        return 1 if os.environ.get("CI") else 0
    keys = ("\r".join(NOT_SYSOP.typed()) + "\r").encode("cp437")
    with socket.create_server(("127.0.0.1", 0)) as probe:
        port = probe.getsockname()[1]
    with tempfile.TemporaryDirectory(prefix="zorvbench-") as cwd:
        log_path = os.path.join(cwd, "door.log")
        with open(log_path, "wb") as log:
            door = subprocess.Popen([part.format(port=port, program=os.path.abspath(binary)) for part in SOCAT_LINE],
                                    cwd=cwd,
                                    env=dict(os.environ, LANG="C", LC_ALL=""), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=log)
        try:
            deadline = time.monotonic() + 10
            while b"listening on" not in open(log_path, "rb").read() and time.monotonic() < deadline:
                time.sleep(0.05)
            outcome = []
            sessions = []
            started = time.monotonic()
            threads = [threading.Thread(target=one_caller, args=(port, keys, outcome, sessions))
                       for _ in range(MANY_CALLERS)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join(CALLER_PATIENCE)
            wall = time.monotonic() - started
            deadline = time.monotonic() + 30
            while open(log_path, "rb").read().count(b" exit=") < MANY_CALLERS and time.monotonic() < deadline:
                time.sleep(0.2)
            text = open(log_path, "rb").read()
        finally:
            door.terminate()
            door.wait(10)
    served = outcome.count("served")
    complete = text.count(b" exit=0 complete")
    result.figure("callers served", f"{served} of {MANY_CALLERS}", str(MANY_CALLERS), served == MANY_CALLERS)
    result.figure("runs complete (exit 0)", str(complete), str(MANY_CALLERS), complete == MANY_CALLERS)
    others = sorted(set(o for o in outcome if o != "served"))
    if others:
        result.note("not served: " + ", ".join(f"{outcome.count(o)} {o}" for o in others))
    result.figure("all callers' sessions, wall time", f"{wall:.1f} s")
    slowest = max(sessions, default=0.0)
    result.figure("slowest caller's session", f"{slowest:.1f} s", f"<= {SLOWEST_SESSION_LIMIT} s",
                  slowest <= SLOWEST_SESSION_LIMIT)
    result.print_rows(f"{MANY_CALLERS} callers at once through the README's socat line")
    return result.failures


def dos_segment_end(build):
    """Where the program's .bss ends in its segment, from the link map."""
    with open(os.path.join(build, "dos", "ZORVAPP.COM.map")) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2 and fields[1] == "__bss_end":
                return int(fields[0], 16)
    return None


def run_dos(build):
    """ZORVAPP.COM: size, room in the segment, and a whole interview from a
    key file in DOSBox beside the host program fed the same keys."""
    result = Result()
    size = os.path.getsize(os.path.join(build, "dos", "ZORVAPP.COM"))
    result.figure("ZORVAPP.COM size", f"{size:,} B", "32 KB, at most 64 KB",
                  size <= DOS_SIZE_TARGET)
    end = dos_segment_end(build)
    result.figure("segment used before the stack", f"{end:,} B" if end else "unknown",
                  "below 61,440 B", end is not None and end <= DOS_STACK_FLOOR)
    key_bytes = dosbox.keys(FIELDS + REASONS + [""] + [STEM])
    session = dosbox.Session(build, key_bytes, DOS_CLOCK).run()
    made = session.code == 0 and (STEM + ".APP") in session.files
    result.figure("DOSBox run completes", "yes" if made else f"no (code {session.code})", "yes", made)
    if made:
        seconds = session.program_seconds()
        fade = seconds / FADES_PER_RUN
        result.figure("DOSBox: program's run, BIOS clock", f"{seconds:.2f} s")
        result.figure("DOSBox: run / 6 fades", f"{fade:.3f} s", "0.914 s +- 3 %",
                      abs(fade - FADE_SECONDS) <= FADE_TOLERANCE * FADE_SECONDS)
        result.figure("DOSBox: whole session, wall time", f"{session.wall_seconds:.2f} s")
    host_files, host_seconds, _ = dosbox.host_run(build, key_bytes, DOS_CLOCK)
    result.figure("host: same keys on a pipe, wall time", f"{host_seconds:.2f} s")
    same = made and host_files.get(STEM + ".app") == session.files.get(STEM + ".APP")
    result.figure("application files identical", "yes" if same else "no", "yes", same)
    result.note("the host's run includes its wait of up to 1 s for a door's reply")
    result.print_rows("DOS program in DOSBox")
    return result.failures


def main():
    binary = build_path("zorvapp")
    if not os.access(binary, os.X_OK):
        print(f"{binary} is not built")
        return 2
    failures = sum(run_kind(binary, kind) for kind in terminal_player.KINDS)
    failures += sum(run_slow(binary, kind, pace, goals) for kind, pace, goals in SLOW_LINKS)
    failures += run_many_callers(binary)
    build = build_path()
    if os.path.exists(os.path.join(build, "dos", "ZORVAPP.COM")):
        failures += run_dos(build)
    else:
        # The build makes it only where the compiler makes 16-bit x86 code.
        print("\nZORVAPP.COM is not built here: no DOS figures")
    print(f"\n{'all targets met' if failures == 0 else f'{failures} target(s) missed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
