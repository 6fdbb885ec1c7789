"""A caller on a slow link: the program as a TCP door whose caller end
reads at a set pace (bytes a second, as a modem line carries them) through
a small receive buffer, so that what the link cannot carry yet stays in the
program's own socket, as it does behind a real modem or a slow network. The
caller speaks telnet as a BBS client does: it agrees to the program's
offers, offers its window size (80 x 25) and takes the telnet commands out
of what it hands on.

SlowLink has the interface of pty_terminal.Program that the players use
(read, write, wait_readable, poll, wait, the end and resource use), so that
bench/terminal_player.py and the tests drive it alike.

Uses only the Python library and pty_terminal.
"""

import time

from pty_terminal import Program

IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254
NAWS = 31
RECEIVE_BUFFER = 4096
# The caller's first bytes: agreement to the program's echo and its
# suppressed Go Ahead, and the window size offered and told.
TELNET_HELLO = bytes([IAC, DO, 1, IAC, DO, 3, IAC, WILL, NAWS,
                      IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE])


class TelnetFilter:
    """Takes the telnet commands out of the bytes as they come, however
    the reads split them; IAC IAC is the byte 255."""

    def __init__(self):
        self.state = "data"
        self.commands = 0  # option negotiations seen

    def take(self, data):
        out = bytearray()
        for b in data:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    out.append(b)
            elif self.state == "iac":
                if b == IAC:
                    out.append(b)
                    self.state = "data"
                elif b == SB:
                    self.state = "sb"
                elif b in (WILL, WONT, DO, DONT):
                    self.state = "option"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.commands += 1
                self.state = "data"
            elif self.state == "sb":
                if b == IAC:
                    self.state = "sb-iac"
            elif self.state == "sb-iac":
                self.state = "data" if b == SE else "sb"
        return bytes(out)


class SlowLink:
    """The program behind a TCP door, read by a caller at 'pace' bytes a
    second through a receive buffer of 'receive_buffer' bytes. telnet=False
    makes a raw TCP client that says nothing of telnet."""

    def __init__(self, binary, cwd, env, pace, receive_buffer=RECEIVE_BUFFER, telnet=True):
        self.pace = pace
        self.program = Program(binary, cwd, env, socket="tcp", receive_buffer=receive_buffer)
        self.filter = TelnetFilter() if telnet else None
        # A token bucket: the line carries at most 'pace' bytes a second and
        # keeps no more than a twentieth of a second's worth after a pause.
        self.allowance = 0.0
        self.burst = max(16.0, pace / 20)
        self.last = time.monotonic()
        self.received = 0
        if telnet:
            self.program.write(TELNET_HELLO)

    def _refill(self):
        now = time.monotonic()
        self.allowance = min(self.burst, self.allowance + (now - self.last) * self.pace)
        self.last = now

    def wait_readable(self, timeout):
        """Whether the line can hand over a byte within timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            self._refill()
            if self.allowance < 1:
                wait = (1 - self.allowance) / self.pace
                if time.monotonic() + wait > deadline:
                    time.sleep(max(0.0, deadline - time.monotonic()))
                    return False
                time.sleep(wait)
                continue
            return self.program.wait_readable(max(0.0, deadline - time.monotonic()))

    def read(self):
        """What the line hands over now, the telnet commands taken out; b""
        at the end of the output, None when only telnet came. The line's
        own pace limits it."""
        self._refill()
        want = max(1, int(self.allowance))
        data = self.program.read_some(want)
        if not data:
            return b""
        self.allowance -= len(data)
        self.received += len(data)
        if self.filter is None:
            return data
        taken = self.filter.take(data)
        # Only telnet came: None, which is not the end.
        return taken if taken else None

    def write(self, data):
        return self.program.write(data)

    def poll(self):
        return self.program.poll()

    def kill(self):
        self.program.kill()

    def wait(self):
        return self.program.wait()

    @property
    def exit_code(self):
        return self.program.exit_code

    @property
    def ended(self):
        return self.program.ended

    @property
    def rusage(self):
        return self.program.rusage

    def peak_memory_kb(self):
        return self.program.peak_memory_kb()

    def log(self):
        return self.program.log()

    def close(self):
        self.program.close()
