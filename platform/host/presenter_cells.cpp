// The presenter's cells. See presenter_cells.h. Calls the emulated PC, its
// colours as presenter_colours.h names them, and the code page 437 table.
#include "platform/host/presenter_cells.h"

#include "cp437/cp437.h"
#include "platform/host/presenter_colours.h"
#include "platform/pc/pc.h"

namespace {

// What the terminal shows, one record: the shadow and the modes.
struct TerminalShown {
  TerminalShadow Shadow;
  TerminalModes Modes;
};
// Whatever sends a colour, a move or a mode must record it here in the same step, because later
// calls leave out what this record says is already in force.
TerminalShown Shown;

const uint8_t BlankOnBlack = 0x07;  // light grey on black, as a cleared PC screen

// Codes 0 and 255 look the same as a space in code page 437, so a change among the three sends
// nothing.
bool IsBlank(uint8_t code, bool utf8) {
  if (code == ' ' || code == 0 || code == 255) return true;
  // Raw bytes below 32 and DEL would act as controls, not glyphs.
  return !utf8 && (code < 32 || code == 127);
}

// The sixteen colours as this frame names them, worked out once a frame.
struct ColourNames {
  uint32_t Of[16];
};

// The numbers have meaning only within one scheme: 4 is ANSI blue as an index but almost black as
// 0xRRGGBB. Shadow colours kept from another scheme could therefore match wrongly, and
// ShadowForgetColours has to come between the two.
ColourNames NamesFor(const CellColouring& colouring) {
  ColourNames names;
  for (uint8_t colour = 0; colour < 16; ++colour) {
    if (colouring.TrueColour) {
      names.Of[colour] = TrueColourOf(colour);
    } else if (colouring.Settled256 != nullptr) {
      names.Of[colour] = Colour256Of(colour, colouring.Settled256);
    } else {
      names.Of[colour] = AnsiIndex(colour);
    }
  }
  return names;
}

ShownCell WantedCellOf(uint8_t code, uint8_t attribute, const CellColouring& colouring, const ColourNames& names) {
  // Background 0 is black both as an SGR index and as 0xRRGGBB, so it needs no look-up in names.
  if (colouring.Hidden) return ShownCell{' ', AnyColour, 0};
  ShownCell cell;
  cell.Code = code;
  cell.Foreground = names.Of[attribute & 0x0F];
  // Three bits pick the background and bit 7 is ignored: attribute 0x9F gives foreground 15 on
  // background 1, in PC order.
  cell.Background = names.Of[(attribute >> 4) & 0x07];
  if (IsBlank(code, colouring.Utf8)) {
    cell.Code = ' ';
    // With AnyColour, a blank whose foreground alone changes is not drawn again.
    if (!colouring.ExactBlanks) cell.Foreground = AnyColour;
  }
  return cell;
}

// The two arguments are not interchangeable: AnyColour is a wildcard only in the wanted cell.
// UnknownColour in a shown background equals no wanted one, so such a cell is drawn.
bool Matches(const ShownCell& shown, const ShownCell& wanted) {
  return shown.Code == wanted.Code && shown.Background == wanted.Background &&
         (wanted.Foreground == AnyColour || shown.Foreground == wanted.Foreground);
}

// From column 10 to 14 on a known row this sends ESC [ 4 C, and one step left is ESC [ D, since a
// missing count means 1. Row 5, column 0 is sent as ESC [ 6 H, because the terminal counts from 1.
void MoveTo(PresenterBytes& out, int column, int row) {
  TerminalShadow& shadow = Shown.Shadow;
  if (shadow.PlaceKnown && shadow.PlaceRow == row && shadow.PlaceColumn == column) return;
  PresenterAppend(out, Csi);
  if (shadow.PlaceKnown && shadow.PlaceRow == row) {
    int distance = column > shadow.PlaceColumn ? column - shadow.PlaceColumn : shadow.PlaceColumn - column;
    if (distance > 1) PresenterAppendNumber(out, static_cast<unsigned>(distance));
    PresenterAppendChar(out, column > shadow.PlaceColumn ? 'C' : 'D');
  } else {
    PresenterAppendNumber(out, static_cast<unsigned>(row + 1));
    if (column > 0) {
      PresenterAppendChar(out, ';');
      PresenterAppendNumber(out, static_cast<unsigned>(column + 1));
    }
    PresenterAppendChar(out, 'H');
  }
  shadow.PlaceKnown = true;
  shadow.PlaceColumn = column;
  shadow.PlaceRow = row;
}

void AppendSeparator(PresenterBytes& out, bool& first) {
  if (!first) PresenterAppendChar(out, ';');
  first = false;
}

void AppendColourParameter(PresenterBytes& out, bool& first, uint32_t colour, bool foreground,
                           const CellColouring& colouring) {
  AppendSeparator(out, first);
  if (colouring.TrueColour) {
    PresenterAppend(out, foreground ? "38;2;" : "48;2;");
    PresenterAppendNumber(out, (colour >> 16) & 0xFF);
    PresenterAppendChar(out, ';');
    PresenterAppendNumber(out, (colour >> 8) & 0xFF);
    PresenterAppendChar(out, ';');
    PresenterAppendNumber(out, colour & 0xFF);
  } else if (colour >= Colours256Base) {
    // SgrBright is left alone here: bold set earlier by an index colour is still on, and the next
    // dark index must still send 22.
    PresenterAppend(out, foreground ? "38;5;" : "48;5;");
    PresenterAppendNumber(out, colour - Colours256Base);
  } else if (!foreground) {
    PresenterAppendNumber(out, 40 + colour);
  } else if (colour >= 8 && colouring.BrightAsBold) {
    // Bold stays on between bright colours, so 1 is sent just once: colour 12 gives 1;34 and a
    // following colour 9 only 31.
    if (!Shown.Shadow.SgrBright) PresenterAppend(out, "1;");
    PresenterAppendNumber(out, 30 + colour - 8);
    Shown.Shadow.SgrBright = true;
  } else if (colour >= 8) {
    PresenterAppendNumber(out, 90 + colour - 8);
    Shown.Shadow.SgrBright = true;
  } else {
    // The 22 has to go along with the dark colour, or that colour would stay bold: going from 12
    // to 4 sends 22;34.
    if (Shown.Shadow.SgrBright) PresenterAppend(out, "22;");
    PresenterAppendNumber(out, 30 + colour);
    Shown.Shadow.SgrBright = false;
  }
}

// Puts both changes into one sequence, such as ESC [ 37;44 m, and sends nothing when the colours
// in force already serve.
void SetColours(PresenterBytes& out, const ShownCell& wanted, const CellColouring& colouring) {
  bool foreground = wanted.Foreground != AnyColour && wanted.Foreground != Shown.Shadow.SgrForeground;
  bool background = wanted.Background != Shown.Shadow.SgrBackground;
  if (!foreground && !background) return;
  PresenterAppend(out, Csi);
  bool first = true;
  if (foreground) {
    AppendColourParameter(out, first, wanted.Foreground, true, colouring);
    Shown.Shadow.SgrForeground = wanted.Foreground;
  }
  if (background) {
    AppendColourParameter(out, first, wanted.Background, false, colouring);
    Shown.Shadow.SgrBackground = wanted.Background;
  }
  PresenterAppendChar(out, 'm');
}

void AppendGlyph(PresenterBytes& out, uint8_t code, bool utf8) {
  if (utf8) {
    PresenterAppendUtf8(out, Cp437ToUnicode(code));
  } else {
    // WantedCellOf has already turned control codes into spaces for raw output, so the byte is
    // printable here.
    PresenterAppendChar(out, static_cast<char>(code));
  }
}

// Rows beyond those drawn count as hidden: with 24 rows shown, an emulated cursor on row index 24
// is not displayed.
bool CursorToShow(int rows) {
  return !PcCursorHidden() && PcCursorRow() < rows && PcCursorColumn() < ScreenColumns;
}

}  // namespace

// The erase takes the background set for it (xterm's, VTE's, tmux's and
// the BBS clients' do), so a cleared screen is blank on black and only what
// differs from that is drawn after it.
void ClearCells(PresenterBytes& out, const CellColouring& colouring) {
  // The reset goes out before the shadow is renewed, so that SgrBright false is true of the
  // terminal as well.
  PresenterAppend(out, SgrReset);
  Shown.Shadow = TerminalShadow{};
  SetColours(out, WantedCellOf(' ', BlankOnBlack, colouring, NamesFor(colouring)), colouring);
  PresenterAppend(out, EraseScreen);
  // The foreground stays unknown because an erase draws none. Ordinary blanks still match, but
  // with ExactBlanks each cell is drawn again with its foreground set.
  for (ShownCell& cell : Shown.Shadow.Cells) cell = ShownCell{' ', UnknownColour, Shown.Shadow.SgrBackground};
}

void ShownForgetAll() { Shown = TerminalShown(); }

void ShownForgetScreen() { Shown.Shadow = TerminalShadow(); }

void ShownForgetModes() { Shown.Modes = TerminalModes(); }

// SgrBright and the cursor's place are kept, since the terminal still has them.
void ShadowForgetColours() {
  for (ShownCell& cell : Shown.Shadow.Cells) cell.Foreground = cell.Background = UnknownColour;
  Shown.Shadow.SgrForeground = Shown.Shadow.SgrBackground = UnknownColour;
}

int DrawCells(PresenterBytes& out, int rows, const CellColouring& colouring) {
  const ColourNames names = NamesFor(colouring);
  int runs = 0;
  // No index equals -1, so the first cell drawn always opens a run.
  int runEnd = -1;  // the index just after the last cell drawn
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      int index = row * ScreenColumns + column;
      // Each cell is two bytes, the character and then its attribute: row 1, column 1 is index 81,
      // at bytes 162 and 163.
      ShownCell wanted = WantedCellOf(PcScreenMemory()[index * 2], PcScreenMemory()[index * 2 + 1], colouring, names);
      if (Matches(Shown.Shadow.Cells[index], wanted)) continue;
      // Column 0 opens a new run even when the last cell of the row above was just drawn.
      if (index != runEnd || column == 0) ++runs;
      MoveTo(out, column, row);
      SetColours(out, wanted, colouring);
      AppendGlyph(out, wanted.Code, colouring.Utf8);
      // Stores the colours in force rather than the wanted ones, because a blank's wanted
      // foreground may be AnyColour, which the terminal never received.
      Shown.Shadow.Cells[index] = ShownCell{wanted.Code, Shown.Shadow.SgrForeground, Shown.Shadow.SgrBackground};
      runEnd = index + 1;
      // After the last column a terminal either waits to wrap or, with
      // auto-wrap off, stays there: only an absolute move is sure.
      Shown.Shadow.PlaceColumn = column + 1;
      if (Shown.Shadow.PlaceColumn == ScreenColumns) Shown.Shadow.PlaceKnown = false;
    }
  }
  return runs;
}

void HideCursorFirst(PresenterBytes& out, int rows) {
  // Unknown visibility is not taken as hidden, so the first hide after a start is really sent.
  if (CursorToShow(rows) || Shown.Modes.Cursor == CursorVisibility::Hidden) return;
  PresenterAppend(out, CursorHidden);
  Shown.Modes.Cursor = CursorVisibility::Hidden;
}

// Belongs after DrawCells, which leaves the terminal's cursor behind the last cell drawn.
void PlaceCursor(PresenterBytes& out, int rows) {
  const bool shown = CursorToShow(rows);
  if (shown) MoveTo(out, PcCursorColumn(), PcCursorRow());
  const CursorVisibility wanted = shown ? CursorVisibility::Shown : CursorVisibility::Hidden;
  if (Shown.Modes.Cursor != wanted) {
    PresenterAppend(out, shown ? CursorShown : CursorHidden);
    Shown.Modes.Cursor = wanted;
  }
}

void MoveCursorTo(PresenterBytes& out, int column, int row) {
  // Forgetting the place keeps MoveTo from returning early or choosing a relative move.
  Shown.Shadow.PlaceKnown = false;
  MoveTo(out, column, row);
}

void WrapOff(PresenterBytes& out) {
  if (Shown.Modes.WrapOff) return;
  PresenterAppend(out, AutoWrapOff);
  Shown.Modes.WrapOff = true;
}

void WrapOn(PresenterBytes& out) {
  // Sends nothing unless WrapOff was recorded, so it may be called on any way out.
  if (!Shown.Modes.WrapOff) return;
  PresenterAppend(out, AutoWrapOn);
  Shown.Modes.WrapOff = false;
}
