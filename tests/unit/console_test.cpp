// Console services on the scripted machine: the attribute taken at start,
// colours, clearing, cursor moves, wrapping, scrolling, key codes and the
// Ctrl-Break stop.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/palette.h"
#include "platform/pc/pc.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/test_helpers.h"

namespace {

// Checks the console functions by what they leave in the emulated PC's screen memory, cursor,
// video mode and palette. A test resets the machine, sets up its screen, keys or break, calls the
// console, and reads the result back through the scripted machine's helpers. The reset must come
// before StartConsole, which takes its attribute from the screen it finds. Calls expected to stop
// the program run as plain functions under RunUntilExit, which returns the exit code. Console
// positions count from 1, those in Pc from 0.
void FreshConsole() {
  ResetMachine();
  StartConsole();
}

TEST(Console, StartTakesTheAttributeUnderTheCursorWithoutBlink) {
  ResetMachine();
  // In 0x9E the top bit, 0x80, is blink; without it 0x1E is left. The hardware cursor set below, 3
  // and 2 counted from 0, stands on this cell.
  SetCell(4, 3, 'x', 0x9E);
  Pc.CursorColumn = 3;
  Pc.CursorRow = 2;
  StartConsole();
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  EXPECT_EQ(CursorColumn(), 4);
  EXPECT_EQ(CursorRow(), 3);
}

// The screens need 80 columns: 40-column modes go to their 80-column twins.
TEST(Console, StartKeepsTheEightyColumnTextModesOnly) {
  // Modes 0 and 1 go to 2 and 3, modes 2, 3 and 7 stay, and the other modes tried end in 3.
  struct {
    uint8_t Found;
    uint8_t Kept;
  } cases[] = {{0, 2}, {1, 3}, {2, 2}, {3, 3}, {7, 7}, {4, 3}, {0x13, 3}, {0x12, 3}};
  for (const auto& c : cases) {
    ResetMachine();
    PcSetVideoMode(c.Found);
    StartConsole();
    EXPECT_EQ(Pc.VideoMode, c.Kept) << "mode " << int(c.Found);
  }
}

// MODE CON LINES=50 keeps mode 3 with 50 rows, and a 132-column mode may
// call itself 3: the mode is set again, which gives its 80 x 25 screen. A
// mode already 80 x 25 is not set again, so the screen stays as found.
TEST(Console, StartSetsTheModeAgainWhenTheScreenIsNotEightyByTwentyFive) {
  struct {
    uint8_t Mode, Columns, Rows;
    bool SetAgain;
  } cases[] = {{3, 80, 50, true}, {3, 80, 43, true}, {3, 132, 25, true}, {7, 80, 50, true},
               {2, 80, 28, true}, {3, 80, 25, false}, {7, 80, 25, false}};
  for (const auto& c : cases) {
    ResetMachine();
    PcSetVideoMode(c.Mode);
    // Set after PcSetVideoMode, since setting a mode brings its own screen size.
    Pc.ScreenColumns = c.Columns;
    Pc.ScreenRows = c.Rows;
    // A marker: setting the mode clears the screen, so the 'x' survives only where the mode was
    // left alone.
    SetCell(1, 1, 'x', 0x1E);
    StartConsole();
    EXPECT_EQ(Pc.VideoMode, c.Mode) << int(c.Columns) << "x" << int(c.Rows);
    EXPECT_EQ(Pc.ScreenRows, 25);
    EXPECT_EQ(Pc.ScreenColumns, 80);
    EXPECT_EQ(ScreenChar(1, 1), c.SetAgain ? ' ' : 'x') << int(c.Columns) << "x" << int(c.Rows);
  }
}

// The program draws on page 0, so page 0 is the one shown.
TEST(Console, StartShowsDisplayPageZero) {
  for (uint8_t page : {0, 1, 7}) {
    ResetMachine();
    Pc.DisplayPage = page;
    StartConsole();
    EXPECT_EQ(Pc.DisplayPage, 0) << "page " << int(page);
    EXPECT_EQ(Pc.VideoMode, 3);
  }
}

TEST(Console, SetForegroundReplacesOnlyTheForeground) {
  ResetMachine();
  // Background 1 in the high half, foreground 12 in the low half; only the low half may change.
  SetCell(1, 1, ' ', 0x1C);
  StartConsole();
  SetForeground(8);
  EXPECT_EQ(CurrentAttribute(), 0x18);
  SetForeground(15);
  EXPECT_EQ(CurrentAttribute(), 0x1F);
}

TEST(Console, DarkGreyDotOnBlack) {
  FreshConsole();
  MoveCursor(5, 7);
  SetForeground(8);
  WriteText("\xF9");
  EXPECT_EQ(ScreenChar(5, 7), 0xF9);
  EXPECT_EQ(ScreenAttribute(5, 7), 0x08);
  EXPECT_EQ(CursorColumn(), 6);
}

TEST(Console, ClearScreenFillsWithSpacesInTheCurrentAttribute) {
  FreshConsole();
  // The two opposite corners start with other characters and attributes, so a fill that misses
  // either end shows up.
  SetCell(80, 25, 'z', 0x4F);
  SetCell(1, 1, 'a', 0x07);
  MoveCursor(30, 12);
  SetForeground(14);
  ClearScreen();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(ScreenChar(column, row), ' ');
      ASSERT_EQ(ScreenAttribute(column, row), 0x0E);
    }
  }
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(Pc.CursorColumn, 0);
  EXPECT_EQ(Pc.CursorRow, 0);
}

TEST(Console, MoveCursorIgnoresPositionsOffTheScreen) {
  struct {
    uint8_t X, Y;
    bool Taken;
  } cases[] = {{0, 5, false},  {81, 5, false}, {5, 0, false}, {5, 26, false}, {255, 255, false},
               {1, 1, true},   {80, 25, true}, {80, 1, true}, {1, 25, true}};
  for (const auto& c : cases) {
    FreshConsole();
    // A known place to stay at. A refused move must keep both coordinates: (0, 5) leaves row 12,
    // not row 5.
    MoveCursor(40, 12);
    MoveCursor(c.X, c.Y);
    const int column = c.Taken ? c.X : 40;
    const int row = c.Taken ? c.Y : 12;
    EXPECT_EQ(CursorColumn(), column) << int(c.X) << "," << int(c.Y);
    EXPECT_EQ(CursorRow(), row) << int(c.X) << "," << int(c.Y);
    EXPECT_EQ(Pc.CursorColumn, column - 1) << int(c.X) << "," << int(c.Y);
    EXPECT_EQ(Pc.CursorRow, row - 1) << int(c.X) << "," << int(c.Y);
  }
}

TEST(Console, WriteTextWrapsAfterColumn80) {
  FreshConsole();
  SetForeground(10);
  MoveCursor(79, 3);
  // 'a' and 'b' fill columns 79 and 80 of row 3, 'c' lands in column 1 of row 4, and the cursor
  // ends in column 2.
  WriteText("abc");
  EXPECT_EQ(ScreenText(3, 79, 80), "ab");
  EXPECT_EQ(ScreenChar(1, 4), 'c');
  EXPECT_EQ(ScreenAttribute(1, 4), 0x0A);
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 4);
}

// Row r holds the letter 'A' + r - 1 before the write.
void LetterRows() {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) SetCell(column, row, static_cast<uint8_t>('A' + row - 1), 0x07);
  }
}

TEST(Console, WriteTextScrollsBelowRow25) {
  FreshConsole();
  LetterRows();
  SetForeground(14);
  MoveCursor(79, 25);
  // 'x' and 'y' fill the end of row 25, and placing 'z' needs a scroll. The old row 25, letters
  // 'Y' with "xy" at its end, becomes row 24, and 'z' opens the new bottom row.
  WriteText("xyz");
  EXPECT_EQ(ScreenChar(1, 1), 'B');
  EXPECT_EQ(ScreenChar(80, 23), 'X');
  EXPECT_EQ(ScreenText(24, 77, 80), "YYxy");
  EXPECT_EQ(ScreenAttribute(78, 24), 0x07);
  EXPECT_EQ(ScreenAttribute(79, 24), 0x0E);
  EXPECT_EQ(ScreenChar(1, 25), 'z');
  for (int column = 2; column <= 80; ++column) {
    EXPECT_EQ(ScreenChar(column, 25), ' ');
    // The row scrolled in takes the current attribute, 0x0E, not the 0x07 of the rows above it.
    EXPECT_EQ(ScreenAttribute(column, 25), 0x0E);
  }
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 25);
}

TEST(Console, NewLineGoesToColumnOneOfTheNextRow) {
  FreshConsole();
  LetterRows();
  MoveCursor(33, 10);
  NewLine();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 11);
  EXPECT_EQ(ScreenChar(1, 1), 'A') << "no scroll above the bottom";

  MoveCursor(33, 25);
  NewLine();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(ScreenChar(1, 1), 'B');
  EXPECT_EQ(ScreenChar(1, 24), 'Y');
  EXPECT_EQ(ScreenChar(1, 25), ' ');
}

// A report stands clear of the screen's boxes: the first blank row from the
// cursor's down, or, with none, a new bottom row.
TEST(Console, MoveCursorToFreeRowFindsABlankRowOrScrollsForOne) {
  FreshConsole();
  // This cell is left of the cursor, and the one in row 3 is in the last column. Both rows still
  // count as used, because the whole row must be blank, so row 4 is the first free one.
  SetCell(66, 2, 'Z', 0x07);
  SetCell(80, 3, 'x', 0x07);
  MoveCursor(67, 2);
  MoveCursorToFreeRow();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(ScreenChar(66, 2), 'Z');

  // Now every row holds letters, so a free row can come only from scrolling the screen up by one.
  LetterRows();
  MoveCursor(10, 5);
  MoveCursorToFreeRow();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(ScreenChar(1, 1), 'B');
  EXPECT_EQ(ScreenChar(1, 24), 'Y');
  EXPECT_EQ(ScreenChar(1, 25), ' ');
}

// Kept at file level because a body for RunUntilExit takes no arguments and returns nothing.
uint8_t KeysRead[3];

void ReadThreeKeys() {
  for (uint8_t& key : KeysRead) key = ReadKeyCode();
}

TEST(Console, ReadKeyCodeHandsOutCodesInOrderWithoutEcho) {
  FreshConsole();
  TypeKeys("a");
  // Typed as a code, since a zero in a string literal would end the text handed to TypeKeys. The
  // program must receive it as a code like the others.
  TypeKey(0);
  TypeKey(75);
  ASSERT_EQ(RunUntilExit(ReadThreeKeys), -1);
  EXPECT_EQ(KeysRead[0], 'a');
  EXPECT_EQ(KeysRead[1], 0);
  EXPECT_EQ(KeysRead[2], 75);
  EXPECT_EQ(ScreenChar(1, 1), ' ');
  EXPECT_EQ(CursorColumn(), 1);
}

void WriteAtTen() {
  MoveCursor(10, 4);
  WriteText("x");
}

void NewLineAtTen() {
  MoveCursor(10, 4);
  NewLine();
}

void ReadAtTen() {
  MoveCursor(10, 4);
  ReadKeyCode();
}

// A pending break stops the next write or key read before it does anything:
// "^C" at the cursor, then a line end, exit code 255.
TEST(Console, BreakStopsTheNextWriteOrKeyRead) {
  // The three bodies first move to column 10 of row 4, which a pending break does not prevent, so
  // the "^C" is expected there.
  void (*bodies[])() = {WriteAtTen, NewLineAtTen, ReadAtTen};
  for (auto body : bodies) {
    FreshConsole();
    LetterRows();
    SetForeground(14);
    // With a key waiting, a read that missed the break would take it, and KeysTaken would no
    // longer be 0.
    TypeKey('k');
    Machine.Break = true;
    EXPECT_EQ(RunUntilExit(body), 255);
    // Row 4 is filled with 'D', so the letters on both sides show that just the two cells of "^C"
    // were written.
    EXPECT_EQ(ScreenText(4, 9, 12), "D^CD");
    EXPECT_EQ(ScreenAttribute(10, 4), 0x0E);
    EXPECT_EQ(ScreenChar(1, 1), 'A') << "nothing cleared";
    EXPECT_EQ(ScreenChar(1, 5), 'E') << "nothing written on the next row";
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(Machine.KeysTaken, 0u);
  }
}

void ClearThenWrite() {
  ClearScreen();
  MoveCursor(10, 4);
  WriteText("x");
}

// Clearing the screen writes no text: the break waits for the next write.
TEST(Console, BreakIsNotNoticedByClearingTheScreen) {
  FreshConsole();
  LetterRows();
  Machine.Break = true;
  EXPECT_EQ(RunUntilExit(ClearThenWrite), 255);
  // Spaces around "^C" instead of 'D' show that the clearing was done before the break was
  // noticed.
  EXPECT_EQ(ScreenText(4, 9, 12), " ^C ");
  EXPECT_EQ(ScreenChar(1, 1), ' ') << "the screen was cleared";
}

TEST(Console, BreakOnTheBottomRowScrollsForItsLineEnd) {
  FreshConsole();
  LetterRows();
  Machine.Break = true;
  MoveCursor(1, 25);
  EXPECT_EQ(RunUntilExit(NewLine), 255);
  // "^C" goes over the first two 'Y's of row 25, and the line end then scrolls that row up to row
  // 24.
  EXPECT_EQ(ScreenText(24, 1, 3), "^CY");
  EXPECT_EQ(CursorRow(), 25);
}

void SetPaletteBlack() {
  // Port 0x3C8 sets the first DAC index. Each write to 0x3C9 gives one component, and the index
  // moves on after three, so 768 writes cover the 256 entries.
  PcOutPort(0x3C8, 0);
  for (int i = 0; i < 256 * 3; ++i) PcOutPort(0x3C9, 0);
}

void WriteX() { WriteText("x"); }

// A break after the display faded out must not leave the shell dark.
TEST(Console, BreakPutsThePaletteAndCursorBack) {
  FreshConsole();
  // Saved while the palette is still the standard one; saving after the blackening would make
  // black the palette to put back.
  SavePalette();
  SetPaletteBlack();
  HideCursor();
  ASSERT_TRUE(PcCursorHidden());
  Machine.Break = true;
  EXPECT_EQ(RunUntilExit(WriteX), 255);
  EXPECT_FALSE(PcCursorHidden());
  uint8_t standard[3];
  for (int index : {0, 7, 15, 63, 255}) {
    PcStandardPaletteEntry(static_cast<uint8_t>(index), standard);
    EXPECT_EQ(Pc.Dac[index][0], standard[0]) << index;
    EXPECT_EQ(Pc.Dac[index][1], standard[1]) << index;
    EXPECT_EQ(Pc.Dac[index][2], standard[2]) << index;
  }
}

TEST(Console, ToneAndPauseReachTheSpeakerAndTimer) {
  FreshConsole();
  StartTone(220);
  // Moves the scripted clock from 0 to 200 * 1000 = 200000 microseconds. Without it the stop time
  // would be 0, which marks a tone still sounding.
  Pause(200);
  StopTone();
  ASSERT_EQ(Machine.Tones.size(), 1u);
  EXPECT_EQ(Machine.Tones[0].Hertz, 220);
  EXPECT_EQ(Machine.Tones[0].StopMicroseconds, 200000u);
}

}  // namespace
