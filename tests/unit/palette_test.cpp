// Palette fades and cursor control on the emulated VGA: the cursor bit, the
// retrace wait, the fades' steps as the DAC's writes show them, and their
// timing on the scripted clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/palette.h"
#include "platform/pc/pc.h"
#include "tests/support/scripted_platform.h"

namespace {

struct Rgb {
  uint8_t Red, Green, Blue;
  bool operator==(const Rgb& other) const {
    return Red == other.Red && Green == other.Green && Blue == other.Blue;
  }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << int(c.Red) << "," << int(c.Green) << "," << int(c.Blue) << ")";
}

// One completed DAC entry write, as the ports saw it.
struct EntryWrite {
  uint64_t Microseconds;
  uint8_t Index;
  Rgb Colour;
};

struct PortWrite {
  uint16_t Port;
  uint8_t Value;
};

std::vector<PortWrite> PortWrites;
std::vector<EntryWrite> EntryWrites;

// Follows the write index and the three data writes the way a program
// reading the port log would, independently of the DAC's own bookkeeping.
void TracePortWrite(uint16_t port, uint8_t value) {
  static uint8_t index;
  static uint8_t component;
  static uint8_t latch[3];
  PortWrites.push_back({port, value});
  if (port == 0x3C8) {
    index = value;
    component = 0;
  } else if (port == 0x3C9) {
    latch[component++] = value;
    if (component == 3) {
      EntryWrites.push_back({Machine.NowMicroseconds, index, {latch[0], latch[1], latch[2]}});
      component = 0;
      ++index;
    }
  }
}

void SetEntry(int index, Rgb colour) {
  Pc.Dac[index][0] = colour.Red;
  Pc.Dac[index][1] = colour.Green;
  Pc.Dac[index][2] = colour.Blue;
}

Rgb Entry(int index) { return {Pc.Dac[index][0], Pc.Dac[index][1], Pc.Dac[index][2]}; }

void SetWholePalette(Rgb colour) {
  for (int i = 0; i < 256; ++i) SetEntry(i, colour);
}

// The colour written to an entry by each step of the fades traced so far:
// element k - 1 is step k.
std::vector<Rgb> WritesOf(int index) {
  std::vector<Rgb> colours;
  for (const EntryWrite& w : EntryWrites)
    if (w.Index == index) colours.push_back(w.Colour);
  return colours;
}

// Start of display frame k (k / 70 s) on the microsecond clock, rounded up.
uint64_t FrameStart(uint64_t k) { return (k * 1000000000ull / 70 + 999) / 1000; }

class Palette : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    PortWrites.clear();
    EntryWrites.clear();
    PcPortWriteObserver = TracePortWrite;
  }
  void TearDown() override { PcPortWriteObserver = nullptr; }
};

TEST_F(Palette, HideAndShowChangeOnlyTheCursorDisableBit) {
  struct Case {
    uint8_t CursorStartBefore;
    void (*Operation)();
    uint8_t CursorStartAfter;
  };
  const Case cases[] = {
      {0x0D, HideCursor, 0x2D}, {0x2D, HideCursor, 0x2D}, {0x2D, ShowCursor, 0x0D},
      {0x0D, ShowCursor, 0x0D}, {0xDE, HideCursor, 0xFE}, {0xFF, ShowCursor, 0xDF},
  };
  for (const Case& c : cases) {
    Pc.CrtcRegisters[0x0A] = c.CursorStartBefore;
    c.Operation();
    EXPECT_EQ(Pc.CrtcRegisters[0x0A], c.CursorStartAfter) << int(c.CursorStartBefore);
    EXPECT_EQ(Pc.CrtcRegisters[0x0B], 0x0E);
  }
}

TEST_F(Palette, HideCursorTwiceThenShowOnce) {
  HideCursor();
  HideCursor();
  EXPECT_TRUE(PcCursorHidden());
  ShowCursor();
  EXPECT_FALSE(PcCursorHidden());
  EXPECT_EQ(Pc.CrtcRegisters[0x0A], 0x0D);
}

TEST_F(Palette, CursorBitIsReachedThroughTheCrtcIndex) {
  HideCursor();
  ASSERT_EQ(PortWrites.size(), 2u);
  EXPECT_EQ(PortWrites[0].Port, 0x3D4);
  EXPECT_EQ(PortWrites[0].Value, 0x0A);
  EXPECT_EQ(PortWrites[1].Port, 0x3D5);
  EXPECT_EQ(PortWrites[1].Value, 0x2D);
}

TEST_F(Palette, RetraceWaitReturnsAtTheStartOfTheNextRetrace) {
  struct Case {
    uint64_t CalledAt;
    uint64_t ReturnsAt;
  };
  const Case cases[] = {
      {0, FrameStart(1)},              // in frame 0's retrace: that one is let pass
      {30, FrameStart(1)},             // still in it
      {100, FrameStart(1)},            // between retraces
      {FrameStart(1), FrameStart(2)},  // at the very start of one
      {FrameStart(5) + 63, FrameStart(6)},
      {FrameStart(5) + 64, FrameStart(6)},
  };
  for (const Case& c : cases) {
    ResetMachine();
    Machine.NowMicroseconds = c.CalledAt;
    WaitVerticalRetrace();
    EXPECT_EQ(Machine.NowMicroseconds, c.ReturnsAt) << "called at " << c.CalledAt;
  }
}

TEST_F(Palette, RetraceWaitsInARowTakeOneFrameEach) {
  Machine.NowMicroseconds = 100;
  for (uint64_t k = 1; k <= 3; ++k) {
    WaitVerticalRetrace();
    EXPECT_EQ(Machine.NowMicroseconds, FrameStart(k));
  }
}

// Mode 7 puts the CRT controller and the status register at 3B4h, 3B5h and
// 3BAh; the colour addresses answer nothing there.
TEST_F(Palette, CursorAndRetraceAreReachedWhereTheModePutsThem) {
  struct Case {
    uint8_t Mode;
    uint16_t CrtcIndexPort;
  };
  const Case cases[] = {{3, 0x3D4}, {2, 0x3D4}, {7, 0x3B4}};
  for (const Case& c : cases) {
    ResetMachine();
    PortWrites.clear();
    PcSetVideoMode(c.Mode);
    HideCursor();
    EXPECT_TRUE(PcCursorHidden()) << "mode " << int(c.Mode);
    ASSERT_EQ(PortWrites.size(), 2u);
    EXPECT_EQ(PortWrites[0].Port, c.CrtcIndexPort);
    EXPECT_EQ(PortWrites[1].Port, c.CrtcIndexPort + 1);
    ShowCursor();
    EXPECT_FALSE(PcCursorHidden()) << "mode " << int(c.Mode);
    Machine.NowMicroseconds = 100;
    WaitVerticalRetrace();
    EXPECT_EQ(Machine.NowMicroseconds, FrameStart(1)) << "mode " << int(c.Mode);
  }
}

// A display whose retrace bit never changes: each wait gives up after two
// frames (28,571 us) on the timer, and a fade still ends, black.
TEST_F(Palette, StuckRetraceBitSlowsAWaitToTwoFramesAndCannotHangAFade) {
  Pc.RetraceBitStuck = true;
  Machine.NowMicroseconds = 1000;
  WaitVerticalRetrace();
  EXPECT_GE(Machine.NowMicroseconds, 1000u + 28571);
  EXPECT_LE(Machine.NowMicroseconds, 1000u + 28571 + 5);
  SavePalette();
  FadeOut();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(i), (Rgb{0, 0, 0})) << "entry " << i;
  EXPECT_LE(Machine.NowMicroseconds, 1000u + 28576 + 64 * (5000 + 28576));
}

// The bound holds at two frames however the timer's channel 0 is set up:
// mode 2 counts one a clock instead of two, and a TSR's faster timer wraps
// many times in one wait.
TEST_F(Palette, StuckRetraceBitBoundIsTwoFramesUnderAnyTimerSetUp) {
  struct {
    uint8_t Mode;
    uint16_t Reload;
  } cases[] = {{3, 0}, {2, 0}, {3, 16384}, {2, 16384}, {3, 1193}, {2, 1193}, {3, 100}, {2, 65535}};
  for (const auto& c : cases) {
    ResetMachine();
    Pc.TimerMode = c.Mode;
    Pc.TimerReload = c.Reload;
    Pc.RetraceBitStuck = true;
    Machine.NowMicroseconds = 12345;
    WaitVerticalRetrace();
    const uint64_t waited = Machine.NowMicroseconds - 12345;
    EXPECT_GE(waited, 28571u) << "mode " << int(c.Mode) << " reload " << c.Reload;
    EXPECT_LE(waited, 28571u + 600) << "mode " << int(c.Mode) << " reload " << c.Reload;
  }
}

TEST_F(Palette, EntriesAreWrittenWithTheirIndexEachTime) {
  WritePaletteEntry(17, 1, 2, 3);
  WritePaletteEntry(18, 4, 5, 6);
  const PortWrite expected[] = {{0x3C8, 17}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3},
                                {0x3C8, 18}, {0x3C9, 4}, {0x3C9, 5}, {0x3C9, 6}};
  ASSERT_EQ(PortWrites.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(PortWrites[i].Port, expected[i].Port) << i;
    EXPECT_EQ(PortWrites[i].Value, expected[i].Value) << i;
  }
  EXPECT_EQ(Entry(17), (Rgb{1, 2, 3}));
  EXPECT_EQ(Entry(18), (Rgb{4, 5, 6}));
}

TEST_F(Palette, ReadSetsTheReadIndexForEachEntry) {
  SetEntry(200, {9, 19, 29});
  uint8_t red, green, blue;
  ReadPaletteEntry(7, &red, &green, &blue);  // leaves the DAC's read index at 8
  ReadPaletteEntry(200, &red, &green, &blue);
  EXPECT_EQ((Rgb{red, green, blue}), (Rgb{9, 19, 29}));
  ReadPaletteEntry(7, &red, &green, &blue);
  EXPECT_EQ((Rgb{red, green, blue}), (Rgb{42, 42, 42}));
}

TEST_F(Palette, SavePaletteTakesWhatTheDisplayHoldsWithoutWaiting) {
  SetEntry(255, {1, 2, 3});
  Machine.NowMicroseconds = 100;
  SavePalette();
  EXPECT_EQ(Machine.NowMicroseconds, 100u);
  EXPECT_TRUE(EntryWrites.empty());
  struct Case {
    int Index;
    Rgb Colour;
  };
  const Case cases[] = {{0, {0, 0, 0}},      {1, {0, 0, 42}},    {7, {42, 42, 42}}, {20, {42, 21, 0}},
                        {56, {21, 21, 21}},  {63, {63, 63, 63}}, {255, {1, 2, 3}}};
  for (const Case& c : cases) {
    const PaletteEntry& saved = SavedPalette[c.Index];
    EXPECT_EQ((Rgb{saved.Red, saved.Green, saved.Blue}), c.Colour) << "entry " << c.Index;
  }
}

// The colour an entry shows after a given step of a fade.
struct StepCase {
  int Index;
  int Step;
  Rgb Colour;
};

void ExpectSteps(const StepCase* cases, int count) {
  for (int i = 0; i < count; ++i) {
    std::vector<Rgb> writes = WritesOf(cases[i].Index);
    ASSERT_EQ(writes.size(), 64u) << "entry " << cases[i].Index;
    EXPECT_EQ(writes[cases[i].Step - 1], cases[i].Colour)
        << "entry " << cases[i].Index << " step " << cases[i].Step;
  }
}

TEST_F(Palette, FadeOutLowersEachComponentOneLevelAStep) {
  SetEntry(10, {63, 0, 0});
  SetEntry(11, {10, 40, 63});
  SavePalette();
  FadeOut();
  const StepCase cases[] = {
      {10, 1, {62, 0, 0}},  {10, 2, {61, 0, 0}},  {10, 62, {1, 0, 0}},   {10, 63, {0, 0, 0}},
      {10, 64, {0, 0, 0}},  {11, 1, {9, 39, 62}}, {11, 9, {1, 31, 54}},  {11, 10, {0, 30, 53}},
      {11, 39, {0, 1, 24}}, {11, 40, {0, 0, 23}}, {11, 62, {0, 0, 1}},   {11, 63, {0, 0, 0}},
  };
  ExpectSteps(cases, sizeof cases / sizeof cases[0]);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Entry(i), (Rgb{0, 0, 0})) << "entry " << i;
}

TEST_F(Palette, FadeInFromBlackRaisesEachComponentToItsSavedValue) {
  SetEntry(10, {63, 0, 0});
  SetEntry(11, {10, 40, 63});
  SavePalette();
  SetWholePalette({0, 0, 0});
  FadeIn();
  const StepCase cases[] = {
      {10, 1, {1, 0, 0}},    {10, 62, {62, 0, 0}},  {10, 63, {63, 0, 0}},  {10, 64, {63, 0, 0}},
      {11, 1, {1, 1, 1}},    {11, 10, {10, 10, 10}}, {11, 11, {10, 11, 11}}, {11, 40, {10, 40, 40}},
      {11, 41, {10, 40, 41}}, {11, 63, {10, 40, 63}},
  };
  ExpectSteps(cases, sizeof cases / sizeof cases[0]);
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& saved = SavedPalette[i];
    EXPECT_EQ(Entry(i), (Rgb{saved.Red, saved.Green, saved.Blue})) << "entry " << i;
  }
}

TEST_F(Palette, FadeInNeverLowersAComponentAboveItsSavedValue) {
  SetEntry(30, {20, 20, 20});
  SavePalette();
  SetEntry(30, {30, 0, 20});
  FadeIn();
  for (const Rgb& colour : WritesOf(30)) EXPECT_EQ(colour.Red, 30);
  EXPECT_EQ(Entry(30), (Rgb{30, 20, 20}));
  RestorePalette();
  EXPECT_EQ(Entry(30), (Rgb{20, 20, 20}));
}

TEST_F(Palette, EveryStepWritesAllEntriesInOrderChangedOrNot) {
  struct Case {
    const char* Name;
    bool BlackAtStart;
    void (*Fade)();
  };
  const Case cases[] = {{"FadeOut on black", true, FadeOut}, {"FadeIn on the saved palette", false, FadeIn}};
  for (const Case& c : cases) {
    ResetMachine();
    EntryWrites.clear();
    if (c.BlackAtStart) SetWholePalette({0, 0, 0});
    SavePalette();
    uint8_t before[256][3];
    memcpy(before, Pc.Dac, sizeof before);
    c.Fade();
    ASSERT_EQ(EntryWrites.size(), 64u * 256) << c.Name;
    for (size_t w = 0; w < EntryWrites.size(); ++w) {
      const EntryWrite& write = EntryWrites[w];
      ASSERT_EQ(write.Index, w % 256) << c.Name;
      const uint8_t* old = before[write.Index];
      ASSERT_EQ(write.Colour, (Rgb{old[0], old[1], old[2]})) << c.Name << " write " << w;
    }
    EXPECT_EQ(Machine.NowMicroseconds, FrameStart(64)) << c.Name;
  }
}

TEST_F(Palette, BlackPaletteAtStartStaysBlackThroughTheRun) {
  SetWholePalette({0, 0, 0});
  SavePalette();
  for (int fade = 0; fade < 3; ++fade) {
    FadeOut();
    FadeIn();
  }
  RestorePalette();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Entry(i), (Rgb{0, 0, 0})) << "entry " << i;
  for (const EntryWrite& write : EntryWrites) ASSERT_EQ(write.Colour, (Rgb{0, 0, 0}));
}

// Each step's writes come at the start of a retrace, one frame and at least
// 5 ms after the step before: a fade from time 0 writes at frames 1 to 64.
TEST_F(Palette, FadeStepsFollowTheRetraceOneFrameApart) {
  SavePalette();
  FadeOut();
  FadeIn();
  ASSERT_EQ(EntryWrites.size(), 128u * 256);
  for (uint64_t step = 1; step <= 128; ++step) {
    uint64_t first = EntryWrites[(step - 1) * 256].Microseconds;
    uint64_t last = EntryWrites[step * 256 - 1].Microseconds;
    EXPECT_EQ(first, FrameStart(step)) << "step " << step;
    EXPECT_EQ(last, first) << "step " << step;
    EXPECT_TRUE(PcInRetrace(first)) << "step " << step;
    if (step > 1) {
      uint64_t previous = EntryWrites[(step - 2) * 256].Microseconds;
      EXPECT_GE(first - previous, 5000u) << "step " << step;
    }
  }
}

TEST_F(Palette, RestorePaletteWritesTheSavedPaletteAfterOneRetrace) {
  SetEntry(3, {1, 2, 3});
  SavePalette();
  SetWholePalette({5, 5, 5});
  Machine.NowMicroseconds = 100;
  RestorePalette();
  ASSERT_EQ(EntryWrites.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(EntryWrites[i].Index, i);
    EXPECT_EQ(EntryWrites[i].Microseconds, FrameStart(1));
  }
  EXPECT_EQ(Entry(3), (Rgb{1, 2, 3}));
  EXPECT_EQ(Entry(7), (Rgb{42, 42, 42}));
  EXPECT_EQ(Entry(255), (Rgb{0, 0, 0}));
}

}  // namespace
