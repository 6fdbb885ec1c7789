"""Every key the applicant types reaches the file, in the charset the
terminal really shows: a lone Escape types nothing and loses nothing, a key
sequence that a slow link splits after its ESC still types nothing, and the
charset is the one the terminal's answer to the start's probe shows (the
locale's where it gives none), for the screen and the keys alike.
"""
import time
import unittest

from harness import Zorvapp
from application_files import scrambled
from places import FILE_NAME_PLACE, NOT_SYSOP_PLACES, REASON_PLACES

(HANDLE, APPLY_AS, REAL_NAME, AGE, AFFILIATIONS, VOICE, EMAIL, YEARS, COMPUTER, MODEM, SYSOP,
 BOARD1, NUMBER1, BOARD2, NUMBER2) = NOT_SYSOP_PLACES
RUN_TIMEOUT = 60
ESC = "\x1b"
# How long the applicant waits after pressing Escape before the next key:
# long enough that the program has read the ESC by itself.
TYPING_PAUSE = 0.3

# The lines of the application text, by their label.
LABELS = {HANDLE: b"       HANDLE : ", APPLY_AS: b"     APPLY AS : ", REAL_NAME: b"    REAL NAME : ",
          AGE: b"          AGE : "}

# (what, place, the keys typed in pieces with the field's text after each,
# None for the pause after an Esc; the answer the file holds).
ESCAPE_CASES = [
    ("a lone Esc before a key", HANDLE, [("A", "A"), (ESC, None), ("BC", "ABC")], b"ABC"),
    ("a split arrow", APPLY_AS, [("Co", "Co"), (ESC, None), ("[A", "Co"), ("der", "Coder")], b"Coder"),
    ("a lone Esc before Enter", REAL_NAME, [("Ann Bee", "Ann Bee"), (ESC, None)], b"Ann Bee"),
    ("a lone Esc at a full field", AGE, [("42", "42"), (ESC, None), ("\x7f7", "47")], b"47"),
    ("a lone Esc before P in the reasons", REASON_PLACES[0],
     [(ESC, None), ("Pascal is what I write.", "Pascal is what I write.")], b"Pascal is what I write."),
    ("a lone Esc before ] in the reasons", REASON_PLACES[1], [(ESC, None), ("]-[ too", "]-[ too")],
     b"]-[ too"),
    ("a lone Esc before O and before [ in the reasons", REASON_PLACES[2],
     [(ESC, None), ("Oscar ", "Oscar "), (ESC, None), ("[x]", "Oscar [x]")], b"Oscar [x]"),
]
REST = [(YEARS, "5"), (COMPUTER, "486DX"), (MODEM, "14400"), (SYSOP, "n"), (BOARD1, "Alpha"),
        (NUMBER1, "111"), (BOARD2, "Beta"), (NUMBER2, "222")]


def plain_lines(app, name):
    with open(app.workdir + "/" + name, "rb") as f:
        return scrambled(f.read()).split(b"\r\n")


class Keys(unittest.TestCase):
    def start(self, **options):
        app = Zorvapp(**options).start()
        self.addCleanup(app.stop)
        return app

    def type_pieces(self, app, place, pieces):
        for keys, shown in pieces:
            app.send(keys)
            if shown is None:
                time.sleep(TYPING_PAUSE)
            else:
                app.wait_for_text(place[0], place[1], shown, RUN_TIMEOUT)
        app.send("\r")

    def answer(self, app, place, text):
        app.wait_for_field(place, RUN_TIMEOUT)
        app.send(text)
        app.wait_for_text(place[0], place[1], text, RUN_TIMEOUT)
        app.send("\r")

    def test_every_key_after_a_lone_escape_reaches_the_file(self):
        # Also where the terminal answers none of the start's questions:
        # nothing is awaited once the start's wait is over.
        for options in (dict(), dict(answer_da1=False, answer_position=False)):
            with self.subTest(**options):
                self.every_key_after_a_lone_escape_reaches_the_file(options)

    def every_key_after_a_lone_escape_reaches_the_file(self, options):
        app = self.start(**options)
        cases = {place: (what, pieces) for what, place, pieces, _ in ESCAPE_CASES}
        for place in NOT_SYSOP_PLACES[:4]:
            app.wait_for_field(place, RUN_TIMEOUT)
            self.type_pieces(app, place, cases[place][1])
        for place, text in [(AFFILIATIONS, "none"), (VOICE, "4612345"), (EMAIL, "a@b.c")] + REST:
            self.answer(app, place, text)
        for place in REASON_PLACES[:3]:
            app.wait_for_field(place, RUN_TIMEOUT)
            self.type_pieces(app, place, cases[place][1])
        app.wait_for_field(REASON_PLACES[3], RUN_TIMEOUT)
        app.send("\r")
        app.wait_for_field(FILE_NAME_PLACE, RUN_TIMEOUT)
        app.send("Esc\r")
        self.assertEqual(app.finish(RUN_TIMEOUT), 0, app.dump())
        lines = plain_lines(app, "Esc.app")
        for what, place, _, answer in ESCAPE_CASES:
            with self.subTest(what):
                if place in LABELS:
                    self.assertIn(LABELS[place] + answer, lines)
                else:
                    self.assertEqual(lines[20 + REASON_PLACES.index(place)], answer)
        self.assertEqual(app.bells(), 0, "a lone Esc at a full field beeps")

    # (what, harness options, the charset the terminal shows, the one its
    # keys come in)
    CHARSET_CASES = [
        ("a UTF-8 terminal under LANG=C", dict(lang="C", charset="utf-8"), "utf-8", "utf-8"),
        ("a code page 437 terminal under a UTF-8 locale", dict(lang="sv_SE.UTF-8", charset="cp437"),
         "cp437", "cp437"),
        ("a CTerm BBS client on a door's pipes under a UTF-8 locale",
         dict(terminal="cterm", pipe=True, charset="cp437"), "cp437", "cp437"),
        ("a terminal that answers nothing: the UTF-8 locale decides",
         dict(answer_da1=False, answer_position=False), "utf-8", "utf-8"),
        ("a terminal that answers nothing: LANG=C decides",
         dict(lang="C", answer_da1=False, answer_position=False), "cp437", "cp437"),
        # A BBS that turns the door's code page 437 into the caller's UTF-8
        # but hands the caller's keys on as they come.
        ("a UTF-8 caller behind a BBS that converts only the output",
         dict(lang="sv_SE.UTF-8", charset="cp437"), "cp437", "utf-8"),
    ]

    def test_the_charset_is_the_terminals(self):
        for what, options, charset, typed in self.CHARSET_CASES:
            with self.subTest(what):
                app = self.start(**options)
                app.wait_for_field(HANDLE, RUN_TIMEOUT)
                self.assertEqual(app.text(1, 1, 3), "╔═─")  # the form's corner
                self.assertNotIn("\ufffd", app.dump())
                self.assertIn("╔".encode(charset), bytes(app.raw))
                app.send("åäö".encode(typed))
                app.wait_for_text(HANDLE[0], HANDLE[1], "åäö", RUN_TIMEOUT)
                app.send("\r")
                for place, text in [(APPLY_AS, "c"), (REAL_NAME, "r"), (AGE, "1"), (AFFILIATIONS, "a"),
                                    (VOICE, "1"), (EMAIL, "e")] + REST:
                    self.answer(app, place, text)
                app.wait_for_field(REASON_PLACES[0], RUN_TIMEOUT)
                app.send("\r")
                app.wait_for_field(FILE_NAME_PLACE, RUN_TIMEOUT)
                app.send("Nörd\r".encode(typed))
                self.assertEqual(app.finish(RUN_TIMEOUT), 0, app.dump())
                self.assertEqual(app.files(), ["Nörd.app"])
                self.assertIn(LABELS[HANDLE] + b"\x86\x84\x94", plain_lines(app, "Nörd.app"))


if __name__ == "__main__":
    unittest.main()
