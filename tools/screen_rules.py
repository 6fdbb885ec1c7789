"""The drawing rules of the three screens, written once.

tools/compile-screen-image checks every cell of the art against them and
fails the build with the line and column of each cell that breaks one; the
end-to-end tests take the form's field places from FORM_FIELDS.

A screen is a list of rows, each 80 (glyph, colour) cells: the glyph a
Unicode character of code page 437, the colour a foreground 0-15 on black.
problems(name, cells) gives what breaks the rules of the image of that
name, as ("glyphs" or "colours", row, column, message), rows and columns
1-based as the program counts them.
"""

from collections import namedtuple

WIDTH = 80
WHITE, LIGHT_GREY, DARK_GREY, CYAN, LIGHT_CYAN, BLUE = 15, 7, 8, 3, 11, 1
PLACEHOLDER = "∙"

# A field as the form draws it: its label (none on row 13's second board),
# "[" at bracket, a white "+" after it for a telephone number, count
# placeholders from first, then "]". In the order the run asks them.
Field = namedtuple("Field", "row label_column label bracket plus first count")
FORM_FIELDS = [
    Field(5, 3, "HANDLE :", 12, False, 13, 21),
    Field(5, 37, "i WANNA APPLY AS :", 56, False, 57, 21),
    Field(6, 3, "REAL NAME :", 15, False, 16, 50),
    Field(6, 69, "AGE :", 75, False, 76, 2),
    Field(7, 3, "AFFiLiATiONS :", 18, False, 19, 59),
    Field(8, 3, "VOiCE # :", 13, True, 15, 12),
    Field(8, 30, "E-MAiL :", 39, False, 40, 38),
    Field(9, 3, "YEARS BBS'iNG :", 19, False, 20, 2),
    Field(9, 25, "COMPUTER TYPE :", 41, False, 42, 10),
    Field(9, 55, "MODEM SPEED :", 69, False, 70, 8),
    Field(10, 3, "ARE YOU A SYSOP? :", 22, False, 23, 1),
    Field(10, 27, "BOARDNAME :", 39, False, 40, 38),
    Field(11, 3, "YOUR BOARDS AFFiLiATiONS :", 30, False, 31, 21),
    Field(11, 55, "NUMBER :", 64, True, 66, 12),
    Field(12, 3, "BOARDS YOU CALL :", 21, False, 22, 30),
    Field(12, 55, "NUMBER :", 64, True, 66, 12),
    Field(13, None, None, 21, False, 22, 30),
    Field(13, 55, "NUMBER :", 64, True, 66, 12),
]
# The reason rows: placeholders on rows 17-22 from column 3.
REASON_ROWS = range(17, 23)
REASON_COLUMN, REASON_COUNT = 3, 76
# The file stem's placeholders on the file-name prompt.
FILE_NAME_COLUMN, FILE_NAME_ROW, FILE_NAME_COUNT = 61, 2, 8

TOP = ("╔═── ═──· ─ ·", "· ─ ·──═ ──═╗")
TITLE_BOTTOM = ("╚═───═──· ─ ·", "· ─ ·──═ ──═╝")
BOTTOM = ("╚═── ═──· ─ ·", "· ─ ·──═ ──═╝")
FORM_EDGES = [(1, TOP), (3, TITLE_BOTTOM), (4, TOP), (14, BOTTOM), (15, TOP), (23, BOTTOM)]
FORM_BARS = {"│": (2, 5, 7, 11, 13, 16, 20, 22), "║": (6, 12, 17, 21), "|": (8,),
             "·": (9, 18), ":": (10, 19)}
TITLE = "ÆQVZÆ ZORViK APPLiCATiON FORM GENERATOR"
SLOGAN = "THiS ZORViK WiLL NEVER STOP!"
HEADING = "NOW GiVE US A REASON TO ACCEPT YOU iN ÆQVZÆ ZORViK! (6 ROWS/<ENTER> TO SAVE)"
PROMPT = "WHAT DO YOU WANT TO CALL YOUR APPLiCATiON FiLE? :"
# The colour rule's three exceptions: row, first column, colours.
FORM_EXCEPTIONS = [(8, 37, "7"), (16, 56, "777777"), (16, 62, "8"), (16, 71, "77"),
                   (16, 74, "7777")]

HEIGHTS = {"FormImage": 50, "FileNameImage": 25, "LogoImage": 25}

LOGO_BLOCKS = set("█▄▌▐▀■")
LOGO_ROWS, LOGO_COLUMNS = range(1, 21), range(14, 71)
LOGO_FIRST_LINE = range(1, 10)
# Rows below the logo: blank, in these colours (the notice's rows dark grey).
LOGO_BLANK_ROWS = {21: DARK_GREY, 22: DARK_GREY, 23: BLUE, 24: WHITE, 25: WHITE}


def label_colours(text):
    """The colour rule of labels, the heading and the prompt, as hex digits:
    white for the first character of each word (words end at a space, "-"
    or ".") and for the signs, light grey for the rest."""
    colours, word_start = "", True
    for char in text:
        colours += "F" if char in "?:#!()<>+." or (word_start and char != " ") else "7"
        word_start = char in " -."
    return colours


class Picture:
    """Expected cells of a drawn screen: (glyph, colour, rule) each; a cell
    that no rule claims is a white space."""

    def __init__(self, height):
        self.cells = [[(" ", WHITE, "blank")] * WIDTH for _ in range(height)]

    def put(self, column, row, text, colours, rule):
        assert len(text) == len(colours), text
        for i, (glyph, colour) in enumerate(zip(text, colours)):
            self.cells[row - 1][column - 1 + i] = (glyph, int(colour, 16), rule)

    def recolour(self, column, row, colours):
        for i, colour in enumerate(colours):
            glyph, _, rule = self.cells[row - 1][column - 1 + i]
            self.cells[row - 1][column - 1 + i] = (glyph, int(colour, 16), rule)

    def edges(self, edges):
        for row, (left, right) in edges:
            self.put(1, row, left, "8" * 13, "frame edge")
            self.put(68, row, right, "8" * 13, "frame edge")

    def bar(self, row, glyph):
        self.put(1, row, glyph, "8", "side bar")
        self.put(WIDTH, row, glyph, "8", "side bar")

    def label(self, column, row, text):
        self.put(column, row, text, label_colours(text), "label")

    def title(self, column, row, text):
        """Three squares, a space, the text, a space, three squares; the
        squares shade from the outside in, the text is light cyan then cyan."""
        self.put(column, row, "■■■", "87F", "title")
        self.put(column + 4, row, text, "B" + "3" * (len(text) - 1), "title")
        self.put(column + 5 + len(text), row, "■■■", "F78", "title")

    def field(self, field):
        if field.label:
            self.label(field.label_column, field.row, field.label)
        self.put(field.bracket, field.row, "[", "3", "field")
        if field.plus:
            self.put(field.bracket + 1, field.row, "+", "F", "field")
        self.placeholders(field.first, field.row, field.count)
        self.put(field.first + field.count, field.row, "]", "3", "field")

    def placeholders(self, column, row, count):
        self.put(column, row, PLACEHOLDER * count, "8" * count, "placeholders")


def form_picture(height):
    picture = Picture(height)
    picture.edges(FORM_EDGES)
    for glyph, rows in FORM_BARS.items():
        for row in rows:
            picture.bar(row, glyph)
    picture.title(17, 2, TITLE)
    picture.title(23, 24, SLOGAN)
    for field in FORM_FIELDS:
        picture.field(field)
    picture.label(3, 16, HEADING)
    for row, column, colours in FORM_EXCEPTIONS:
        picture.recolour(column, row, colours)
    for row in REASON_ROWS:
        picture.placeholders(REASON_COLUMN, row, REASON_COUNT)
    return picture


def file_name_picture(height):
    picture = Picture(height)
    picture.edges([(1, TOP), (3, TITLE_BOTTOM)])
    picture.bar(2, "│")
    picture.label(9, 2, PROMPT)
    picture.put(FILE_NAME_COLUMN - 1, 2, "[", "3", "file-name box")
    picture.placeholders(FILE_NAME_COLUMN, FILE_NAME_ROW, FILE_NAME_COUNT)
    picture.label(FILE_NAME_COLUMN + FILE_NAME_COUNT, 2, ".APP")
    picture.put(FILE_NAME_COLUMN + FILE_NAME_COUNT + 4, 2, "]", "3", "file-name box")
    return picture


def picture_problems(picture, cells):
    found = []
    for row, (expected_row, cell_row) in enumerate(zip(picture.cells, cells), 1):
        for column, ((glyph, colour, rule), (shown, shown_colour)) in enumerate(
                zip(expected_row, cell_row), 1):
            if shown != glyph:
                found.append(("glyphs", row, column,
                              f"{glyph!r} expected ({rule}), {shown!r} found"))
            elif shown_colour != colour:
                found.append(("colours", row, column,
                              f"colour {colour:X} expected ({rule}), {shown_colour:X} found"))
    return found


def drawn(cells, column, row):
    return row in LOGO_ROWS and 1 <= column <= WIDTH and cells[row - 1][column - 1][0] != " "


def outside_of_logo(cells):
    """Cells reached from beyond the screen's edge without crossing a drawn
    cell, as a set of (column, row); the frame around the screen included."""
    outside, stack = set(), [(0, 0)]
    while stack:
        column, row = stack.pop()
        if (column, row) in outside or not (0 <= column <= WIDTH + 1 and 0 <= row <= 21):
            continue
        if drawn(cells, column, row):
            continue
        outside.add((column, row))
        stack += [(column + 1, row), (column - 1, row), (column, row + 1), (column, row - 1)]
    return outside


def connected(cells):
    """The cells reached from the first through their eight neighbours."""
    members, reached, stack = set(cells), {cells[0]}, [cells[0]]
    while stack:
        column, row = stack.pop()
        for near in [(column + dc, row + dr) for dr in (-1, 0, 1) for dc in (-1, 0, 1)]:
            if near in members and near not in reached:
                reached.add(near)
                stack.append(near)
    return reached


def logo_cell_problems(cells):
    """Block characters in blue and dark grey within the logo's area, white
    blanks around them, and the blank rows below in their colours."""
    found = []
    for row, cell_row in enumerate(cells[:25], 1):
        for column, (glyph, colour) in enumerate(cell_row, 1):
            blank_colour = LOGO_BLANK_ROWS.get(row, WHITE)
            if glyph == " " and colour != blank_colour:
                found.append(("colours", row, column, f"a blank here is colour {blank_colour:X}"))
            elif glyph == " ":
                continue
            elif row not in LOGO_ROWS or column not in LOGO_COLUMNS:
                found.append(("glyphs", row, column, "outside the logo's rows 1-20, columns 14-70"))
            elif glyph not in LOGO_BLOCKS:
                found.append(("glyphs", row, column,
                              f"{glyph!r} is not one of the block characters"))
            elif colour not in (BLUE, DARK_GREY):
                found.append(("colours", row, column, "the logo is blue 1 and dark grey 8"))
    return found


def logo_outline_problems(cells):
    """Letters on both lines, inside one continuous dark grey outline: no
    blue cell touches the outside, and the cells that do are connected."""
    blue = [(c, r) for r in LOGO_ROWS for c in range(1, WIDTH + 1)
            if drawn(cells, c, r) and cells[r - 1][c - 1][1] == BLUE]
    if not any(r in LOGO_FIRST_LINE for _, r in blue):
        return [("colours", 1, 1, "no blue letters on the logo's first line, rows 1-9")]
    if all(r in LOGO_FIRST_LINE for _, r in blue):
        return [("colours", 10, 1, "no blue letters on the logo's second line, rows 10-20")]
    outside = outside_of_logo(cells)
    rim = [(c, r) for r in LOGO_ROWS for c in range(1, WIDTH + 1) if drawn(cells, c, r) and any(
        near in outside for near in [(c - 1, r), (c + 1, r), (c, r - 1), (c, r + 1)])]
    found = [("colours", r, c, "a letter touches the outside: the outline is dark grey 8")
             for c, r in rim if cells[r - 1][c - 1][1] != DARK_GREY]
    reached = connected(rim)
    found += [("glyphs", r, c, "the outline breaks: this part is not joined to the rest")
              for c, r in rim if (c, r) not in reached][:1]
    return found


def problems(name, cells):
    """What in the cells breaks the rules of the image called name."""
    height = len(cells)
    if name not in HEIGHTS:
        return [("colours", 1, 1, f"no rules for an image called {name}")]
    if height != HEIGHTS[name]:
        return [("colours", height, 1, f"{height} rows, where {name} has {HEIGHTS[name]}")]
    if name == "FormImage":
        return picture_problems(form_picture(height), cells)
    if name == "FileNameImage":
        return picture_problems(file_name_picture(height), cells)
    return logo_cell_problems(cells) or logo_outline_problems(cells)
