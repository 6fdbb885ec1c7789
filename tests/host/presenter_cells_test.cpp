// The presenter's cells: colours from the attribute, the bytes of a key
// echo, the cursor after the last column and its visibility, clipping of
// row 25, glyphs in UTF-8 or raw bytes, skipped frames, the bold of the
// Linux console and 24-bit colour. Checked on the terminal model where
// what it shows is the point, by exact bytes where the bytes are (the
// echo's cost).
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/presenter_fixture.h"

namespace {

// PC colours are in CGA order, SGR indices in ANSI order.
TEST(PresenterCells, ColoursMapFromCgaToAnsiOrder) {
  struct Case {
    uint8_t Attribute;
    int Foreground, Background;
  } cases[] = {
      {0x01, 4, 0},  {0x04, 1, 0},  {0x03, 6, 0},  {0x06, 3, 0},  {0x07, 7, 0},
      {0x08, 8, 0},  {0x09, 12, 0}, {0x0C, 9, 0},  {0x0E, 11, 0}, {0x0F, 15, 0},
      {0x1F, 15, 4}, {0x47, 7, 1},  {0x60, 0, 3},  {0x72, 2, 7},  {0xF2, 2, 7},
  };
  TerminalFacts facts = Facts();
  Settle(facts, {});
  for (int i = 0; i < 15; ++i) SetCell(1 + i, 1, 'x', cases[i].Attribute);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Errors, "");
  EXPECT_FALSE(model.DefaultColourUsed);
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(cases[i].Attribute);
    EXPECT_EQ(model.At(1 + i, 1).Glyph, uint32_t('x'));
    EXPECT_EQ(model.At(1 + i, 1).Foreground, cases[i].Foreground);
    EXPECT_EQ(model.At(1 + i, 1).Background, cases[i].Background);
  }
}

// Typing over a field's dots, then Backspace: an echo is one run of cells
// on one row, so it needs no synchronized-update brackets; it costs the
// glyph, an SGR only when the colour changes, a cursor move only when the
// cursor is not already there.
TEST(PresenterCells, KeyEchoesCostTheGlyph) {
  struct Step {
    int Column;
    uint8_t Code, Attribute;
    int CursorColumn;
    std::string Expected;
  } steps[] = {
      {13, 'a', 0x0F, 14, "\x1b[97ma"},
      {14, 'b', 0x0F, 15, "b"},
      {14, 0xF9, 0x08, 14, "\x1b[D\x1b[90m\xe2\x88\x99\x1b[D"},
      {14, 'c', 0x0F, 15, "\x1b[97mc"},
      {15, 0x94, 0x0F, 16, "\xc3\xb6"},
  };
  for (bool utf8 : {true, false}) {
    TerminalFacts facts = Facts();
    facts.Utf8 = utf8;
    Settle(facts, {});
    SetCell(12, 5, '[', 0x03);
    for (int column = 13; column <= 33; ++column) SetCell(column, 5, 0xF9, 0x08);
    SetCell(34, 5, ']', 0x03);
    PlaceTheCursor(13, 5);
    Frame(facts);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.Column);
      SetCell(step.Column, 5, step.Code, step.Attribute);
      PlaceTheCursor(step.CursorColumn, 5);
      std::string expected = step.Expected;
      if (!utf8 && step.Code == 0xF9) expected = "\x1b[D\x1b[90m\xf9\x1b[D";
      if (!utf8 && step.Code == 0x94) expected = "\x94";
      EXPECT_EQ(Frame(facts), expected);
    }
  }
}

// A glyph in the last column leaves the terminal waiting to wrap (or, with
// wrap off, still there), where a relative move would miss: the cursor is
// placed absolutely.
TEST(PresenterCells, AfterTheLastColumnTheCursorIsPlacedAbsolutely) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  PlaceTheCursor(1, 1);
  Frame(facts);
  SetCell(80, 1, 'Z', 0x0F);
  PlaceTheCursor(80, 1);
  EXPECT_EQ(Frame(facts), "\x1b[79C\x1b[97mZ\x1b[1;80H");
}

// DECTCEM follows the Cursor Start register's bit 5, sent only on change.
TEST(PresenterCells, CursorVisibilityFollowsBit5) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  PlaceTheCursor(1, 1);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  EXPECT_TRUE(model.CursorVisible);
  HideTheCursor();
  std::string hide = Frame(facts);
  model.Apply(hide);
  EXPECT_FALSE(model.CursorVisible);
  EXPECT_EQ(Frame(facts), "");
  Pc.CrtcRegisters[PcCrtcCursorStart] &= static_cast<uint8_t>(~PcCursorDisableBit);
  PlaceTheCursor(7, 3);
  model.Apply(Frame(facts));
  EXPECT_TRUE(model.CursorVisible);
  EXPECT_EQ(model.CursorColumn(), 7);
  EXPECT_EQ(model.CursorRow(), 3);
  EXPECT_EQ(model.Errors, "");
}

// Row 25 is clipped on a 24-row terminal, with the cursor hidden there; a
// 25-row terminal shows it.
TEST(PresenterCells, ClipsRow25On24Rows) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    TerminalFacts facts = Facts(80, rows);
    Settle(facts, {});
    WriteText(1, 24, "LAST", 0x0F);
    WriteText(1, 25, "CLIP", 0x0F);
    PlaceTheCursor(5, 25);
    std::string bytes = Frame(facts);
    TerminalModel model = ModelOf(facts);
    model.Apply(bytes);
    EXPECT_EQ(model.Errors, "");
    EXPECT_EQ(model.Text(24, 1, 4), "LAST");
    EXPECT_EQ(bytes.find("CLIP") != std::string::npos, rows == 25);
    EXPECT_EQ(model.CursorVisible, rows == 25);
    EXPECT_EQ(model.Scrolls, 0);
  }
}

// Glyphs: UTF-8 where the locale says so, else the code page 437 byte
// itself; codes that raw would be controls go as blanks, and a blank needs
// nothing drawn over a blank.
TEST(PresenterCells, GlyphsAsUtf8OrRawBytes) {
  struct Case {
    uint8_t Code;
    bool Utf8;
    std::string Sent;  // empty: shown as a blank, nothing to send
  } cases[] = {
      {0xDB, true, "\xe2\x96\x88"}, {0xF9, true, "\xe2\x88\x99"}, {0x92, true, "\xc3\x86"},
      {0x01, true, "\xe2\x98\xba"}, {0x7F, true, "\xe2\x8c\x82"}, {'A', true, "A"},
      {0x00, true, ""},             {0xFF, true, ""},             {0xDB, false, "\xdb"},
      {0x92, false, "\x92"},        {0xF9, false, "\xf9"},        {0x01, false, ""},
      {0x1B, false, ""},            {0x7F, false, ""},            {0x00, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Code));
    TerminalFacts facts = Facts();
    facts.Utf8 = c.Utf8;
    Settle(facts, {});
    HideTheCursor();
    Frame(facts);
    SetCell(1, 1, c.Code, 0x0F);
    EXPECT_EQ(Frame(facts), c.Sent.empty() ? "" : "\x1b[1H\x1b[97m" + c.Sent);
  }
}

// Frames skipped while the stream was busy cost nothing: the next one goes
// from what was sent to the newest state.
TEST(PresenterCells, ASkippedFrameLeavesOnlyTheNewestState) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  HideTheCursor();
  WriteText(1, 1, "AB", 0x0F);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  SetCell(1, 1, 'X', 0x0F);  // a state never sent
  SetCell(2, 1, 'Y', 0x0F);
  SetCell(1, 1, 'A', 0x0F);  // the newest
  std::string bytes = Frame(facts);
  EXPECT_EQ(bytes.find('X'), std::string::npos);
  model.Apply(bytes);
  EXPECT_EQ(model.Text(1, 1, 2), "AY");
}

// The Linux console shows 90-97 as bold, which 30-37 would keep: leaving a
// bright foreground for a normal one turns bold off.
TEST(PresenterCells, NormalAfterBrightTurnsBoldOff) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  HideTheCursor();
  WriteText(1, 1, "ab", 0x0F);
  SetCell(3, 1, 'c', 0x03);
  // The clear left the background black: only the foregrounds are set.
  EXPECT_NE(Frame(facts).find("\x1b[97mab\x1b[22;36mc"), std::string::npos);
}

// 24-bit colour: the DAC drawn directly; a step redraws only the cells whose
// shown colour changed, blanks not at all while the background stays.
TEST(PresenterCells, TrueColourStepRedrawsTheCellsWhoseColourChanged) {
  TerminalFacts facts = Facts();
  facts.TrueColour = true;
  ASSERT_EQ(Settle(facts, {"\x1b[?64c"}), MeansTrueColour);
  HideTheCursor();
  WriteText(1, 1, "AB", 0x0F);
  WriteText(3, 1, "C", 0x07);
  WriteText(1, 2, "D", 0x0F);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.At(1, 1).Foreground, 0x1FFFFFF);
  EXPECT_EQ(model.At(3, 1).Foreground, 0x1AAAAAA);
  EXPECT_EQ(model.At(1, 2).Foreground, 0x1FFFFFF);

  TextColour(15)[0] = TextColour(15)[1] = TextColour(15)[2] = 62;
  std::string step = Frame(facts);
  EXPECT_EQ(step, SyncOn + "\x1b[1H\x1b[38;2;251;251;251mAB\x1b[2HD" + SyncOff);
  TextColour(0)[2] = 1;
  model.Apply(step);
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.At(80, 25).Background, 0x1000004);
  EXPECT_EQ(model.At(3, 1).Foreground, 0x1AAAAAA);
  EXPECT_EQ(model.At(1, 1).Foreground, 0x1FBFBFB);
}

// 256 colours: while a fade moves a colour, its cells are drawn in the
// nearest colour of the cube or the grey ramp; once it is back at its
// colour of settle, in the terminal's own colour again. Light cyan (the
// DAC's 21,63,63) at (0,42,42) is 0,170,170: the cube's 0,175,175, 16 +
// 3 * 6 + 3 = 37. Dark grey at (10,10,10) is 40,40,40: the ramp's 38,38,38
// (232 + 3 = 235); the cube's nearest, 0,0,0, is further. Black stays the terminal's.
TEST(PresenterCells, Colours256StepDrawsTheNearestOfTheCubeAndGreys) {
  TerminalFacts facts = Facts();
  facts.Term256 = true;
  ASSERT_EQ(Settle(facts, {"\x1b[?64c"}), MeansColours256);
  HideTheCursor();
  WriteText(1, 1, "AB", 0x0B);
  WriteText(1, 2, "D", 0x08);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.At(1, 1).Foreground, 14);
  EXPECT_EQ(model.At(1, 2).Foreground, 8);

  uint8_t cyan[3] = {0, 42, 42};
  uint8_t grey[3] = {10, 10, 10};
  std::memcpy(TextColour(11), cyan, 3);
  std::memcpy(TextColour(8), grey, 3);
  std::string step = Frame(facts);
  EXPECT_EQ(step, SyncOn + "\x1b[1H\x1b[38;5;37mAB\x1b[2H\x1b[38;5;235mD" + SyncOff);
  model.Apply(step);
  PcStandardPaletteEntry(Pc.AttributeMap[11], TextColour(11));
  PcStandardPaletteEntry(Pc.AttributeMap[8], TextColour(8));
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.At(1, 1).Foreground, 14);
  EXPECT_EQ(model.At(1, 2).Foreground, 8);
}

}  // namespace
