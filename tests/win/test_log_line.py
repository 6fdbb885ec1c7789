"""The sysop's log line of the Windows door under wine: the neutral line
over its Windows part in build/win/log_line.exe, with the caller's stream a
Winsock socket connected to the test's listener or none, in a chosen time
zone: a run's end and a crash (an access violation, through the unhandled
exception's filter), each with its exit code. Standard error is a pipe, kept
apart from the caller, so the line is written.
"""
import datetime
import re
import socket
import unittest
import zoneinfo

import wine

LINE = re.compile(rb"zorvapp\[\d+\] (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)([+-]\d{4}) (peer=\S+ charset=cp437 fades=none "
                  rb"stem= exit=\d+ [a-z0-9 -]+)\n\Z")


def setUpModule():
    wine.keep_server()


def offset_text(moment):
    minutes = int(moment.utcoffset().total_seconds()) // 60
    return ("%s%02d%02d" % ("-" if minutes < 0 else "+", abs(minutes) // 60, abs(minutes) % 60)).encode()


class LogLine(unittest.TestCase):
    def test_each_ending(self):
        program = wine.program("log_line.exe")
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        port = listener.getsockname()[1]
        peer = b"peer=127.0.0.1:%d" % port
        # label, arguments (the port joins them where the stream is the
        # socket), time zone, exit code, the line after the time.
        cases = [
            ("a complete run, the caller on a socket", ["exit", "0"], True, "America/St_Johns", 0,
             peer + b" charset=cp437 fades=none stem= exit=0 complete"),
            ("a hang-up, no socket", ["exit", "129"], False, "Europe/Stockholm", 129,
             b"peer=- charset=cp437 fades=none stem= exit=129 hang-up"),
            ("an access violation", ["crash"], True, "UTC", 139,
             peer + b" charset=cp437 fades=none stem= exit=139 signal 11"),
        ]
        for label, arguments, on_socket, zone, code, rest in cases:
            with self.subTest(label):
                started = datetime.datetime.now(zoneinfo.ZoneInfo(zone))
                result = wine.run(program, arguments + ([str(port)] if on_socket else []), capture_output=True,
                                  env={"TZ": zone})
                if on_socket:
                    listener.accept()[0].close()
                self.assertEqual(result.returncode, code, result.stderr)
                found = LINE.match(result.stderr)
                self.assertIsNotNone(found, result.stderr)
                self.assertEqual(found.group(2), offset_text(started))
                self.assertEqual(found.group(3), rest)
                shown = datetime.datetime.strptime(found.group(1).decode(), "%Y-%m-%dT%H:%M:%S")
                self.assertLess(abs((shown - started.replace(tzinfo=None)).total_seconds()), 120)


if __name__ == "__main__":
    unittest.main()
