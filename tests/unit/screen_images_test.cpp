// The three stored screens checked against their drawing rules: one table
// per kind of rule (headers, frame edges, side bars, title and slogan,
// labels and their colours, fields against the form definition, the reason
// rows, blank rows), every cell that no rule claims blank in white, the
// logo's letters and outline, and ShowScreenImage changing only the cells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "images/screen_images.h"
#include "platform/pc/pc.h"
#include "run/form_definition.h"
#include "tests/support/scripted_platform.h"

namespace {

const uint8_t Space = ' ';
const uint8_t Placeholder = 0xF9;
const uint8_t White = 15, LightGrey = 7, DarkGrey = 8, Cyan = 3, LightCyan = 11, Blue = 1;

int HeightOf(const uint8_t* image) { return image[2] | image[3] << 8; }
uint8_t CharAt(const uint8_t* image, int column, int row) {
  return image[ScreenImageHeaderSize + ((row - 1) * 80 + column - 1) * 2];
}
uint8_t AttributeAt(const uint8_t* image, int column, int row) {
  return image[ScreenImageHeaderSize + ((row - 1) * 80 + column - 1) * 2 + 1];
}

// What a rule expects of one cell; Rule 0 means no rule claims it.
enum Rule { Unclaimed, Frame, Bar, Title, Label, Field, Reasons, Box };
const char* const RuleNames[] = {"unclaimed", "frame", "bar", "title", "label", "field", "reasons", "box"};

struct Expected {
  uint8_t Char[50][80];
  uint8_t Attribute[50][80];
  Rule By[50][80];
};

void Put(Expected& e, Rule rule, int row, int column, const std::string& text, const std::string& colours) {
  ASSERT_EQ(text.size(), colours.size()) << text;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = column - 1 + static_cast<int>(i);
    e.Char[row - 1][c] = static_cast<uint8_t>(text[i]);
    e.Attribute[row - 1][c] = static_cast<uint8_t>(colours[i] <= '9' ? colours[i] - '0' : colours[i] - 'A' + 10);
    e.By[row - 1][c] = rule;
  }
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Labels, the heading and the prompt: the first character of each word
// (words end at a space, "-" or ".") and the signs are white, the rest
// light grey.
bool IsSign(char c) { return c != 0 && std::strchr("?:#!()<>+.", c) != nullptr; }
bool EndsWord(char c) { return c == ' ' || c == '-' || c == '.'; }
std::string LabelColours(const std::string& text) {
  std::string colours;
  bool wordStart = true;
  for (char c : text) {
    colours += IsSign(c) || (wordStart && c != ' ') ? 'F' : '7';
    wordStart = EndsWord(c);
  }
  return colours;
}

struct ColourCase {
  const char* Text;
  const char* Colours;
};
const ColourCase ColourCases[] = {
    {"HANDLE :", "F777777F"},
    {"E-MAiL :", "F7F7777F"},
    {"i WANNA APPLY AS :", "F7F77777F77777F77F"},
    {"YEARS BBS'iNG :", "F77777F7777777F"},
    {"VOiCE # :", "F77777F7F"},
    {"ARE YOU A SYSOP? :", "F777F777F7F7777F7F"},
    {"\x92QVZ\x92 ZORViK!", "F77777F77777F"},
    {"FiLE? :", "F777F7F"},
    {".APP", "FF77"},
};

TEST(LabelColourRule, MatchesTheWorkedExamples) {
  for (const ColourCase& c : ColourCases) EXPECT_EQ(LabelColours(c.Text), c.Colours) << c.Text;
}

// Frame edges: dark grey corner pieces at columns 1-13 and 68-80.
const char TopLeft[] = "\xC9\xCD\xC4\xC4 \xCD\xC4\xC4\xFA \xC4 \xFA";
const char TopRight[] = "\xFA \xC4 \xFA\xC4\xC4\xCD \xC4\xC4\xCD\xBB";
const char TitleBottomLeft[] = "\xC8\xCD\xC4\xC4\xC4\xCD\xC4\xC4\xFA \xC4 \xFA";
const char BottomLeft[] = "\xC8\xCD\xC4\xC4 \xCD\xC4\xC4\xFA \xC4 \xFA";
const char BottomRight[] = "\xFA \xC4 \xFA\xC4\xC4\xCD \xC4\xC4\xCD\xBC";

struct EdgeCase {
  int Row;
  const char* Left;
  const char* Right;
};
const EdgeCase FormEdges[] = {
    {1, TopLeft, TopRight},     {3, TitleBottomLeft, BottomRight}, {4, TopLeft, TopRight},
    {14, BottomLeft, BottomRight}, {15, TopLeft, TopRight},         {23, BottomLeft, BottomRight},
};
const EdgeCase FileNameEdges[] = {{1, TopLeft, TopRight}, {3, TitleBottomLeft, BottomRight}};

// Side bars, the same character at columns 1 and 80.
struct BarCase {
  int Row;
  uint8_t Char;
};
const BarCase FormBars[] = {
    {2, 0xB3},  {5, 0xB3},  {6, 0xBA},  {7, 0xB3},  {8, '|'},   {9, 0xFA},  {10, ':'}, {11, 0xB3},
    {12, 0xBA}, {13, 0xB3}, {16, 0xB3}, {17, 0xBA}, {18, 0xFA}, {19, ':'}, {20, 0xB3}, {21, 0xBA},
    {22, 0xB3},
};

// Labels of the field rows: row, first column, text.
struct LabelCase {
  int Row;
  int Column;
  const char* Text;
};
const LabelCase FormLabels[] = {
    {5, 3, "HANDLE :"},         {5, 37, "i WANNA APPLY AS :"}, {6, 3, "REAL NAME :"},
    {6, 69, "AGE :"},           {7, 3, "AFFiLiATiONS :"},      {8, 3, "VOiCE # :"},
    {8, 30, "E-MAiL :"},        {9, 3, "YEARS BBS'iNG :"},     {9, 25, "COMPUTER TYPE :"},
    {9, 55, "MODEM SPEED :"},   {10, 3, "ARE YOU A SYSOP? :"}, {10, 27, "BOARDNAME :"},
    {11, 3, "YOUR BOARDS AFFiLiATiONS :"}, {11, 55, "NUMBER :"}, {12, 3, "BOARDS YOU CALL :"},
    {12, 55, "NUMBER :"},       {13, 55, "NUMBER :"},
    {16, 3, "NOW GiVE US A REASON TO ACCEPT YOU iN \x92QVZ\x92 ZORViK! (6 ROWS/<ENTER> TO SAVE)"},
};

// The three exceptions to the colour rule: row, first column, colours.
struct ExceptionCase {
  int Row;
  int Column;
  const char* Colours;
};
const ExceptionCase FormExceptions[] = {
    {8, 37, "7"},           // the ":" after E-MAiL
    {16, 56, "777777"},     // "6 ROWS"
    {16, 62, "8"},          // "/"
    {16, 71, "77"},         // "TO"
    {16, 74, "7777"},       // "SAVE"
};

// Fields as drawn, one per row of FormRows in asking order: "[" column,
// whether a white "+" follows it, the placeholders' first column and count,
// and the "]" column.
struct FieldCase {
  int Row;
  int Open;
  bool Plus;
  int First;
  int Count;
  int Close;
};
const FieldCase FormFields[LabelledRowCount] = {
    {5, 12, false, 13, 21, 34},  {5, 56, false, 57, 21, 78},  {6, 15, false, 16, 50, 66},
    {6, 75, false, 76, 2, 78},   {7, 18, false, 19, 59, 78},  {8, 13, true, 15, 12, 27},
    {8, 39, false, 40, 38, 78},  {9, 19, false, 20, 2, 22},   {9, 41, false, 42, 10, 52},
    {9, 69, false, 70, 8, 78},   {10, 22, false, 23, 1, 24},  {10, 39, false, 40, 38, 78},
    {11, 30, false, 31, 21, 52}, {11, 64, true, 66, 12, 78},  {12, 21, false, 22, 30, 52},
    {12, 64, true, 66, 12, 78},  {13, 21, false, 22, 30, 52}, {13, 64, true, 66, 12, 78},
};

void PutEdges(Expected& e, const EdgeCase* edges, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Put(e, Frame, edges[i].Row, 1, edges[i].Left, Repeat('8', 13));
    Put(e, Frame, edges[i].Row, 68, edges[i].Right, Repeat('8', 13));
  }
}

void PutBar(Expected& e, int row, uint8_t c) {
  Put(e, Bar, row, 1, std::string(1, static_cast<char>(c)), "8");
  Put(e, Bar, row, 80, std::string(1, static_cast<char>(c)), "8");
}

// Three squares, a space, the text, a space, three squares; the squares
// shade from the outside in, the text is light cyan then cyan.
void PutTitle(Expected& e, int row, int column, const std::string& text) {
  const std::string squares = "\xFE\xFE\xFE";
  Put(e, Title, row, column, squares, "87F");
  Put(e, Title, row, column + 4, text, "B" + Repeat('3', text.size() - 1));
  Put(e, Title, row, column + 5 + static_cast<int>(text.size()), squares, "F78");
}

void PutLabel(Expected& e, int row, int column, const std::string& text) {
  Put(e, Label, row, column, text, LabelColours(text));
}

void PutField(Expected& e, const FieldCase& f) {
  Put(e, Field, f.Row, f.Open, "[", "3");
  if (f.Plus) Put(e, Field, f.Row, f.Open + 1, "+", "F");
  Put(e, Field, f.Row, f.First, std::string(f.Count, static_cast<char>(Placeholder)), Repeat('8', f.Count));
  Put(e, Field, f.Row, f.Close, "]", "3");
}

void StartExpectation(Expected& e) {
  std::memset(e.Char, Space, sizeof e.Char);
  std::memset(e.Attribute, White, sizeof e.Attribute);
  std::memset(e.By, 0, sizeof e.By);
}

const Expected& FormExpectation() {
  static Expected e;
  StartExpectation(e);
  PutEdges(e, FormEdges, sizeof FormEdges / sizeof FormEdges[0]);
  for (const BarCase& b : FormBars) PutBar(e, b.Row, b.Char);
  PutTitle(e, 2, 17, "\x92QVZ\x92 ZORViK APPLiCATiON FORM GENERATOR");
  PutTitle(e, 24, 23, "THiS ZORViK WiLL NEVER STOP!");
  for (const LabelCase& l : FormLabels) PutLabel(e, l.Row, l.Column, l.Text);
  for (const ExceptionCase& x : FormExceptions) {
    for (size_t i = 0; x.Colours[i] != 0; ++i) {
      e.Attribute[x.Row - 1][x.Column - 1 + i] = static_cast<uint8_t>(x.Colours[i] - '0');
    }
  }
  for (const FieldCase& f : FormFields) PutField(e, f);
  for (int row = 17; row <= 22; ++row) {
    Put(e, Reasons, row, 3, std::string(76, static_cast<char>(Placeholder)), Repeat('8', 76));
  }
  return e;
}

const Expected& FileNameExpectation() {
  static Expected e;
  StartExpectation(e);
  PutEdges(e, FileNameEdges, sizeof FileNameEdges / sizeof FileNameEdges[0]);
  PutBar(e, 2, 0xB3);
  PutLabel(e, 2, 9, "WHAT DO YOU WANT TO CALL YOUR APPLiCATiON FiLE? :");
  Put(e, Box, 2, 60, "[", "3");
  Put(e, Box, 2, 61, std::string(8, static_cast<char>(Placeholder)), "88888888");
  Put(e, Box, 2, 69, ".APP", LabelColours(".APP"));
  Put(e, Box, 2, 73, "]", "3");
  return e;
}

struct ScreenCase {
  const char* Name;
  const uint8_t* Image;
  const Expected& (*Expectation)();
};
const ScreenCase DrawnScreens[] = {
    {"FormImage", FormImage, FormExpectation},
    {"FileNameImage", FileNameImage, FileNameExpectation},
};

// Every cell of the drawn screens, rows beyond 25 included, against the rule
// that claims it; unclaimed cells are white spaces.
TEST(DrawnScreens, EveryCellFollowsItsRule) {
  for (const ScreenCase& s : DrawnScreens) {
    const Expected& e = s.Expectation();
    for (int row = 1; row <= HeightOf(s.Image); ++row) {
      for (int column = 1; column <= 80; ++column) {
        SCOPED_TRACE(std::string(s.Name) + " " + RuleNames[e.By[row - 1][column - 1]] + " row " +
                     std::to_string(row) + " column " + std::to_string(column));
        EXPECT_EQ(CharAt(s.Image, column, row), e.Char[row - 1][column - 1]);
        EXPECT_EQ(AttributeAt(s.Image, column, row), e.Attribute[row - 1][column - 1]);
      }
    }
  }
}

struct HeaderCase {
  const char* Name;
  const uint8_t* Image;
  int Height;
};
const HeaderCase Headers[] = {{"FormImage", FormImage, 50}, {"FileNameImage", FileNameImage, 25},
                              {"LogoImage", LogoImage, 25}};

TEST(ScreenImageHeaders, WidthHeightAndLengthLittleEndian) {
  for (const HeaderCase& h : Headers) {
    SCOPED_TRACE(h.Name);
    int length = 80 * h.Height * 2;
    const uint8_t expected[6] = {80, 0, static_cast<uint8_t>(h.Height), 0, static_cast<uint8_t>(length & 0xFF),
                                 static_cast<uint8_t>(length >> 8)};
    EXPECT_EQ(0, std::memcmp(h.Image, expected, 6));
  }
}

// The drawn fields are exactly where the run types each answer, as many
// placeholders as the field's capacity.
TEST(FormFields, PlaceholdersMatchTheFormDefinition) {
  for (uint8_t i = 0; i < LabelledRowCount; ++i) {
    SCOPED_TRACE(FormRows[i].OutputLabel);
    EXPECT_EQ(FormFields[i].Row, FormRows[i].Y);
    EXPECT_EQ(FormFields[i].First, FormRows[i].X);
    EXPECT_EQ(FormFields[i].Count, FormRows[i].Limit + 1);
    EXPECT_EQ(FormFields[i].Close, FormRows[i].X + FormRows[i].Limit + 1);
    EXPECT_EQ(FormFields[i].Open, FormRows[i].X - (FormFields[i].Plus ? 2 : 1));
  }
  EXPECT_EQ(ReasonRow.X, 3);
  EXPECT_EQ(ReasonRow.Y, 17);
  EXPECT_EQ(ReasonRow.Limit + 1, 76);
  EXPECT_EQ(FileNameRow.X, 61);
  EXPECT_EQ(FileNameRow.Y, 2);
  EXPECT_EQ(FileNameRow.Limit + 1, 8);
}

// Blank rows: spaces throughout in the given attribute.
struct BlankCase {
  const char* Name;
  const uint8_t* Image;
  int FirstRow;
  int LastRow;
  uint8_t Attribute;
};
const BlankCase BlankRows[] = {
    {"FormImage", FormImage, 25, 50, White},        {"FileNameImage", FileNameImage, 4, 25, White},
    {"LogoImage", LogoImage, 21, 22, DarkGrey},     {"LogoImage", LogoImage, 23, 23, Blue},
    {"LogoImage", LogoImage, 24, 25, White},
};

TEST(BlankRows, SpacesInTheirAttribute) {
  for (const BlankCase& b : BlankRows) {
    for (int row = b.FirstRow; row <= b.LastRow; ++row) {
      for (int column = 1; column <= 80; ++column) {
        SCOPED_TRACE(std::string(b.Name) + " row " + std::to_string(row) + " column " + std::to_string(column));
        EXPECT_EQ(CharAt(b.Image, column, row), Space);
        EXPECT_EQ(AttributeAt(b.Image, column, row), b.Attribute);
      }
    }
  }
}

// The logo: block characters in blue and dark grey within rows 1-20 and
// columns 14-70, letters on both lines, blank white cells elsewhere.
bool IsBlock(uint8_t c) { return c == 0xDB || c == 0xDC || c == 0xDD || c == 0xDE || c == 0xDF || c == 0xFE; }
bool Drawn(int column, int row) {
  return row >= 1 && row <= 20 && column >= 1 && column <= 80 && CharAt(LogoImage, column, row) != Space;
}

TEST(Logo, BlockCharactersInBlueAndDarkGreyInsideItsArea) {
  int blueOnLine[2] = {0, 0};
  for (int row = 1; row <= 20; ++row) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      uint8_t c = CharAt(LogoImage, column, row);
      uint8_t a = AttributeAt(LogoImage, column, row);
      if (c == Space) {
        EXPECT_EQ(a, White);
        continue;
      }
      EXPECT_TRUE(IsBlock(c));
      EXPECT_TRUE(a == Blue || a == DarkGrey);
      EXPECT_TRUE(column >= 14 && column <= 70);
      if (a == Blue) ++blueOnLine[row <= 9 ? 0 : 1];
    }
  }
  EXPECT_GT(blueOnLine[0], 0);
  EXPECT_GT(blueOnLine[1], 0);
}

// Blank cells reached from the screen's edge without crossing a drawn cell.
std::vector<std::vector<bool>> OutsideOfLogo() {
  std::vector<std::vector<bool>> outside(22, std::vector<bool>(82, false));
  std::vector<std::pair<int, int>> stack = {{0, 0}};  // a frame of cells around the screen
  while (!stack.empty()) {
    auto [column, row] = stack.back();
    stack.pop_back();
    if (column < 0 || column > 81 || row < 0 || row > 21 || outside[row][column] || Drawn(column, row)) continue;
    outside[row][column] = true;
    stack.insert(stack.end(), {{column + 1, row}, {column - 1, row}, {column, row + 1}, {column, row - 1}});
  }
  return outside;
}

bool TouchesOutside(const std::vector<std::vector<bool>>& outside, int column, int row) {
  return outside[row - 1][column] || outside[row + 1][column] || outside[row][column - 1] || outside[row][column + 1];
}

// The letters sit inside one outline: no blue cell touches the outside, and
// the dark grey cells that do form one connected line.
TEST(Logo, LettersInsideOneContinuousOutline) {
  auto outside = OutsideOfLogo();
  std::vector<std::pair<int, int>> rim;
  for (int row = 1; row <= 20; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (!Drawn(column, row) || !TouchesOutside(outside, column, row)) continue;
      EXPECT_EQ(AttributeAt(LogoImage, column, row), DarkGrey) << "row " << row << " column " << column;
      rim.push_back({column, row});
    }
  }
  ASSERT_FALSE(rim.empty());
  std::vector<std::pair<int, int>> reached = {rim[0]}, stack = {rim[0]};
  auto onRim = [&](std::pair<int, int> p) { return std::find(rim.begin(), rim.end(), p) != rim.end(); };
  auto seen = [&](std::pair<int, int> p) { return std::find(reached.begin(), reached.end(), p) != reached.end(); };
  while (!stack.empty()) {
    auto [column, row] = stack.back();
    stack.pop_back();
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        std::pair<int, int> next = {column + dc, row + dr};
        if (onRim(next) && !seen(next)) {
          reached.push_back(next);
          stack.push_back(next);
        }
      }
    }
  }
  EXPECT_EQ(reached.size(), rim.size());
}

// ShowScreenImage in a colour and the monochrome mode: the screen becomes
// the image's first 25 rows; cursor, colour, palette and cursor shape stay.
TEST(ShowScreenImage, ReplacesTheCellsAndNothingElse) {
  for (uint8_t mode : {3, 7}) {
    for (const HeaderCase& h : Headers) {
      SCOPED_TRACE(std::string(h.Name) + " in mode " + std::to_string(mode));
      ResetMachine();
      PcVideoMode = mode;
      StartConsole();
      MoveCursor(7, 9);
      SetForeground(12);
      PcDac[5][0] = 33;
      PcCrtcRegisters[PcCrtcCursorStart] |= PcCursorDisableBit;
      uint8_t dac[256][3];
      uint8_t crtc[sizeof PcCrtcRegisters];
      uint8_t map[16];
      std::memcpy(dac, PcDac, sizeof dac);
      std::memcpy(crtc, PcCrtcRegisters, sizeof crtc);
      std::memcpy(map, PcAttributeMap, sizeof map);
      uint8_t attribute = CurrentAttribute();

      ShowScreenImage(h.Image + ScreenImageHeaderSize);

      EXPECT_EQ(0, std::memcmp(PcScreenMemory, h.Image + ScreenImageHeaderSize, 4000));
      EXPECT_EQ(CursorColumn(), 7);
      EXPECT_EQ(CursorRow(), 9);
      EXPECT_EQ(PcCursorColumn, 6);
      EXPECT_EQ(PcCursorRow, 8);
      EXPECT_EQ(CurrentAttribute(), attribute);
      EXPECT_EQ(PcVideoMode, mode);
      EXPECT_EQ(0, std::memcmp(dac, PcDac, sizeof dac));
      EXPECT_EQ(0, std::memcmp(crtc, PcCrtcRegisters, sizeof crtc));
      EXPECT_EQ(0, std::memcmp(map, PcAttributeMap, sizeof map));
    }
  }
}

}  // namespace
