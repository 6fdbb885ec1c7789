// The presenter's palette: the colours a frame sets on a terminal that
// reported its own, the order of darkening and brightening, a fade step,
// the check that a change took and the fall to the next means when it did
// not (Konsole), CTerm's palette from the PC's, the Linux console, the
// held-back screen, and the bytes that put the colours back. Exact bytes
// where they are the contract: the order on a fade's turn and the restore.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/presenter_fixture.h"

namespace {

// Colours not read are set at the first frame, read ones only when their
// DAC entry moves, one OSC 4 a colour in the rgb:rr/gg/bb form; cells
// never use the default colours.
TEST(PresenterPalette, FramesSetTheColoursWhoseEntryChanged) {
  TerminalFacts facts = Facts();
  ASSERT_EQ(Settle(facts, FourteenReplies()), MeansTerminalPalette);
  HideTheCursor();
  WriteText(1, 1, "FORM", 0x0F);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Errors, "");
  EXPECT_FALSE(model.DefaultColourUsed);
  EXPECT_EQ(model.Palette.size(), 2u);
  EXPECT_EQ(model.Palette[14], "rgb:55/ff/ff");
  EXPECT_EQ(model.Palette[15], "rgb:ff/ff/ff");
  EXPECT_EQ(model.Text(1, 1, 4), "FORM");
  EXPECT_EQ(model.At(1, 1).Foreground, 15);
}

// Without synchronized updates a frame still never shows new cells in old
// colours: a colour that darkens is set before the cells, one that
// brightens after them. The first change that the terminal can be seen to
// take is asked back once, after the cells.
TEST(PresenterPalette, DarkeningGoesBeforeTheCellsBrighteningAfter) {
  TerminalFacts facts = Facts();
  Settle(facts, FourteenReplies());
  HideTheCursor();
  Frame(facts);
  TextColour(4)[0] = 62;
  SetCell(1, 1, 'X', 0x0F);
  EXPECT_EQ(Frame(facts),
            SyncOn + "\x1b]4;1;rgb:fb/82/00\x1b\\\x1b[1H\x1b[97mX\x1b]4;1;?\x1b\\" + SyncOff);
  TextColour(4)[0] = 63;
  SetCell(2, 1, 'Y', 0x0F);
  EXPECT_EQ(Frame(facts), SyncOn + "Y\x1b]4;1;rgb:ff/82/00\x1b\\" + SyncOff);
}

// A fade step changes every lit colour and draws no cell.
TEST(PresenterPalette, AFadeStepIsOnlyOscs) {
  TerminalFacts facts = Facts();
  Settle(facts, FourteenReplies());
  WriteText(1, 1, "FORM", 0x0F);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  DarkenOneStep();
  std::string step = Frame(facts);
  std::string cells = step;
  model.Apply(step);
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.Palette[1], "rgb:fb/7d/00");
  EXPECT_EQ(model.Palette[15], "rgb:fb/fb/fb");
  EXPECT_EQ(model.Palette.count(0), 0u);  // black stays black
  EXPECT_EQ(Count(step, "rgb:"), 15u);
  EXPECT_EQ(step.find("FORM"), std::string::npos);
}

// Konsole answers the query but ignores palette changes: its answer to the
// check shows the old colour, and the run goes on in 24-bit colour (as
// COLORTERM says), or held back, with every cell drawn again and nothing
// more sent to the palette.
TEST(PresenterPalette, APaletteThatIgnoresChangesFallsToTheNextMeans) {
  struct Case {
    bool TrueColour;
    PresenterMeans Next;
  } cases[] = {{true, MeansTrueColour}, {false, MeansHeldBack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.TrueColour);
    TerminalFacts facts = Facts();
    facts.TrueColour = c.TrueColour;
    Settle(facts, FourteenReplies());
    HideTheCursor();
    WriteText(1, 1, "FORM", 0x0F);
    TerminalModel model = ModelOf(facts);
    model.IgnoresPalette = true;
    model.Apply(Frame(facts));
    DarkenOneStep();
    std::string step = Frame(facts);
    EXPECT_EQ(Count(step, ";?\x1b\\"), 1u);
    model.Apply(step);
    Reply("\x1b]4;1;rgb:ffff/8080/0000\x1b\\");
    DarkenOneStep();
    std::string next = Frame(facts);
    model.Apply(next);
    EXPECT_EQ(model.Errors, "");
    EXPECT_EQ(PresenterSettle(facts), c.Next);
    if (c.TrueColour) {
      EXPECT_EQ(model.At(1, 1).Foreground, 0x1000000 | 0xF7F7F7);
      EXPECT_EQ(model.At(80, 25).Background, 0x1000000);
    }
    DarkenOneStep();
    std::string later = Frame(facts);
    EXPECT_EQ(later.find("\x1b]4;"), std::string::npos);
    EXPECT_EQ(Stop(facts).find("\x1b]"), std::string::npos);
    size_t length = 0;
    const char* emergency = PresenterEmergencyRestore(&length);
    EXPECT_EQ(std::string(emergency, length), "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?7h");
  }
}

// A palette that takes the change keeps the means, also when the answer
// leaves out the colour's number, as tmux's does; one without the number
// that shows another colour drops it all the same.
TEST(PresenterPalette, APaletteThatTakesTheChangeKeepsIt) {
  const struct {
    const char* Answer;
    PresenterMeans Means;
  } cases[] = {
      {"\x1b]4;1;rgb:fbfb/7d7d/0000\x1b\\", MeansTerminalPalette},
      {"\x1b]4;rgb:fbfb/7d7d/0000\x1b\\", MeansTerminalPalette},
      {"\x1b]4;rgb:cdcd/0000/0000\x1b\\", MeansTrueColour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    TerminalFacts facts = Facts();
    facts.TrueColour = true;
    Settle(facts, FourteenReplies());
    HideTheCursor();
    Frame(facts);
    DarkenOneStep();
    Frame(facts);
    Reply(c.Answer);
    DarkenOneStep();
    Frame(facts);
    EXPECT_EQ(PaletteMeans(), c.Means);
  }
}

// CTerm answers no palette query: its colours are faded from the PC
// palette that it starts with, and reset with OSC 104 at the end.
TEST(PresenterPalette, CtermFadesFromThePcPaletteAndResetsIt) {
  TerminalFacts facts = Facts();
  ASSERT_EQ(Settle(facts, {CtermDeviceAttributes}), MeansCtermPalette);
  HideTheCursor();
  WriteText(1, 1, "BBS", 0x0F);
  TerminalModel model = ModelOf(facts);
  model.WrapsAtOnce = true;
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Palette.size(), 16u);
  EXPECT_EQ(model.Palette[1], "rgb:aa/00/00");
  EXPECT_EQ(model.Palette[3], "rgb:aa/55/00");
  EXPECT_EQ(model.Palette[14], "rgb:55/ff/ff");
  DarkenOneStep();
  std::string step = Frame(facts);
  EXPECT_EQ(step.find(";?"), std::string::npos);
  model.Apply(step);
  EXPECT_EQ(model.Palette[15], "rgb:fb/fb/fb");
  EXPECT_EQ(model.Palette[0], "rgb:00/00/00");
  std::string stop = Stop(facts);
  EXPECT_EQ(stop, "\x1b]104\x1b\\\x1b[0m\x1b[1H\x1b[?25h\x1b[?7h");
  model.Apply(stop);
  for (int index = 0; index < 16; ++index) EXPECT_EQ(model.Palette[index], "reset") << index;
  size_t length = 0;
  const char* emergency = PresenterEmergencyRestore(&length);
  EXPECT_EQ(std::string(emergency, length), "\x1b[?2026l\x1b]104\x1b\\\x1b[0m\x1b[?25h\x1b[?7h");
}

// The end: colours read go back exactly as read, changed ones not read are
// reset, untouched ones are left; then attributes, the cursor and wrap.
TEST(PresenterPalette, StopPutsTheTerminalsColoursBack) {
  TerminalFacts facts = Facts();
  Settle(facts, FourteenReplies());
  PlaceTheCursor(5, 10);
  Frame(facts);
  TextColour(4)[0] = 10;
  Frame(facts);
  Reply("\x1b]4;2;rgb:0000/0000/0000\x1b\\");  // late, and not the colour asked back
  EXPECT_EQ(Stop(facts),
            "\x1b]4;1;rgb:ffff/8080/0000\x1b\\\x1b]104;14\x1b\\\x1b]104;15\x1b\\"
            "\x1b[0m\x1b[10;5H\x1b[?25h\x1b[?7h");
  EXPECT_EQ(Stop(facts), "");
}

// A stop from outside (job control) gives the colours back as the stop does,
// the cursor shown and wrap on; once continued, the next frame sets the
// run's colours again and draws every cell anew.
TEST(PresenterPalette, AStopFromOutsideGivesTheColoursBackAndTakesThemAgain) {
  TerminalFacts facts = Facts();
  Settle(facts, FourteenReplies());
  PlaceTheCursor(5, 10);
  Frame(facts);
  TextColour(4)[0] = 10;
  Frame(facts);
  EXPECT_EQ(Suspend(),
            "\x1b]4;1;rgb:ffff/8080/0000\x1b\\\x1b]104;14\x1b\\\x1b]104;15\x1b\\"
            "\x1b[0m\x1b[?25h\x1b[?7h");
  std::string again = Frame(facts);
  EXPECT_EQ(Count(again, "\x1b]4;1;rgb:28/82/00\x1b\\"), 1u);
  EXPECT_EQ(Count(again, "\x1b[2J"), 1u);
  EXPECT_EQ(Count(again, "\x1b[?7l"), 1u);
  EXPECT_EQ(Frame(facts), "");
}

TEST(PresenterPalette, EmergencyBytesPutEveryColourBack) {
  size_t length = 1;
  PresenterStartBytes(Facts());
  EXPECT_EQ(PresenterEmergencyRestore(&length), nullptr);
  EXPECT_EQ(length, 0u);
  Settle(Facts(), FourteenReplies());
  const char* bytes = PresenterEmergencyRestore(&length);
  std::string expected = "\x1b[?2026l";
  for (int i = 0; i < 14; ++i) {
    expected += "\x1b]4;" + std::to_string(i) + ";" +
                (i == 0 ? "rgb:0000/0000/0000" : i == 1 ? "rgb:ffff/8080/0000" : "rgb:4040/4040/4040") + "\x1b\\";
  }
  expected += "\x1b]104;14\x1b\\\x1b]104;15\x1b\\\x1b[0m\x1b[?25h\x1b[?7h";
  EXPECT_EQ(std::string(bytes, length), expected);
}

// The Linux console: no query, its own palette sequences from the standard
// VGA palette, and its reset at the end.
TEST(PresenterPalette, LinuxConsoleUsesItsOwnSequences) {
  TerminalFacts facts = Facts();
  facts.LinuxConsole = true;
  facts.Utf8 = false;
  EXPECT_EQ(Settle(facts, {}), MeansLinuxPalette);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  const char* expected[] = {"000000", "aa0000", "00aa00", "aa5500", "0000aa", "aa00aa", "00aaaa", "aaaaaa",
                            "555555", "ff5555", "55ff55", "ffff55", "5555ff", "ff55ff", "55ffff", "ffffff"};
  for (int index = 0; index < 16; ++index) EXPECT_EQ(model.LinuxPalette[index], expected[index]) << index;
  DarkenOneStep();
  std::string step = Frame(facts);
  EXPECT_EQ(Count(step, "\x1b]P"), 15u);
  model.Apply(step);
  EXPECT_EQ(model.LinuxPalette[15], "fbfbfb");
  EXPECT_EQ(Stop(facts), "\x1b]R\x1b[0m\x1b[1H\x1b[?25h\x1b[?7h");
}

// Without a palette to control: the old screen stays until the display is
// black, then nothing is shown until the fade-in ends, and the new screen
// then appears whole.
TEST(PresenterPalette, HeldBackScreenAppearsWhenTheFadeInEnds) {
  TerminalFacts facts = Facts();
  ASSERT_EQ(Settle(facts, {"\x1b[?64c"}), MeansHeldBack);
  HideTheCursor();
  WriteText(1, 1, "OLD", 0x0F);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  uint8_t settled[16][3];
  for (int colour = 0; colour < 16; ++colour) std::memcpy(settled[colour], TextColour(colour), 3);

  DarkenOneStep();
  EXPECT_EQ(Frame(facts), "");
  for (int step = 1; step < 64; ++step) DarkenOneStep();
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Text(1, 1, 3), "   ");
  EXPECT_EQ(model.At(1, 1).Background, 0);

  WriteText(1, 1, "NEW", 0x0F);
  WriteText(1, 2, "SCREEN", 0x03);
  EXPECT_EQ(Frame(facts), "");
  for (int colour = 0; colour < 16; ++colour) {
    for (int c = 0; c < 3; ++c) TextColour(colour)[c] = settled[colour][c] / 2;
  }
  EXPECT_EQ(Frame(facts), "");
  for (int colour = 0; colour < 16; ++colour) std::memcpy(TextColour(colour), settled[colour], 3);
  model.Apply(Frame(facts));
  EXPECT_EQ(model.Errors, "");
  EXPECT_EQ(model.Text(1, 1, 3), "NEW");
  EXPECT_EQ(model.Text(2, 1, 6), "SCREEN");
  EXPECT_EQ(model.At(1, 2).Foreground, 6);
}

// A break in a fade: the DAC's colours back as settled show the held-back
// screen whole in the last frame, with the cursor.
TEST(PresenterPalette, PuttingThePaletteBackShowsTheScreen) {
  TerminalFacts facts = Facts();
  Settle(facts, {"\x1b[?64c"});
  HideTheCursor();
  PlaceTheCursor(3, 17);
  Frame(facts);
  for (int step = 0; step < 64; ++step) DarkenOneStep();
  Frame(facts);
  WriteText(1, 1, "FORM", 0x0F);
  PresenterPutBackPaletteAndCursor();
  TerminalModel model = ModelOf(facts);
  model.Apply(Stop(facts));
  EXPECT_EQ(model.Text(1, 1, 4), "FORM");
  EXPECT_TRUE(model.CursorVisible);
  EXPECT_EQ(model.CursorRow(), 17);
}

// In 24-bit colour a way out in a fade shows every cell in its own colours,
// a blank's foreground too: blanks drawn while the display was black would
// keep #000000, in which Konsole draws the shell's cursor.
TEST(PresenterPalette, TheLastFrameLeavesNoFadedColourIn24Bit) {
  TerminalFacts facts = Facts();
  facts.TrueColour = true;
  ASSERT_EQ(Settle(facts, {"\x1b[?64c"}), MeansTrueColour);
  for (int step = 0; step < 64; ++step) DarkenOneStep();
  for (int cell = 0; cell < 2000; ++cell) SetCell(1 + cell % 80, 1 + cell / 80, ' ', 0x17);
  WriteText(1, 1, "FORM", 0x0B);
  TerminalModel model = ModelOf(facts);
  model.Apply(Frame(facts));
  for (int step = 0; step < 30; ++step) {
    for (int colour = 0; colour < 16; ++colour) {
      for (int c = 0; c < 3; ++c) ++TextColour(colour)[c];
    }
  }
  model.Apply(Frame(facts));
  PresenterPutBackPaletteAndCursor();
  model.Apply(Stop(facts));
  EXPECT_EQ(model.Errors, "");
  const int LightCyan = 0x1000000 | 0x55FFFF, LightGrey = 0x1000000 | 0xAAAAAA, Blue = 0x1000000 | 0x0000AA;
  EXPECT_EQ(model.At(1, 1).Foreground, LightCyan);
  for (int cell = 4; cell < 2000; ++cell) {
    const ModelCell& shown = model.At(1 + cell % 80, 1 + cell / 80);
    ASSERT_EQ(shown.Foreground, LightGrey) << cell;
    ASSERT_EQ(shown.Background, Blue) << cell;
  }
}

// The first fade-out fades what the terminal showed before the run: its
// palette and its default colours step down with the DAC, and nothing is
// cleared or drawn until the display is black; every way out puts the
// default colours back as read. White (63) and the default foreground
// (rgb:ffff/ffff/ffff, 63) ten levels down are 53, 0xd7; the default
// background's 10 (0x28) is black then.
TEST(PresenterPalette, TheFirstFadeOutFadesTheTerminalsOwnScreen) {
  TerminalFacts facts = Facts();
  std::vector<std::string> replies = FourteenReplies();
  replies.push_back("\x1b]10;rgb:ffff/ffff/ffff\x1b\\");
  replies.push_back("\x1b]11;rgb:2828/2828/2828\x07");
  ASSERT_EQ(SettleAtTheStart(facts, replies), MeansTerminalPalette);
  HideTheCursor();
  std::string first = Frame(facts);
  EXPECT_EQ(first.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(first.find("\x1b]10;"), std::string::npos);
  for (int step = 0; step < 10; ++step) DarkenOneStep();
  std::string step = Frame(facts);
  EXPECT_EQ(step.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(step.find("\x1b]4;15;rgb:d7/d7/d7\x1b\\"), std::string::npos);
  EXPECT_NE(step.find("\x1b]10;rgb:d7/d7/d7\x1b\\"), std::string::npos);
  EXPECT_NE(step.find("\x1b]11;rgb:00/00/00\x1b\\"), std::string::npos);
  EXPECT_EQ(step.find("\x1b["), step.find("\x1b[?2026h"));  // no cell, no cursor move
  for (int i = 0; i < 54; ++i) DarkenOneStep();
  std::string black = Frame(facts);
  EXPECT_NE(black.find("\x1b]10;rgb:00/00/00\x1b\\"), std::string::npos);
  EXPECT_NE(black.find("\x1b[2J"), std::string::npos);
  std::string stop = Stop(facts);
  EXPECT_NE(stop.find("\x1b]10;rgb:ffff/ffff/ffff\x1b\\"), std::string::npos);
  EXPECT_NE(stop.find("\x1b]11;rgb:2828/2828/2828\x1b\\"), std::string::npos);
  size_t length = 0;
  const char* bytes = PresenterEmergencyRestore(&length);
  std::string emergency(bytes, length);
  EXPECT_NE(emergency.find("\x1b]10;rgb:ffff/ffff/ffff\x1b\\"), std::string::npos);
}

// On a slow link the frame at black may never be built: the wait notes the
// first black all the same, and the next frame clears and makes the
// default colours black, however far the DAC has come back.
TEST(PresenterPalette, TheFirstBlackNotedAtAWaitEndsTheFirstFadeOut) {
  TerminalFacts facts = Facts();
  std::vector<std::string> replies = FourteenReplies();
  replies.push_back("\x1b]10;rgb:ffff/ffff/ffff\x1b\\");
  ASSERT_EQ(SettleAtTheStart(facts, replies), MeansTerminalPalette);
  HideTheCursor();
  Frame(facts);
  for (int i = 0; i < 64; ++i) DarkenOneStep();
  EXPECT_TRUE(PaletteFirstFadeOutOver());
  PresenterPutBackPaletteAndCursor();
  HideTheCursor();
  std::string next = Frame(facts);
  EXPECT_NE(next.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(next.find("\x1b]10;rgb:00/00/00\x1b\\"), std::string::npos);
}

// A way out in the first fade-out leaves the terminal's own screen: its
// colours back, nothing cleared, the cursor where it was.
TEST(PresenterPalette, AStopInTheFirstFadeOutLeavesTheirScreen) {
  TerminalFacts facts = Facts();
  ASSERT_EQ(SettleAtTheStart(facts, FourteenReplies()), MeansTerminalPalette);
  HideTheCursor();
  Frame(facts);
  DarkenOneStep();
  Frame(facts);
  PresenterPutBackPaletteAndCursor();
  std::string stop = Stop(facts);
  EXPECT_EQ(stop.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(stop.find("H"), std::string::npos);
  EXPECT_NE(stop.find("\x1b]4;1;rgb:ffff/8080/0000\x1b\\"), std::string::npos);
}

// Where nothing the terminal shows can fade, the first frame clears at
// once and the fade's time is not spent: the host passes it.
TEST(PresenterPalette, WhereNothingCanFadeTheFirstFrameClears) {
  for (bool trueColour : {true, false}) {
    TerminalFacts facts = Facts();
    facts.TrueColour = trueColour;
    SettleAtTheStart(facts, {"\x1b[?64c"});
    HideTheCursor();
    EXPECT_TRUE(PresenterFadeUnseen());
    EXPECT_NE(Frame(facts).find("\x1b[2J"), std::string::npos);
    for (int i = 0; i < 64; ++i) DarkenOneStep();
    Frame(facts);
    EXPECT_FALSE(PresenterFadeUnseen());
  }
  SettleAtTheStart(Facts(), FourteenReplies());
  EXPECT_FALSE(PresenterFadeUnseen());
}

}  // namespace
