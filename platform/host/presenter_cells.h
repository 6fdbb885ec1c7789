// The presenter's cells: the shadow of what the terminal shows (glyph and
// colours of every cell, the SGR colours in force, the cursor's place) and
// the modes it keeps across a clear (cursor visibility, auto-wrap), and the
// bytes that bring the terminal's cells and cursor to the emulated
// screen's. Reads the emulated PC's screen memory and cursor.
//
// Sequences sent from here, and why:
//   CSI r ; c H, CSI n C, CSI n D   the cursor to a cell that changed, or to
//                                   the emulated cursor (shortest form)
//   CSI ... m                       colours that changed: 30-37/90-97 and
//                                   40-47 (22 turns off the bold that 90-97
//                                   means on the Linux console), or 38;2 and
//                                   48;2 in 24-bit colour, or 38;5 and 48;5
//                                   in 256 colours while a fade moves them;
//                                   on CTerm, which ignores 90, bright is 1
//                                   with 30-37
//   CSI ? 25 l / h                  the cursor hidden / shown, as bit 5 says
//   CSI 0 m, CSI 40 m, CSI 2 J      a clear, in the black background that the
//                                   erase then keeps
//   CSI ? 7 l / h                   auto-wrap off while running, so that the
//                                   last cell never scrolls; on at the end
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_CELLS_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_CELLS_H

#include <cstdint>

#include "platform/host/presenter_bytes.h"
#include "platform/platform.h"

// A colour as the shadow and the SGR state keep it: an SGR colour index
// (ANSI order), in 256 colours also Colours256Base + a 256-colour index
// (presenter_colours.h), or, in 24-bit colour, 0xRRGGBB.
const uint32_t UnknownColour = 0xFFFFFFFF;  // what the terminal shows is not known
const uint32_t AnyColour = 0xFFFFFFFE;      // a blank's foreground: never seen

struct ShownCell {
  uint8_t Code = 0;  // what was sent: a blank is always a space
  uint32_t Foreground = UnknownColour;
  uint32_t Background = UnknownColour;
};

// What a clear of the screen forgets.
struct TerminalShadow {
  ShownCell Cells[ScreenColumns * ScreenRows];
  uint32_t SgrForeground = UnknownColour;
  uint32_t SgrBackground = UnknownColour;
  bool SgrBright = false;  // foreground 90-97
  bool PlaceKnown = false;
  int PlaceColumn = 0;  // 0-based
  int PlaceRow = 0;
};

// Whether the terminal shows its cursor, as far as we have told it.
enum class CursorVisibility : uint8_t { Unknown, Hidden, Shown };

// What a clear keeps.
struct TerminalModes {
  CursorVisibility Cursor = CursorVisibility::Unknown;
  bool WrapOff = false;
};

// What the terminal shows, as far as the bytes sent tell, forgotten: all
// of it at a start, the screen's cells and place after they were written
// over (the small notice), the modes after the terminal was another's for
// a while (a stop from outside).
void ShownForgetAll();
void ShownForgetScreen();
void ShownForgetModes();

// How the cells are to be coloured this frame.
struct CellColouring {
  bool TrueColour;  // 24-bit from the DAC, else SGR indices
  // In 256 colours: the text colours of settle (a colour that shows
  // another is drawn as its nearest of the 256); null otherwise.
  const uint8_t (*Settled256)[3];
  bool Hidden;      // the screen is held back: every cell blank on black
  bool Utf8;        // glyphs in UTF-8, else the code page 437 byte itself
  bool BrightAsBold;  // colours 8-15 as SGR 1 with 30-37 (CTerm has no 90)
  // The last frame in 24-bit or 256 colours: a blank's foreground is set
  // too, so that no cell keeps one from a fade (Konsole draws the shell's
  // cursor in it); with SGR indices every colour is the terminal's own again.
  bool ExactBlanks;
};

// The screen cleared in black: every cell a blank on black, as the shadow
// then says.
void ClearCells(PresenterBytes& out, const CellColouring& colouring);

// Every cell's colours forgotten, its glyph kept: the next frame redraws all.
void ShadowForgetColours();

// Draws the cells of the first 'rows' rows that differ from the shadow.
// Returns the number of separate runs drawn (cells one after another on a
// row are one run).
int DrawCells(PresenterBytes& out, int rows, const CellColouring& colouring);

// A cursor that goes away goes before anything is drawn, so a terminal
// without synchronized updates never shows it wandering over the frame.
void HideCursorFirst(PresenterBytes& out, int rows);
// The cursor to the emulated one's place, shown or hidden as it is.
void PlaceCursor(PresenterBytes& out, int rows);
// The cursor to a cell, absolutely, whatever the shadow says.
void MoveCursorTo(PresenterBytes& out, int column, int row);

void WrapOff(PresenterBytes& out);
void WrapOn(PresenterBytes& out);

#endif
