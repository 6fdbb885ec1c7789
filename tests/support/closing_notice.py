"""The closing notice over the logo as its rules draw it, written out by
hand: the first line centred on the file name as shown, the second the
board and its number, each piece in its colour. Shared by the host's and
the DOS program's screen tests."""

FIRST_ROW, SECOND_ROW = 21, 22
SECOND_COLUMN = 23


def first_column(shown_name):
    return 29 - len(shown_name) // 2


def notice_cells(shown_name):
    """(column, row) to (character, colour) for every cell of the notice."""
    first = [(15, "N"), (7, "OW UPLOAD THE FiLE "), (15, shown_name), (7, " TO")]
    advert = [(1, "T"), (9, "AR"), (3, " Vi"), (11, "NDAL"), (15, " +46-70-1740623"),
              (11, " USR"), (3, " V."), (9, "34"), (1, "!")]
    cells = {}
    for row, column, pieces in ((FIRST_ROW, first_column(shown_name), first),
                                (SECOND_ROW, SECOND_COLUMN, advert)):
        for colour, text in pieces:
            for char in text:
                cells[(column, row)] = (char, colour)
                column += 1
    return cells
