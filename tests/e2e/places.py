"""Where the run types each answer, (column, row) as the program counts
them, taken from the form's drawing rules (tools/screen_rules.py) so that
every test reads the one table the art is checked against.

FIELD_PLACES is in the order the run asks the fields: HANDLE to MODEM SPEED,
SYSOP?, the three board fields (asked only after "Y"), then the two boards
called and their numbers; NOT_SYSOP_PLACES leaves the board fields out, as
the run does after any answer but "Y". REASON_PLACES are the six reason
rows' starts. asked_places gives, for an applicant of applicants.py, the
place of each answer it types.
"""

import screen_rules

FIELD_PLACES = [(field.first, field.row) for field in screen_rules.FORM_FIELDS]
NOT_SYSOP_PLACES = FIELD_PLACES[:11] + FIELD_PLACES[14:]
REASON_PLACES = [(screen_rules.REASON_COLUMN, row) for row in screen_rules.REASON_ROWS]
FILE_NAME_PLACE = (screen_rules.FILE_NAME_COLUMN, screen_rules.FILE_NAME_ROW)


def asked_places(applicant):
    """Where the cursor waits for each of applicant.typed()."""
    fields = FIELD_PLACES if applicant.sysop else NOT_SYSOP_PLACES
    reasons = REASON_PLACES[:len(applicant.typed()) - len(fields) - 1]
    return fields + reasons + [FILE_NAME_PLACE]
