// Console services over the platform's screen memory and BIOS cursor: the
// cursor and the current attribute live here and the platform is told of
// every cursor move. A Ctrl-Break is noticed at the next key read or text
// written (WriteText, NewLine); clearing the screen writes no text, so a break
// after the file name is noticed at the notice's first write, over the logo.
// Calls platform.h, and palette.h to put the palette and cursor back before a
// break ends the program.
#include "console/console.h"

#include "console/palette.h"
#include "platform/platform.h"

namespace {

// 1-based, as callers count.
uint8_t ConsoleColumn = 1;
uint8_t ConsoleRow = 1;
uint8_t ConsoleAttribute = 0x07;

const uint8_t BlinkBit = 0x80;
const uint8_t ForegroundBits = 0x0F;

void PlaceCursor(uint8_t x, uint8_t y) {
  ConsoleColumn = x;
  ConsoleRow = y;
  PlatformSetCursorPosition(static_cast<uint8_t>(x - 1), static_cast<uint8_t>(y - 1));
}

uint16_t CellOffset(uint8_t x, uint8_t y) {
  return static_cast<uint16_t>(((y - 1) * ScreenColumns + (x - 1)) * 2);
}

void StoreCell(uint16_t offset, uint8_t code) {
  PlatformWriteScreenByte(offset, code);
  PlatformWriteScreenByte(static_cast<uint16_t>(offset + 1), ConsoleAttribute);
}

// Every row moves up one; the new bottom row is blank in the current attribute.
void ScrollUp() {
  const uint16_t rowBytes = ScreenColumns * 2;
  for (uint16_t offset = 0; offset < ScreenBytes - rowBytes; ++offset) {
    PlatformWriteScreenByte(offset, PlatformReadScreenByte(static_cast<uint16_t>(offset + rowBytes)));
  }
  for (uint16_t offset = ScreenBytes - rowBytes; offset < ScreenBytes; offset += 2) StoreCell(offset, ' ');
}

bool RowIsBlank(uint8_t y) {
  for (uint8_t x = 1; x <= ScreenColumns; ++x) {
    if (PlatformReadScreenByte(CellOffset(x, y)) != ' ') return false;
  }
  return true;
}

void LineEnd() {
  if (ConsoleRow == ScreenRows) {
    ScrollUp();
    PlaceCursor(1, ConsoleRow);
  } else {
    PlaceCursor(1, static_cast<uint8_t>(ConsoleRow + 1));
  }
}

void PutCharacter(uint8_t code) {
  StoreCell(CellOffset(ConsoleColumn, ConsoleRow), code);
  if (ConsoleColumn == ScreenColumns) {
    LineEnd();
  } else {
    PlaceCursor(static_cast<uint8_t>(ConsoleColumn + 1), ConsoleRow);
  }
}

// The screens need 80 columns: the 40-column modes 0 and 1 become their
// 80-column twins 2 and 3 (the same choice of colour or grey), 2, 3 and 7
// stay, and anything else becomes mode 3. Setting a mode again gives back
// its own 80 x 25 screen.
uint8_t EightyColumnTextMode(uint8_t mode) {
  switch (mode) {
    case 0: return 2;
    case 1: return 3;
    case 2:
    case 3:
    case 7: return mode;
    default: return 3;
  }
}

bool ScreenIsEightyByTwentyFive() {
  return PlatformScreenColumns() == ScreenColumns && PlatformScreenRows() == ScreenRows;
}

}  // namespace

void StartConsole() {
  const uint8_t found = PlatformVideoMode();
  const uint8_t mode = EightyColumnTextMode(found);
  if (mode != found || !ScreenIsEightyByTwentyFive()) PlatformSetVideoMode(mode);
  PlatformSelectDisplayPage(0);
  uint8_t column = 0;
  uint8_t row = 0;
  PlatformGetCursorPosition(&column, &row);
  ConsoleColumn = static_cast<uint8_t>(column + 1);
  ConsoleRow = static_cast<uint8_t>(row + 1);
  ConsoleAttribute = PlatformReadScreenByte(static_cast<uint16_t>(CellOffset(ConsoleColumn, ConsoleRow) + 1)) &
                     static_cast<uint8_t>(~BlinkBit);
}

// The break's own "^C" and line end go out without asking about the break
// again. The palette and cursor go back first so the shell is not left dark.
void StopOnBreak() {
  if (!PlatformBreakPending()) return;
  RestorePalette();
  ShowCursor();
  PutCharacter('^');
  PutCharacter('C');
  LineEnd();
  PlatformExit(BreakExitCode);
}

void ClearScreen() {
  for (uint16_t offset = 0; offset < ScreenBytes; offset += 2) StoreCell(offset, ' ');
  PlaceCursor(1, 1);
}

void MoveCursor(uint8_t x, uint8_t y) {
  if (x < 1 || x > ScreenColumns || y < 1 || y > ScreenRows) return;
  PlaceCursor(x, y);
}

// Column 1 of the first blank row from the cursor's down; with none, the
// screen scrolls up one to give the bottom row.
void MoveCursorToFreeRow() {
  uint8_t y = ConsoleRow;
  while (y < ScreenRows && !RowIsBlank(y)) ++y;
  if (!RowIsBlank(y)) ScrollUp();
  PlaceCursor(1, y);
}

uint8_t CursorColumn() { return ConsoleColumn; }

uint8_t CursorRow() { return ConsoleRow; }

void SetForeground(uint8_t colour) {
  ConsoleAttribute = static_cast<uint8_t>((ConsoleAttribute & ~(BlinkBit | ForegroundBits)) | (colour & ForegroundBits));
}

void WriteText(const Text& text) {
  StopOnBreak();
  for (uint8_t i = 0; i < text.Length; ++i) PutCharacter(text.Chars[i]);
}

void WriteText(const char* literal) {
  StopOnBreak();
  for (; *literal != 0; ++literal) PutCharacter(static_cast<uint8_t>(*literal));
}

void NewLine() {
  StopOnBreak();
  LineEnd();
}

uint8_t ReadKeyCode() {
  PlatformWaitForKey();
  StopOnBreak();
  return PlatformTakeKey();
}

void StartTone(uint16_t hertz) { PlatformStartTone(hertz); }

void StopTone() { PlatformStopTone(); }

void Pause(uint16_t milliseconds) { PlatformPause(milliseconds); }

void ReadDate(uint16_t* year, uint16_t* month, uint16_t* day) { PlatformReadDate(year, month, day); }

void ReadTime(uint16_t* hour, uint16_t* minute) { PlatformReadTime(hour, minute); }

uint8_t CurrentAttribute() { return ConsoleAttribute; }
