// The presenter's frames on the emulated PC: the bytes of a key echo, the
// first frame, clipping, the small-terminal notice, glyphs, the palette
// query and its replies, each means of showing the fades, the restore
// bytes and coalesced frames. Bytes are checked against the rules directly
// or through a small model of a terminal that applies them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/host/presenter_frame.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"

namespace {

const std::string SyncOn = "\x1b[?2026h";
const std::string SyncOff = "\x1b[?2026l";

TerminalFacts Facts(int columns = 80, int rows = 25) {
  TerminalFacts facts{};
  facts.InputIsTerminal = true;
  facts.OutputIsTerminal = true;
  facts.Utf8 = true;
  facts.Columns = columns;
  facts.Rows = rows;
  return facts;
}

// Colours as the model keeps them: SGR index 0..15, 24-bit as 0x1RRGGBB.
const int DefaultColour = -1;

struct ModelCell {
  uint32_t Glyph = ' ';  // code point, or the byte when not UTF-8
  int Foreground = DefaultColour;
  int Background = DefaultColour;
};

// A terminal that applies the sequences the presenter may send and fails
// on anything else.
struct TerminalModel {
  int Columns, Rows;
  bool Utf8;
  std::vector<ModelCell> Cells;
  int X = 0, Y = 0;
  bool WrapPending = false;
  int Foreground = DefaultColour, Background = DefaultColour;
  bool CursorVisible = true;
  bool DefaultColourUsed = false;
  std::map<int, std::string> Palette;  // OSC 4 index -> its colour text; "reset" after OSC 104
  std::map<int, std::string> LinuxPalette;
  bool LinuxReset = false;
  int Frames = 0;
  std::string Errors;

  explicit TerminalModel(const TerminalFacts& facts)
      : Columns(facts.Columns), Rows(facts.Rows), Utf8(facts.Utf8), Cells(Columns * Rows) {}

  ModelCell& At(int column, int row) { return Cells[(row - 1) * Columns + column - 1]; }

  std::string Text(int row, int from, int to) {
    std::string text;
    for (int column = from; column <= to; ++column) text += static_cast<char>(At(column, row).Glyph);
    return text;
  }

  void Put(uint32_t glyph) {
    if (WrapPending) {
      X = 0;
      ++Y;
      WrapPending = false;
    }
    if (Y >= Rows) {
      Errors += "scrolled; ";
      Y = Rows - 1;
    }
    Cells[Y * Columns + X] = ModelCell{glyph, Foreground, Background};
    if (X == Columns - 1) {
      WrapPending = true;
    } else {
      ++X;
    }
  }

  void Sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
      if (v == 0) {
        Foreground = Background = DefaultColour;
      } else if (v == 22) {
      } else if (v >= 30 && v <= 37) {
        Foreground = v - 30;
      } else if (v >= 90 && v <= 97) {
        Foreground = v - 90 + 8;
      } else if (v >= 40 && v <= 47) {
        Background = v - 40;
      } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        int colour = 0x1000000 | (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
        (v == 38 ? Foreground : Background) = colour;
        i += 4;
      } else if (v == 39 || v == 49) {
        DefaultColourUsed = true;
      } else {
        Errors += "SGR " + std::to_string(v) + "; ";
      }
    }
  }

  void Csi(const std::string& body, char final) {
    bool isPrivate = !body.empty() && body[0] == '?';
    std::vector<int> p;
    std::string digits = isPrivate ? body.substr(1) : body;
    size_t start = 0;
    while (start <= digits.size()) {
      size_t end = digits.find(';', start);
      if (end == std::string::npos) end = digits.size();
      std::string one = digits.substr(start, end - start);
      p.push_back(one.empty() ? 0 : std::stoi(one));
      start = end + 1;
    }
    int first = p.empty() ? 0 : p[0];
    if (isPrivate && (final == 'h' || final == 'l')) {
      if (first == 25) CursorVisible = final == 'h';
      else if (first != 2026) Errors += "mode " + body + "; ";
      return;
    }
    switch (final) {
      case 'H':
        Y = (first ? first : 1) - 1;
        X = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
        WrapPending = false;
        break;
      case 'C': X += first ? first : 1; WrapPending = false; break;
      case 'D': X -= first ? first : 1; WrapPending = false; break;
      case 'J':
        if (first != 2) Errors += "ED; ";
        for (ModelCell& cell : Cells) cell = ModelCell{' ', DefaultColour, Background};
        break;
      case 'm': Sgr(p); break;
      default: Errors += std::string("CSI ") + final + "; ";
    }
    if (X < 0 || X >= Columns || Y < 0 || Y >= Rows) Errors += "moved off the screen; ";
  }

  void Osc(const std::string& body) {
    size_t semicolon = body.find(';');
    std::string command = body.substr(0, semicolon);
    std::string rest = semicolon == std::string::npos ? "" : body.substr(semicolon + 1);
    if (command == "4") {
      size_t second = rest.find(';');
      Palette[std::stoi(rest.substr(0, second))] = rest.substr(second + 1);
    } else if (command == "104") {
      Palette[std::stoi(rest)] = "reset";
    } else {
      Errors += "OSC " + body + "; ";
    }
  }

  // One frame (or the stop bytes) as written.
  void Apply(const std::string& bytes) {
    ++Frames;
    size_t i = 0;
    while (i < bytes.size()) {
      uint8_t c = static_cast<uint8_t>(bytes[i]);
      if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end == bytes.size()) {
          Errors += "unended CSI; ";
          return;
        }
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (c == 0x1B && i + 2 < bytes.size() && bytes[i + 1] == ']' && bytes[i + 2] == 'P') {
        int index = std::stoi(bytes.substr(i + 3, 1), nullptr, 16);
        LinuxPalette[index] = bytes.substr(i + 4, 6);
        i += 10;
      } else if (c == 0x1B && i + 2 < bytes.size() && bytes[i + 1] == ']' && bytes[i + 2] == 'R') {
        LinuxReset = true;
        i += 3;
      } else if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == ']') {
        size_t end = bytes.find("\x1b\\", i);
        if (bytes.find('\x07', i) < end) Errors += "BEL-ended OSC; ";
        if (end == std::string::npos) {
          Errors += "unended OSC; ";
          return;
        }
        Osc(bytes.substr(i + 2, end - i - 2));
        i = end + 2;
      } else if (c < 0x20 || c == 0x7F) {
        Errors += "control " + std::to_string(c) + "; ";
        ++i;
      } else if (Utf8 && c >= 0x80) {
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        uint32_t point = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) point = (point << 6) | (bytes[i + k] & 0x3F);
        Put(point);
        i += 1 + extra;
      } else {
        Put(c);
        ++i;
      }
    }
  }
};

void SetCell(int column, int row, uint8_t code, uint8_t attribute) {
  int index = ((row - 1) * 80 + column - 1) * 2;
  PcScreenMemory[index] = code;
  PcScreenMemory[index + 1] = attribute;
}

void WriteText(int column, int row, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    SetCell(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attribute);
  }
}

void HideTheCursor() { PcCrtcRegisters[PcCrtcCursorStart] |= PcCursorDisableBit; }

void PlaceTheCursor(int column, int row) {
  PcCursorColumn = static_cast<uint8_t>(column - 1);
  PcCursorRow = static_cast<uint8_t>(row - 1);
}

uint8_t* TextColour(int colour) { return PcDac[PcAttributeMap[colour]]; }


// One fade-out step on the 16 text colours: each component above 0 down one.
void DarkenOneStep() {
  for (int colour = 0; colour < 16; ++colour) {
    for (int c = 0; c < 3; ++c) {
      if (TextColour(colour)[c] > 0) --TextColour(colour)[c];
    }
  }
}

void Reply(const std::string& bytes) {
  TakeTerminalReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

PresenterMeans Settle(const TerminalFacts& facts, const std::vector<std::string>& replies) {
  PcReset();
  BeginPresenting(facts);
  for (const std::string& reply : replies) Reply(reply);
  return SettleMeans(facts);
}

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// The first frame clears once, resets the attributes and draws every cell
// with explicit colours; a blank's foreground is never set for it.
TEST(PresenterFrame, FirstFrameClearsAndDrawsEverything) {
  TerminalFacts facts = Facts();
  ASSERT_EQ(Settle(facts, {"\x1b[?62c"}), MeansHeldBack);
  WriteText(1, 1, "Hi", 0x0F);
  SetCell(3, 1, 0xF9, 0x08);
  PlaceTheCursor(4, 1);
  std::string expected = SyncOn + "\x1b[0m\x1b[2J\x1b[1H\x1b[97;40mHi\x1b[90m\xe2\x88\x99" + Blanks(77);
  for (int row = 2; row <= 25; ++row) expected += "\x1b[" + std::to_string(row) + "H" + Blanks(80);
  expected += "\x1b[1;4H\x1b[?25h" + SyncOff;
  EXPECT_EQ(FrameBytes(facts, false), expected);
  EXPECT_EQ(FrameBytes(facts, false), "");
}

// A cursor hidden for the frame goes before the drawing, here before the
// first clear, as at the start of a run.
TEST(PresenterFrame, AHiddenCursorGoesBeforeTheDrawing) {
  TerminalFacts facts = Facts();
  Settle(facts, {"\x1b[?62c"});
  HideTheCursor();
  std::string frame = FrameBytes(facts, false);
  EXPECT_EQ(frame.substr(0, SyncOn.size() + 14), SyncOn + "\x1b[?25l\x1b[0m\x1b[2J");
  EXPECT_EQ(frame.find("\x1b[?25l", SyncOn.size() + 1), std::string::npos);
}

// PC colours are in CGA order, SGR indices in ANSI order.
TEST(PresenterFrame, ColoursMapFromCgaToAnsiOrder) {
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
  TerminalModel model(facts);
  model.Apply(FrameBytes(facts, false));
  EXPECT_EQ(model.Errors, "");
  EXPECT_FALSE(model.DefaultColourUsed);
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(cases[i].Attribute);
    EXPECT_EQ(model.At(1 + i, 1).Glyph, uint32_t('x'));
    EXPECT_EQ(model.At(1 + i, 1).Foreground, cases[i].Foreground);
    EXPECT_EQ(model.At(1 + i, 1).Background, cases[i].Background);
  }
}

// Typing over a field's dots, then Backspace: each echo is the glyph, an SGR
// only when it changes, a cursor move only when needed.
TEST(PresenterFrame, KeyEchoesCostAFewBytes) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  SetCell(12, 5, '[', 0x03);
  for (int column = 13; column <= 33; ++column) SetCell(column, 5, 0xF9, 0x08);
  SetCell(34, 5, ']', 0x03);
  PlaceTheCursor(13, 5);
  FrameBytes(facts, false);
  struct Step {
    int Column;
    uint8_t Code, Attribute;
    int CursorColumn;
    std::string Expected;
  } steps[] = {
      {13, 'a', 0x0F, 14, SyncOn + "\x1b[97ma" + SyncOff},
      {14, 'b', 0x0F, 15, SyncOn + "b" + SyncOff},
      {14, 0xF9, 0x08, 14, SyncOn + "\x1b[D\x1b[90m\xe2\x88\x99\x1b[D" + SyncOff},
      {14, 'c', 0x0F, 15, SyncOn + "\x1b[97mc" + SyncOff},
  };
  for (const Step& step : steps) {
    SetCell(step.Column, 5, step.Code, step.Attribute);
    PlaceTheCursor(step.CursorColumn, 5);
    EXPECT_EQ(FrameBytes(facts, false), step.Expected);
  }
}

// A glyph in the last column leaves an 80-column terminal waiting to wrap,
// where a relative move would miss: the cursor is placed absolutely.
TEST(PresenterFrame, AfterTheLastColumnTheCursorIsPlacedAbsolutely) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  PlaceTheCursor(1, 1);
  FrameBytes(facts, false);
  SetCell(80, 1, 'Z', 0x0F);
  PlaceTheCursor(80, 1);
  EXPECT_EQ(FrameBytes(facts, false), SyncOn + "\x1b[79C\x1b[97mZ\x1b[1;80H" + SyncOff);
}

// Row 25 is clipped on a 24-row terminal, with the cursor hidden there; a
// 25-row terminal shows it.
TEST(PresenterFrame, ClipsRow25On24Rows) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    TerminalFacts facts = Facts(80, rows);
    Settle(facts, {});
    WriteText(1, 24, "LAST", 0x0F);
    WriteText(1, 25, "CLIP", 0x0F);
    PlaceTheCursor(5, 25);
    std::string bytes = FrameBytes(facts, false);
    TerminalModel model(facts);
    model.Apply(bytes);
    EXPECT_EQ(model.Errors, "");
    EXPECT_EQ(model.Text(24, 1, 4), "LAST");
    EXPECT_EQ(bytes.find("CLIP") != std::string::npos, rows == 25);
    EXPECT_EQ(bytes.find("\x1b[25") != std::string::npos, rows == 25);
    EXPECT_EQ(model.CursorVisible, rows == 25);
  }
}

// Too small: one plain notice, nothing else until the size changes; then
// everything is drawn again.
TEST(PresenterFrame, SmallTerminalGetsANoticeUntilResized) {
  TerminalFacts small = Facts(70, 20);
  Settle(small, {});
  WriteText(1, 1, "FORM", 0x0F);
  EXPECT_EQ(FrameBytes(small, false),
            SyncOn + "\x1b[0m\x1b[2J\x1b[Hzorvapp needs a terminal of at least 80x24; this one is 70x20." +
                SyncOff);
  EXPECT_EQ(FrameBytes(small, false), "");
  TerminalFacts narrow = Facts(79, 40);
  EXPECT_EQ(FrameBytes(narrow, true),
            SyncOn + "\x1b[0m\x1b[2J\x1b[Hzorvapp needs a terminal of at least 80x24; this one is 79x40." +
                SyncOff);
  TerminalFacts enough = Facts(80, 24);
  std::string bytes = FrameBytes(enough, true);
  EXPECT_EQ(bytes.substr(0, 16), SyncOn + "\x1b[0m\x1b[2J");
  TerminalModel model(enough);
  model.Apply(bytes);
  EXPECT_EQ(model.Text(1, 1, 4), "FORM");
}

// A resize draws everything again, even when nothing changed.
TEST(PresenterFrame, ResizeRedrawsEverything) {
  TerminalFacts facts = Facts(100, 30);
  Settle(facts, {});
  WriteText(10, 10, "KEEP", 0x07);
  FrameBytes(facts, false);
  std::string bytes = FrameBytes(facts, true);
  TerminalModel model(facts);
  model.Apply(bytes);
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(bytes.substr(0, 16), SyncOn + "\x1b[0m\x1b[2J");
  EXPECT_EQ(model.Text(10, 10, 13), "KEEP");
  EXPECT_EQ(model.At(80, 25).Background, 0);
}

// Glyphs: UTF-8 where the locale says so, else the code page 437 byte
// itself; codes that raw would be controls go as blanks, and a blank needs
// nothing drawn over a blank.
TEST(PresenterFrame, GlyphsAsUtf8OrRawBytes) {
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
    FrameBytes(facts, false);
    SetCell(1, 1, c.Code, 0x0F);
    EXPECT_EQ(FrameBytes(facts, false), c.Sent.empty() ? "" : SyncOn + "\x1b[1H\x1b[97m" + c.Sent + SyncOff);
  }
}

// DECTCEM follows the Cursor Start register's bit 5, sent only on change.
TEST(PresenterFrame, CursorVisibilityFollowsBit5) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  PlaceTheCursor(1, 1);
  FrameBytes(facts, false);
  HideTheCursor();
  EXPECT_EQ(FrameBytes(facts, false), SyncOn + "\x1b[?25l" + SyncOff);
  EXPECT_EQ(FrameBytes(facts, false), "");
  PcCrtcRegisters[PcCrtcCursorStart] &= static_cast<uint8_t>(~PcCursorDisableBit);
  PlaceTheCursor(7, 3);
  EXPECT_EQ(FrameBytes(facts, false), SyncOn + "\x1b[3;7H\x1b[?25h" + SyncOff);
}

// Frames skipped while the stream was busy cost nothing: the next one goes
// from what was sent to the newest state.
TEST(PresenterFrame, ASkippedFrameLeavesOnlyTheNewestState) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  HideTheCursor();
  WriteText(1, 1, "AB", 0x0F);
  FrameBytes(facts, false);
  SetCell(1, 1, 'X', 0x0F);  // a state never sent
  SetCell(2, 1, 'Y', 0x0F);
  SetCell(1, 1, 'A', 0x0F);  // the newest
  EXPECT_EQ(FrameBytes(facts, false), SyncOn + "\x1b[1;2HY" + SyncOff);
}

// The query: one OSC 4 per colour, ESC \ ended, and DA1 behind them.
TEST(PresenterReplies, QueryAsksEachColourThenDeviceAttributes) {
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";
  expected += "\x1b[c";
  EXPECT_EQ(BeginPresenting(Facts()), expected);
  EXPECT_TRUE(RepliesAwaited());
  TerminalFacts linux = Facts();
  linux.LinuxConsole = true;
  EXPECT_EQ(BeginPresenting(linux), "");
  EXPECT_FALSE(RepliesAwaited());
}

// Replies come back on the input, so they are asked for only where the input
// and the output are the same kind: a terminal, or a door's byte stream.
TEST(PresenterReplies, QueryOnlyWhereRepliesCanBeRead) {
  struct Case {
    bool InputIsTerminal, OutputIsTerminal, Asked;
  } cases[] = {{true, true, true}, {false, false, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    TerminalFacts facts = Facts();
    facts.InputIsTerminal = c.InputIsTerminal;
    facts.OutputIsTerminal = c.OutputIsTerminal;
    EXPECT_EQ(!BeginPresenting(facts).empty(), c.Asked) << c.InputIsTerminal << c.OutputIsTerminal;
    EXPECT_EQ(RepliesAwaited(), c.Asked);
  }
}

TEST(PresenterReplies, DeviceAttributesEndTheWait) {
  struct Case {
    std::string Reply;
    bool Ends;
  } cases[] = {
      {"\x1b[?62;22c", true}, {"\x1b[?1;2c", true},    {"\x1b[=67;84;101;114;109;1;262c", true},
      {"\x1b[?c", true},      {"\x1b[c", false},       {"\x1b[>0;95;0c", false},
      {"\x1b[?1;2x", false},  {"\x1b]4;1;?\x1b\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reply);
    BeginPresenting(Facts());
    Reply(c.Reply);
    EXPECT_EQ(RepliesAwaited(), !c.Ends);
  }
}

// Each reply loads the DAC entry of its text colour, scaled to six bits
// from its 1 to 4 hex digits a component, ended by ESC \ or BEL.
TEST(PresenterReplies, ColourRepliesLoadTheDac) {
  struct Case {
    std::string Reply;
    int Colour;  // PC text colour
    uint8_t Rgb[3];
  } cases[] = {
      {"\x1b]4;1;rgb:ffff/8080/0000\x1b\\", 4, {63, 32, 0}},
      {"\x1b]4;4;rgb:0/8/f\x1b\\", 1, {0, 34, 63}},
      {"\x1b]4;6;rgb:00/80/ff\x07", 3, {0, 32, 63}},
      {"\x1b]4;9;rgb:fff/000/800\x1b\\", 12, {63, 0, 32}},
      {"\x1b]4;15;rgb:FFFF/FFFF/FFFF\x1b\\", 15, {63, 63, 63}},
      {"\x1b]4;0;rgb:0101/0202/0303\x1b\\", 0, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reply);
    TerminalFacts facts = Facts();
    EXPECT_EQ(Settle(facts, {c.Reply, "\x1b[?62c"}), MeansTerminalPalette);
    EXPECT_EQ(TextColour(c.Colour)[0], c.Rgb[0]);
    EXPECT_EQ(TextColour(c.Colour)[1], c.Rgb[1]);
    EXPECT_EQ(TextColour(c.Colour)[2], c.Rgb[2]);
  }
}

TEST(PresenterReplies, MalformedRepliesAreNotColours) {
  const char* replies[] = {
      "\x1b]4;16;rgb:ff/ff/ff\x1b\\", "\x1b]4;1;rgb:fffff/0/0\x1b\\", "\x1b]4;1;rgb:ff/ff\x1b\\",
      "\x1b]4;1;rgb:ff/ff/ff",        "\x1b]4;1;#ffffff\x1b\\",       "\x1b]4;;rgb:ff/ff/ff\x1b\\",
      "\x1b]4;1;rgb:ff/ff/fg\x1b\\",  "\x1b]10;rgb:ff/ff/ff\x1b\\",   "\x1b]4;1;rgb:/ff/ff\x1b\\",
  };
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    EXPECT_EQ(Settle(Facts(), {reply, "\x1b[?62c"}), MeansHeldBack);
    uint8_t red[3];
    PcStandardPaletteEntry(PcAttributeMap[4], red);
    EXPECT_EQ(std::memcmp(TextColour(4), red, 3), 0);
  }
}

std::vector<std::string> FourteenReplies() {
  std::vector<std::string> replies;
  for (int i = 0; i < 14; ++i) {
    std::string value = i == 0 ? "rgb:0000/0000/0000" : i == 1 ? "rgb:ffff/8080/0000" : "rgb:4040/4040/4040";
    replies.push_back("\x1b]4;" + std::to_string(i) + ";" + value + "\x1b\\");
  }
  replies.push_back("\x1b[?62;22c");
  return replies;
}

// With the terminal's palette: colours not read are set at the first
// frame, read ones only when their DAC entry moves, one OSC 4 a colour in
// the rgb:rr/gg/bb form; cells never use the default colours.
TEST(PresenterPalette, FramesSetTheColoursWhoseEntryChanged) {
  TerminalFacts facts = Facts();
  ASSERT_EQ(Settle(facts, FourteenReplies()), MeansTerminalPalette);
  HideTheCursor();
  WriteText(1, 1, "FORM", 0x0F);
  std::string first = FrameBytes(facts, false);
  EXPECT_EQ(Count(first, "\x1b]4;"), 2u);
  EXPECT_NE(first.find("\x1b]4;14;rgb:55/ff/ff\x1b\\"), std::string::npos);
  EXPECT_NE(first.find("\x1b]4;15;rgb:ff/ff/ff\x1b\\"), std::string::npos);
  TerminalModel model(facts);
  model.Apply(first);
  EXPECT_FALSE(model.DefaultColourUsed);
  EXPECT_EQ(model.Errors, "");

  TextColour(4)[0] = 62;
  TextColour(4)[1] = 31;
  EXPECT_EQ(FrameBytes(facts, false), SyncOn + "\x1b]4;1;rgb:fb/7d/00\x1b\\" + SyncOff);
}

// Without synchronized updates a frame still never shows new cells in old
// colours: a colour that darkens is set before the cells, one that
// brightens after them.
TEST(PresenterPalette, DarkeningGoesBeforeTheCellsBrighteningAfter) {
  TerminalFacts facts = Facts();
  Settle(facts, FourteenReplies());
  HideTheCursor();
  FrameBytes(facts, false);
  TextColour(4)[0] = 62;
  SetCell(1, 1, 'X', 0x0F);
  EXPECT_EQ(FrameBytes(facts, false), SyncOn + "\x1b]4;1;rgb:fb/82/00\x1b\\\x1b[1H\x1b[97mX" + SyncOff);
  TextColour(4)[0] = 63;
  SetCell(2, 1, 'Y', 0x0F);
  EXPECT_EQ(FrameBytes(facts, false), SyncOn + "Y\x1b]4;1;rgb:ff/82/00\x1b\\" + SyncOff);
}

// A fade step changes every lit colour and draws no cell.
TEST(PresenterPalette, AFadeStepIsOnlyOscs) {
  TerminalFacts facts = Facts();
  Settle(facts, FourteenReplies());
  WriteText(1, 1, "FORM", 0x0F);
  FrameBytes(facts, false);
  DarkenOneStep();
  std::string step = FrameBytes(facts, false);
  EXPECT_EQ(Count(step, "\x1b]4;"), 15u);  // black stays black
  EXPECT_EQ(Count(step, "\x1b\\"), 15u);
  EXPECT_EQ(step.find('\x07'), std::string::npos);
  std::string rest = step.substr(SyncOn.size(), step.size() - SyncOn.size() - SyncOff.size());
  size_t at = 0;
  while (at < rest.size()) {
    size_t end = rest.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(rest.compare(at, 4, "\x1b]4;"), 0) << at;
    at = end + 2;
  }
}

// The end: colours read go back exactly as read, changed ones not read are
// reset, untouched ones are left; then attributes and the cursor.
TEST(PresenterPalette, StopPutsTheTerminalsColoursBack) {
  TerminalFacts facts = Facts();
  Settle(facts, FourteenReplies());
  PlaceTheCursor(5, 10);
  FrameBytes(facts, false);
  TextColour(4)[0] = 10;
  FrameBytes(facts, false);
  Reply("\x1b]4;1;rgb:0000/0000/0000\x1b\\");  // late: ignored
  EXPECT_EQ(StopBytes(facts, false),
            "\x1b]4;1;rgb:ffff/8080/0000\x1b\\\x1b]104;14\x1b\\\x1b]104;15\x1b\\"
            "\x1b[0m\x1b[10;5H\x1b[?25h");
  EXPECT_EQ(StopBytes(facts, false), "");
}

TEST(PresenterPalette, EmergencyBytesPutEveryColourBack) {
  size_t length = 1;
  BeginPresenting(Facts());
  EXPECT_EQ(EmergencyRestoreBytes(&length), nullptr);
  EXPECT_EQ(length, 0u);
  Settle(Facts(), FourteenReplies());
  const char* bytes = EmergencyRestoreBytes(&length);
  std::string expected = "\x1b[?2026l";
  for (int i = 0; i < 14; ++i) {
    expected += "\x1b]4;" + std::to_string(i) + ";" +
                (i == 0 ? "rgb:0000/0000/0000" : i == 1 ? "rgb:ffff/8080/0000" : "rgb:4040/4040/4040") + "\x1b\\";
  }
  expected += "\x1b]104;14\x1b\\\x1b]104;15\x1b\\\x1b[0m\x1b[?25h";
  EXPECT_EQ(std::string(bytes, length), expected);
}

// The Linux console: no query, its own palette sequences from the standard
// VGA palette, and its reset at the end.
TEST(PresenterPalette, LinuxConsoleUsesItsOwnSequences) {
  TerminalFacts facts = Facts();
  facts.LinuxConsole = true;
  facts.Utf8 = false;
  EXPECT_EQ(Settle(facts, {}), MeansLinuxPalette);
  std::string first = FrameBytes(facts, false);
  const char* expected[] = {"\x1b]P0000000", "\x1b]P1aa0000", "\x1b]P200aa00", "\x1b]P3aa5500",
                            "\x1b]P40000aa", "\x1b]P5aa00aa", "\x1b]P600aaaa", "\x1b]P7aaaaaa",
                            "\x1b]P8555555", "\x1b]P9ff5555", "\x1b]Pa55ff55", "\x1b]Pbffff55",
                            "\x1b]Pc5555ff", "\x1b]Pdff55ff", "\x1b]Pe55ffff", "\x1b]Pfffffff"};
  for (const char* sequence : expected) EXPECT_EQ(Count(first, sequence), 1u) << sequence + 1;
  EXPECT_EQ(Count(first, "\x1b]"), 16u);
  DarkenOneStep();
  std::string step = FrameBytes(facts, false);
  EXPECT_EQ(Count(step, "\x1b]P"), 15u);
  EXPECT_NE(step.find("\x1b]Pffbfbfb"), std::string::npos);
  std::string stop = StopBytes(facts, false);
  EXPECT_EQ(stop, "\x1b]R\x1b[0m\x1b[1H\x1b[?25h");
}

// The Linux console shows 90-97 as bold, which 30-37 would keep: leaving a
// bright foreground for a normal one turns bold off.
TEST(PresenterFrame, NormalAfterBrightTurnsBoldOff) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  HideTheCursor();
  WriteText(1, 1, "ab", 0x0F);
  SetCell(3, 1, 'c', 0x03);
  std::string bytes = FrameBytes(facts, false);
  EXPECT_NE(bytes.find("\x1b[97;40mab\x1b[22;36mc"), std::string::npos);
}

// 24-bit colour: the DAC drawn directly; a step redraws only the cells whose
// shown colour changed, blanks not at all while the background stays.
TEST(PresenterTrueColour, AStepRedrawsTheCellsWhoseColourChanged) {
  TerminalFacts facts = Facts();
  facts.TrueColour = true;
  ASSERT_EQ(Settle(facts, {"\x1b[?62c"}), MeansTrueColour);
  HideTheCursor();
  WriteText(1, 1, "AB", 0x0F);
  WriteText(3, 1, "C", 0x07);
  WriteText(1, 2, "D", 0x0F);
  std::string first = FrameBytes(facts, false);
  EXPECT_NE(first.find("\x1b[38;2;255;255;255;48;2;0;0;0mAB\x1b[38;2;170;170;170mC"), std::string::npos);
  TerminalModel model(facts);
  model.Apply(first);
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.At(1, 2).Foreground, 0x1FFFFFF);

  TextColour(15)[0] = TextColour(15)[1] = TextColour(15)[2] = 62;
  EXPECT_EQ(FrameBytes(facts, false), SyncOn + "\x1b[1H\x1b[38;2;251;251;251mAB\x1b[2HD" + SyncOff);
  TextColour(0)[2] = 1;
  std::string background = FrameBytes(facts, false);
  model.Apply(background);
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.At(80, 25).Background, 0x1000004);
  EXPECT_EQ(model.At(3, 1).Foreground, 0x1AAAAAA);
}

// Without a palette to control: the old screen stays until the display is
// black, then nothing is shown until the fade-in ends, and the new screen
// then appears whole.
TEST(PresenterHeldBack, ANewScreenAppearsWhenTheFadeInEnds) {
  TerminalFacts facts = Facts();
  ASSERT_EQ(Settle(facts, {"\x1b[?62c"}), MeansHeldBack);
  HideTheCursor();
  WriteText(1, 1, "OLD", 0x0F);
  TerminalModel model(facts);
  model.Apply(FrameBytes(facts, false));
  uint8_t settled[16][3];
  for (int colour = 0; colour < 16; ++colour) std::memcpy(settled[colour], TextColour(colour), 3);

  DarkenOneStep();
  EXPECT_EQ(FrameBytes(facts, false), "");
  for (int step = 1; step < 64; ++step) DarkenOneStep();
  model.Apply(FrameBytes(facts, false));
  EXPECT_EQ(model.Text(1, 1, 3), "   ");
  EXPECT_EQ(model.At(1, 1).Background, 0);

  WriteText(1, 1, "NEW", 0x0F);
  WriteText(1, 2, "SCREEN", 0x03);
  EXPECT_EQ(FrameBytes(facts, false), "");
  for (int colour = 0; colour < 16; ++colour) {
    for (int c = 0; c < 3; ++c) TextColour(colour)[c] = settled[colour][c] / 2;
  }
  EXPECT_EQ(FrameBytes(facts, false), "");
  for (int colour = 0; colour < 16; ++colour) std::memcpy(TextColour(colour), settled[colour], 3);
  model.Apply(FrameBytes(facts, false));
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.Text(1, 1, 3), "NEW");
  EXPECT_EQ(model.Text(2, 1, 6), "SCREEN");
  EXPECT_EQ(model.At(1, 2).Foreground, 6);
}

// Stopping without a palette: the last frame, attributes reset, the cursor
// shown where the emulated one is (on the last shown row when clipped).
TEST(PresenterFrame, StopLeavesTheCursorAtTheEmulatedPlace) {
  struct Case {
    int Rows, CursorRow;
    std::string Place;
  } cases[] = {{25, 10, "\x1b[10;5H"}, {25, 25, "\x1b[25;5H"}, {24, 25, "\x1b[24;5H"}};
  for (const Case& c : cases) {
    TerminalFacts facts = Facts(80, c.Rows);
    Settle(facts, {});
    PlaceTheCursor(5, c.CursorRow);
    FrameBytes(facts, false);
    EXPECT_EQ(StopBytes(facts, false), "\x1b[0m" + c.Place + "\x1b[?25h");
  }
}

// After the run-time error report went out past the presenter, the cursor
// stays below the report, so the shell's prompt does not cover it.
TEST(PresenterFrame, StopAfterAReportLeavesTheCursorWhereTheReportEnded) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  PlaceTheCursor(66, 2);
  FrameBytes(facts, false);
  YieldCursor();
  EXPECT_EQ(StopBytes(facts, false), "\x1b[0m\x1b[?25h");
}

// Whatever the pipe holds now.
std::string TakeWaiting(int fd) {
  std::string got;
  char buffer[65536];
  struct pollfd in = {fd, POLLIN, 0};
  while (poll(&in, 1, 0) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Through the real stream, on a small pipe that nobody reads at first: while
// the stream holds a frame, later ones send nothing; once it has been taken
// the next frame sends the newest state, never one in between.
TEST(PresenterStream, FramesWaitForTheStreamThenSendTheNewest) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  fcntl(output[1], F_SETPIPE_SZ, 4096);
  const char* term = getenv("TERM");
  std::string foundTerm = term ? term : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("TERM", "xterm", 1);
  unsetenv("COLORTERM");
  PcReset();
  HideTheCursor();
  for (int cell = 0; cell < 2000; ++cell) SetCell(1 + cell % 80, 1 + cell / 80, 0xDB, 1 + cell % 15);
  EnterTerminalOn(input[0], output[1]);
  PresenterStart();
  PresenterSettle();
  PresentFrame();
  EXPECT_TRUE(TerminalOutputPending());
  WriteText(1, 1, "STALE", 0x0F);
  PresentFrame();
  WriteText(1, 1, "FRESH", 0x0F);
  PresentFrame();

  std::string got;
  auto takeEverything = [&] {
    do {
      got += TakeWaiting(output[0]);
      TerminalFlush();
    } while (TerminalOutputPending());
    got += TakeWaiting(output[0]);
  };
  takeEverything();
  size_t firstFrame = got.size();
  PresentFrame();
  takeEverything();
  EXPECT_EQ(Count(got, "STALE"), 0u);
  EXPECT_EQ(got.substr(firstFrame), SyncOn + "\x1b[1H\x1b[97mFRESH" + SyncOff);
  TerminalModel model(Facts());
  model.Apply(got.substr(got.find(SyncOn)));
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.Text(1, 1, 5), "FRESH");
  EXPECT_EQ(model.At(6, 1).Glyph, 0x2588u);
  LeaveTerminal();
  unsetenv("LC_ALL");
  if (term) setenv("TERM", foundTerm.c_str(), 1);
  else unsetenv("TERM");
  for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
}

}  // namespace
