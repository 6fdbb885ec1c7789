// The presenter's frames as a whole: the first frame, auto-wrap off while
// running so that no cell scrolls a terminal that wraps at once, which
// frames are bracketed, the small-terminal notice and resizes, the stop's
// cursor, and frames through the real stream while it is busy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/presenter_fixture.h"
#include "tests/support/test_helpers.h"

namespace {

// The first frame clears once and draws every cell with explicit colours;
// a blank's foreground is never set for it. Nothing changed, nothing sent.
TEST(PresenterFrame, FirstFrameClearsAndDrawsEverything) {
  TerminalFacts facts = Facts();
  ASSERT_EQ(Settle(facts, {"\x1b[?64c"}), MeansHeldBack);
  WriteText(1, 1, "Hi", 0x0F);
  SetCell(3, 1, 0xF9, 0x08);
  SetCell(80, 25, 'E', 0x07);
  PlaceTheCursor(4, 1);
  std::string first = Frame(facts);
  EXPECT_EQ(Count(first, "\x1b[2J"), 1u);
  EXPECT_EQ(first.substr(0, SyncOn.size()), SyncOn);
  TerminalModel model = ModelOf(facts);
  model.Apply(first);
  EXPECT_EQ(model.Errors, "");
  EXPECT_FALSE(model.DefaultColourUsed);
  EXPECT_EQ(model.Text(1, 1, 2), "Hi");
  EXPECT_EQ(model.At(3, 1).Glyph, 0x2219u);
  EXPECT_EQ(model.At(3, 1).Foreground, 8);
  EXPECT_EQ(model.At(79, 25).Background, 0);
  EXPECT_EQ(model.At(80, 25).Glyph, uint32_t('E'));
  EXPECT_EQ(model.CursorColumn(), 4);
  EXPECT_EQ(model.CursorRow(), 1);
  EXPECT_TRUE(model.CursorVisible);
  EXPECT_EQ(Frame(facts), "");
}

// A cursor hidden for the frame goes before the drawing, here before the
// first clear, as at the start of a run.
TEST(PresenterFrame, AHiddenCursorGoesBeforeTheDrawing) {
  TerminalFacts facts = Facts();
  Settle(facts, {"\x1b[?64c"});
  HideTheCursor();
  std::string frame = Frame(facts);
  EXPECT_EQ(frame.substr(0, SyncOn.size() + 19), SyncOn + "\x1b[?25l\x1b[0m\x1b[40m\x1b[2J");
  EXPECT_EQ(Count(frame, "\x1b[?25l"), 1u);
}

// The clear is in black, which the erase keeps: a blank screen costs the
// clear alone, and a screen with one cell the clear and that cell, in
// every means that draws with SGR indices.
TEST(PresenterFrame, TheFirstFrameSendsOnlyWhatDiffersFromABlackScreen) {
  const std::string Clear = "\x1b[?25l\x1b[0m\x1b[40m\x1b[2J\x1b[?7l";
  TerminalFacts facts = Facts();
  Settle(facts, {"\x1b[?64c"});
  HideTheCursor();
  EXPECT_EQ(Frame(facts), SyncOn + Clear + SyncOff);

  Settle(facts, {"\x1b[?64c"});
  HideTheCursor();
  SetCell(3, 2, 'Z', 0x1F);
  EXPECT_EQ(Frame(facts), SyncOn + Clear + "\x1b[2;3H\x1b[97;44mZ" + SyncOff);
}

// Auto-wrap is off from the first frame to the stop, so that the last cell
// of the bottom row never scrolls a terminal that wraps as soon as it is
// written (CTerm); the stop turns it back on. Every means, 24 and 25 rows.
TEST(PresenterFrame, TheLastCellNeverScrolls) {
  struct Case {
    std::vector<std::string> Replies;
    bool TrueColour;
    int Rows;
  } cases[] = {
      {{CtermDeviceAttributes}, false, 25}, {{CtermDeviceAttributes}, false, 24},
      {{"\x1b[?64c"}, true, 25},            {{"\x1b[?64c"}, false, 24},
  };
  for (const Case& c : cases) {
    TerminalFacts facts = Facts(80, c.Rows);
    facts.TrueColour = c.TrueColour;
    Settle(facts, c.Replies);
    for (int cell = 0; cell < 2000; ++cell) SetCell(1 + cell % 80, 1 + cell / 80, 'A' + cell % 26, 0x07);
    PlaceTheCursor(1, 1);
    TerminalModel model = ModelOf(facts);
    model.WrapsAtOnce = true;
    model.Apply(Frame(facts));
    EXPECT_FALSE(model.AutoWrap);
    SetCell(80, c.Rows, '!', 0x0F);
    model.Apply(Frame(facts));
    model.Apply(Stop(facts));
    EXPECT_EQ(model.Errors, "");
    EXPECT_EQ(model.Scrolls, 0);
    EXPECT_EQ(model.Text(1, 1, 3), "ABC");
    EXPECT_EQ(model.At(80, c.Rows).Glyph, uint32_t('!'));
    EXPECT_TRUE(model.AutoWrap);
  }
}

// The largest frame there is, every cell of 80x25 in 24-bit colour with
// colours that change from cell to cell, fits the append buffer whole.
TEST(PresenterFrame, TheLargestFrameFitsWhole) {
  TerminalFacts facts = Facts();
  facts.TrueColour = true;
  Settle(facts, {"\x1b[?64c"});
  for (int colour = 0; colour < 16; ++colour) {
    TextColour(colour)[0] = TextColour(colour)[1] = TextColour(colour)[2] = static_cast<uint8_t>(63 - colour);
  }
  for (int cell = 0; cell < 2000; ++cell) {
    SetCell(1 + cell % 80, 1 + cell / 80, 0xDB, static_cast<uint8_t>(((cell % 8) << 4) | ((cell + 3) % 16)));
  }
  std::string frame = Frame(facts);
  EXPECT_LT(frame.size(), PresenterFrameCapacity);
  EXPECT_EQ(frame.substr(frame.size() - SyncOff.size()), SyncOff);
  TerminalModel model = ModelOf(facts);
  model.Apply(frame);
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.At(80, 25).Glyph, 0x2588u);
}

// Only a frame that could tear is bracketed: more than one run of cells,
// a palette change or a clear. One run, or the cursor alone, is not.
TEST(PresenterFrame, OnlyFramesThatCouldTearAreBracketed) {
  TerminalFacts facts = Facts();
  Settle(facts, FourteenReplies());
  PlaceTheCursor(1, 3);
  Frame(facts);
  struct Step {
    const char* What;
    void (*Change)();
    bool Bracketed;
  } steps[] = {
      {"a run on one row", [] { WriteText(5, 2, "RUN", 0x0F); }, false},
      {"the cursor alone", [] { PlaceTheCursor(9, 9); }, false},
      {"two runs", [] { WriteText(1, 1, "A", 0x0F); WriteText(3, 1, "B", 0x0F); }, true},
      {"two rows", [] { WriteText(80, 4, "C", 0x0F); WriteText(1, 5, "D", 0x0F); }, true},
      {"a colour", [] { TextColour(7)[0] = 40; }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    step.Change();
    std::string frame = Frame(facts);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.substr(0, SyncOn.size()) == SyncOn, step.Bracketed);
    EXPECT_EQ(Count(frame, "\x1b[?2026"), step.Bracketed ? 2u : 0u);
  }
}

// Too small: one plain notice, with wrap on so that it can be read whole on
// a narrow terminal, nothing else until the size changes; then everything
// is drawn again, wrap off.
TEST(PresenterFrame, SmallTerminalGetsANoticeUntilResized) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  WriteText(1, 1, "FORM", 0x0F);
  Frame(facts);
  const std::string notice = "zorvapp needs a terminal of at least 80x24; this one is 60x20.";
  TerminalFacts small = Facts(60, 20);
  TerminalModel model = ModelOf(small);
  model.AutoWrap = false;
  model.Apply(Frame(small, true));
  EXPECT_EQ(model.Errors, "");
  EXPECT_TRUE(model.AutoWrap);
  EXPECT_EQ(model.Text(1, 1, 60) + model.Text(2, 1, 2), notice);
  EXPECT_EQ(Frame(small), "");
  TerminalFacts narrow = Facts(79, 40);
  TerminalModel other = ModelOf(narrow);
  other.Apply(Frame(narrow, true));
  EXPECT_EQ(other.Text(1, 1, 55), "zorvapp needs a terminal of at least 80x24; this one is");
  EXPECT_EQ(other.Text(1, 56, 62), " 79x40.");
  TerminalFacts enough = Facts(80, 24);
  TerminalModel again = ModelOf(enough);
  again.Apply(Frame(enough, true));
  EXPECT_EQ(again.Errors, "");
  EXPECT_EQ(again.Text(1, 1, 4), "FORM");
  EXPECT_FALSE(again.AutoWrap);
}

// A resize draws everything again, even when nothing changed.
TEST(PresenterFrame, ResizeRedrawsEverything) {
  TerminalFacts facts = Facts(100, 30);
  Settle(facts, {});
  WriteText(10, 10, "KEEP", 0x07);
  Frame(facts);
  std::string bytes = Frame(facts, true);
  TerminalModel model = ModelOf(facts);
  model.Apply(bytes);
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(Count(bytes, "\x1b[2J"), 1u);
  EXPECT_EQ(model.Text(10, 10, 13), "KEEP");
  EXPECT_EQ(model.At(80, 25).Background, 0);
}

// Stopping: the last frame, attributes reset, the cursor shown where the
// emulated one is (on the last shown row when clipped), wrap back on.
TEST(PresenterFrame, StopLeavesTheCursorAtTheEmulatedPlace) {
  struct Case {
    int Rows, CursorRow;
    std::string Place;
  } cases[] = {{25, 10, "\x1b[10;5H"}, {25, 25, "\x1b[25;5H"}, {24, 25, "\x1b[24;5H"}};
  for (const Case& c : cases) {
    TerminalFacts facts = Facts(80, c.Rows);
    Settle(facts, {});
    PlaceTheCursor(5, c.CursorRow);
    Frame(facts);
    EXPECT_EQ(Stop(facts), "\x1b[0m" + c.Place + "\x1b[?25h\x1b[?7h");
  }
}

// The run-time error report goes out past the presenter with wrap on, so
// that it can be read whole; the cursor then stays below it, so the shell's
// prompt does not cover it.
TEST(PresenterFrame, StopAfterAReportLeavesTheCursorWhereTheReportEnded) {
  TerminalFacts facts = Facts();
  Settle(facts, {});
  PlaceTheCursor(66, 2);
  Frame(facts);
  EXPECT_EQ(AsString(PresenterYieldBytes(facts, false)), "\x1b[?7h");
  EXPECT_EQ(Stop(facts), "\x1b[0m\x1b[?25h");
}

// Where the last frame sets every colour exactly (24-bit, 256 colours), it
// goes before the report, and the stop draws nothing over the report.
TEST(PresenterFrame, TheLastFrameGoesBeforeTheReportAndNothingAfterIt) {
  for (bool trueColour : {true, false}) {
    SCOPED_TRACE(trueColour);
    TerminalFacts facts = Facts();
    facts.TrueColour = trueColour;
    facts.Term256 = true;
    Settle(facts, {"\x1b[?64c"});
    HideTheCursor();
    WriteText(1, 1, "FILE", 0x0F);
    TerminalModel model = ModelOf(facts);
    model.Apply(Frame(facts));
    for (int step = 0; step < 63; ++step) DarkenOneStep();
    model.Apply(Frame(facts));
    PresenterPutBackPaletteAndCursor();
    PlaceTheCursor(1, 4);
    std::string last = AsString(PresenterYieldBytes(facts, false));
    EXPECT_NE(last.find("FILE"), std::string::npos);
    model.Apply(last);
    model.Apply("Runtime error 021 at 0002:0030.\r\n");
    model.Apply(Stop(facts));
    EXPECT_EQ(model.Errors, "");
    EXPECT_EQ(model.Text(4, 1, 31), "Runtime error 021 at 0002:0030.");
    EXPECT_EQ(model.Text(1, 1, 4), "FILE");
  }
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
  PresenterShowFrame();
  EXPECT_TRUE(TerminalOutputPending());
  WriteText(1, 1, "STALE", 0x0F);
  PresenterShowFrame();
  WriteText(1, 1, "FRESH", 0x0F);
  PresenterShowFrame();

  std::string got;
  auto takeEverything = [&] {
    do {
      got += ReadWaiting(output[0]);
      TerminalFlush();
    } while (TerminalOutputPending());
    got += ReadWaiting(output[0]);
  };
  takeEverything();
  size_t firstFrame = got.size();
  PresenterShowFrame();
  takeEverything();
  EXPECT_EQ(Count(got, "STALE"), 0u);
  EXPECT_EQ(got.substr(firstFrame), "\x1b[1H\x1b[97mFRESH");
  TerminalModel model = ModelOf(Facts());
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
