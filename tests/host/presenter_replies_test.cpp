// The presenter's question at start and the terminal's replies: when the
// query is asked, which DA1 answers end the wait (and which say CTerm),
// the colour replies that load the DAC and those that are not colours.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/clock.h"
#include "tests/support/presenter_fixture.h"

namespace {

// The charset probe first: "\xc3\xa4" concealed black on black at row 2,
// the cursor's place asked, its two cells blanked (the rest of the row is
// the caller's own screen, which fades as it is). Then one OSC 4 per colour and
// OSC 10 and 11 for the default colours, ESC \ ended (none on the Linux
// console), XTVERSION, and DA1 behind them.
TEST(PresenterReplies, QueryProbesTheCharsetAsksEachColourThenDeviceAttributes) {
  std::string probe = "\x1b[2H\x1b[0;8;30;40m\xc3\xa4\x1b[6n\x1b[2H\x1b[0m  ";
  std::string expected = probe;
  for (int i = 0; i < 16; ++i) expected += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";
  expected += "\x1b]10;?\x1b\\\x1b]11;?\x1b\\\x1b[>q\x1b[c";
  EXPECT_EQ(AsString(PresenterStartBytes(Facts())), expected);
  EXPECT_TRUE(PresenterAwaitingReplies());
  TerminalFacts linux = Facts();
  linux.LinuxConsole = true;
  EXPECT_EQ(AsString(PresenterStartBytes(linux)), probe + "\x1b[>q\x1b[c");
  EXPECT_TRUE(PresenterAwaitingReplies());
}

// A reply is owed while the start's wait is on and, after the first change,
// while the palette check's own wait (a second) is; after that a lone ESC
// is the Escape key, also on a terminal that never answered.
TEST(PresenterReplies, RepliesAreAwaitedOnlyWhileTheirWaitIsOn) {
  TerminalFacts facts = Facts();
  PresenterStartBytes(facts);
  EXPECT_TRUE(PresenterReplyAwaited());
  Reply("\x1b]4;1;rgb:aaaa/0000/0000\x1b\\");
  EXPECT_TRUE(PresenterReplyAwaited());
  Reply("\x1b[?64c");
  EXPECT_FALSE(PresenterReplyAwaited());
  Settle(facts, {});
  EXPECT_FALSE(PresenterAwaitingReplies());
  EXPECT_FALSE(PresenterReplyAwaited());
  facts.InputIsTerminal = false;
  Settle(facts, {});
  EXPECT_FALSE(PresenterReplyAwaited());

  facts = Facts();
  Settle(facts, {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\", "\x1b[?64c"});
  HideTheCursor();
  Frame(facts);
  TextColour(4)[0] = 20;
  EXPECT_NE(Frame(facts).find("\x1b]4;1;?\x1b\\"), std::string::npos);
  EXPECT_TRUE(PresenterReplyAwaited());
  HostSkipClock(PresenterReplyTimeoutMilliseconds * 1000ull);
  EXPECT_FALSE(PresenterReplyAwaited());
}

// Where the probe left the cursor says the charset; no answer, or one from
// another row or column, leaves it to the locale.
TEST(PresenterReplies, TheProbesAnswerSettlesTheCharset) {
  struct Case {
    std::vector<std::string> Replies;
    bool LocaleUtf8, Utf8;
  } cases[] = {
      {{"\x1b[2;2R", "\x1b[?64c"}, false, true},  {{"\x1b[2;3R", "\x1b[?64c"}, true, false},
      {{"\x1b[?64c"}, true, true},                {{"\x1b[?64c"}, false, false},
      {{}, false, false},                         {{"\x1b[5;2R", "\x1b[?64c"}, false, false},
      {{"\x1b[2;4R"}, true, true},                {{"\x1b[2;R"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Replies.empty() ? "none" : c.Replies[0]);
    TerminalFacts facts = Facts();
    facts.Utf8 = c.LocaleUtf8;
    Settle(facts, c.Replies);
    EXPECT_EQ(PresenterTerminalUtf8(c.LocaleUtf8), c.Utf8);
  }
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
    EXPECT_EQ(!AsString(PresenterStartBytes(facts)).empty(), c.Asked) << c.InputIsTerminal << c.OutputIsTerminal;
    EXPECT_EQ(PresenterAwaitingReplies(), c.Asked);
  }
}

TEST(PresenterReplies, DeviceAttributesEndTheWait) {
  struct Case {
    std::string Reply;
    DeviceAnswer Answer;
  } cases[] = {
      {"\x1b[?62;22c", OtherDevice},  {"\x1b[?1;2c", Vt100Device}, {CtermDeviceAttributes, CtermDevice},
      {"\x1b[?62c", MoshDevice},     {"\x1b[?1;2;6c", OtherDevice}, {"\x1b[?62;c", OtherDevice},
      {"\x1b[=67;84;101;114;109c", CtermDevice}, {"\x1b[=67;84;101;114;1090c", OtherDevice},
      {"\x1b[?c", OtherDevice},       {"\x1b[c", NotDeviceAttributes}, {"\x1b[>0;95;0c", NotDeviceAttributes},
      {"\x1b[?1;2x", NotDeviceAttributes}, {"\x1b]4;1;?\x1b\\", NotDeviceAttributes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reply);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.Reply.data());
    EXPECT_EQ(ParseDeviceAttributes(bytes, c.Reply.size()), c.Answer);
    PresenterStartBytes(Facts());
    Reply(c.Reply);
    EXPECT_EQ(PresenterAwaitingReplies(), c.Answer == NotDeviceAttributes);
  }
}

// Each reply loads the DAC entry of its text colour, scaled to six bits
// from its 1 to 4 hex digits a component, ended by ESC \, BEL or a lone ESC.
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
      {"\x1b]4;2;rgb:0000/ffff/0000\x1b", 2, {0, 63, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reply);
    TerminalFacts facts = Facts();
    EXPECT_EQ(Settle(facts, {c.Reply, "\x1b[?64c"}), MeansTerminalPalette);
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
    EXPECT_EQ(Settle(Facts(), {reply, "\x1b[?64c"}), MeansHeldBack);
    uint8_t red[3];
    PcStandardPaletteEntry(Pc.AttributeMap[4], red);
    EXPECT_EQ(std::memcmp(TextColour(4), red, 3), 0);
  }
}

// What the replies choose, with the facts. GNU screen (TERM screen..., a
// VT100 by DA1, no XTVERSION) never gets 24-bit colour, whatever COLORTERM
// it kept; tmux names itself, also under TERM=screen; mosh answers as a
// plain VT220 under TERM=xterm.
TEST(PresenterReplies, TheMeansFollowTheRepliesAndFacts) {
  const std::string tmux = "\x1bP>|tmux 3.3a\x1b\\";
  struct Case {
    std::vector<std::string> Replies;
    bool Linux, TrueColour, Screen, Term256;
    PresenterMeans Means;
  } cases[] = {
      {{"\x1b]4;1;rgb:ff/00/00\x1b\\", "\x1b[?64c"}, false, true, false, false, MeansTerminalPalette},
      {{CtermDeviceAttributes}, false, false, false, false, MeansCtermPalette},
      {{"\x1b[?64c"}, false, true, false, false, MeansTrueColour},
      {{"\x1b[?64c"}, false, false, false, false, MeansHeldBack},
      {{}, true, false, false, false, MeansLinuxPalette},
      {{"\x1b[?1;2c"}, false, true, true, false, MeansColours256},
      {{"\x1b[?1;2c"}, false, false, true, true, MeansColours256},
      {{tmux, "\x1b[?1;2c"}, false, true, true, false, MeansTrueColour},
      {{tmux, "\x1b[?1;2c"}, false, false, true, false, MeansColours256},
      {{tmux, "\x1b[?1;2c"}, false, false, false, true, MeansColours256},
      {{"\x1b[?62c"}, false, false, false, false, MeansColours256},
      {{"\x1b[?62c"}, false, true, false, false, MeansTrueColour},
      {{"\x1b[?64c"}, false, false, false, true, MeansColours256},
      {{}, false, false, false, true, MeansHeldBack},
      {{"\x1b[?1;2c"}, false, false, false, false, MeansHeldBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Replies.empty() ? "none" : c.Replies.back()) << " "
                                    << c.TrueColour << c.Screen << c.Term256);
    TerminalFacts facts = Facts();
    facts.LinuxConsole = c.Linux;
    facts.TrueColour = c.TrueColour;
    facts.ScreenTerm = c.Screen;
    facts.Term256 = c.Term256;
    EXPECT_EQ(Settle(facts, c.Replies), c.Means);
  }
}

// A palette that ignores changes drops to what the cells can show: under
// screen never 24-bit.
TEST(PresenterReplies, APaletteDroppedUnderScreenFallsTo256Colours) {
  TerminalFacts facts = Facts();
  facts.TrueColour = true;
  facts.ScreenTerm = true;
  ASSERT_EQ(Settle(facts, {"\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", "\x1b[?1;2c"}), MeansTerminalPalette);
  HideTheCursor();
  Frame(facts);
  DarkenOneStep();
  Frame(facts);
  Reply("\x1b]4;1;rgb:cdcd/0000/0000\x1b\\");
  DarkenOneStep();
  Frame(facts);
  EXPECT_EQ(PaletteMeans(), MeansColours256);
}

}  // namespace
