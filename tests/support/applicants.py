"""The applicants the tests interview, each answer written once.

The two golden applicants, one who runs no board and one who does: their
answers are tests/golden/NAME.answers (code page 437, one a line: the form's
fields in the order the run asks them, the board fields only after "Y",
then the reasons, then the file name's stem), their application texts
tests/golden/NAME.txt, written by hand from the rules, and each text's stamp
is the clock its run is given. The C++ tests read the same files
(tests/support/applicants.h). SHORT is any complete interview, for the tests
that need one but no particular answers.
"""
import re

from application_files import golden

FIELD_COUNT = 18
SYSOP_FIELD = 10  # ARE YOU A SYSOP?, the eleventh field asked
BOARD_FIELD_COUNT = 3  # asked only after "Y"
REASON_COUNT = 6


class Applicant:
    """fields: the answers to the form's fields in the order asked; reasons:
    the rows given; stem: the file name typed."""

    def __init__(self, fields, reasons, stem):
        self.fields = fields
        self.reasons = reasons
        self.stem = stem
        self.sysop = fields[SYSOP_FIELD] == "Y"

    def typed_fields(self):
        """The fields as typed: the Sysop? answer in lower case, which the run
        takes as upper case."""
        fields = list(self.fields)
        fields[SYSOP_FIELD] = fields[SYSOP_FIELD].lower()
        return fields

    def typed(self):
        """Every answer as typed, in the order asked: the fields, the reasons
        (an empty one ends them when there are fewer than six) and the stem."""
        end = [""] if len(self.reasons) < REASON_COUNT else []
        return self.typed_fields() + self.reasons + end + [self.stem]


class GoldenApplicant(Applicant):
    """name: the golden text's name without ".txt". text: its bytes; clock:
    the moment its stamp shows, for fixed_clock."""

    def __init__(self, name):
        lines = golden(name + ".answers").decode("cp437").split("\n")[:-1]
        asked = FIELD_COUNT if lines[SYSOP_FIELD] == "Y" else FIELD_COUNT - BOARD_FIELD_COUNT
        super().__init__(lines[:asked], lines[asked:-1], lines[-1])
        self.text = golden(name + ".txt")
        day, minute = re.match(rb"[^[]*\[(\d{4}-\d\d-\d\d) at (\d\d:\d\d)\]", self.text).groups()
        self.clock = "%s %s:00" % (day.decode(), minute.decode())


NOT_SYSOP = GoldenApplicant("applicant_not_sysop")
SYSOP = GoldenApplicant("applicant_sysop")
SHORT = Applicant(["Zed", "Coder", "Ann Bee", "42", "none", "4612345", "a@b.c", "5", "486DX", "14400", "N",
                   "Alpha", "111", "Beta", "222"], ["I code"], "Zed")
