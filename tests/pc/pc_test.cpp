// The emulated VGA as a program sees it through its ports: the power-on
// palette and attribute map, the DAC's indexes and auto-advance, the cursor
// bit, the I/O addresses that the mode selects, Input Status #1 and the
// timer's channel 0 on the scripted clock.
#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "tests/support/scripted_platform.h"

namespace {

struct Rgb {
  uint8_t Red, Green, Blue;
};

void ExpectEntry(int index, Rgb expected) {
  EXPECT_EQ(Pc.Dac[index][0], expected.Red) << "entry " << index;
  EXPECT_EQ(Pc.Dac[index][1], expected.Green) << "entry " << index;
  EXPECT_EQ(Pc.Dac[index][2], expected.Blue) << "entry " << index;
}

class EmulatedPc : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
};

TEST_F(EmulatedPc, PowerOnPaletteIsTheStandardOne) {
  struct Case {
    int Index;
    Rgb Colour;
  };
  // The EGA colours of the text modes in 0..63, the default 256-colour
  // table's hues above.
  const Case cases[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {2, {0, 42, 0}},     {3, {0, 42, 42}},
      {4, {42, 0, 0}},     {5, {42, 0, 42}},    {6, {42, 42, 0}},    {7, {42, 42, 42}},
      {8, {0, 0, 21}},     {20, {42, 21, 0}},   {56, {21, 21, 21}},  {57, {21, 21, 63}},
      {58, {21, 63, 21}},  {60, {63, 21, 21}},  {62, {63, 63, 21}},  {63, {63, 63, 63}},
      {64, {63, 31, 31}},  {80, {45, 45, 63}},  {104, {0, 0, 28}},   {140, {28, 28, 14}},
      {200, {8, 8, 16}},   {247, {11, 12, 16}}, {248, {0, 0, 0}},    {255, {0, 0, 0}},
  };
  for (const Case& c : cases) ExpectEntry(c.Index, c.Colour);
}

TEST_F(EmulatedPc, PowerOnAttributeMapPutsBrownAndTheBrightColoursApart) {
  const uint8_t expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(Pc.AttributeMap[colour], expected[colour]);
}

TEST_F(EmulatedPc, DacWriteTakesThreeComponentsAndAdvancesWithWrap) {
  PcOutPort(0x3C8, 254);
  const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (uint8_t value : data) PcOutPort(0x3C9, value);
  ExpectEntry(254, {1, 2, 3});
  ExpectEntry(255, {4, 5, 6});
  ExpectEntry(0, {7, 8, 9});
  EXPECT_EQ(PcInPort(0x3C8), 1);
}

TEST_F(EmulatedPc, DacKeepsSixBitsOfEachComponent) {
  PcOutPort(0x3C8, 9);
  PcOutPort(0x3C9, 0xFF);
  PcOutPort(0x3C9, 0x40);
  PcOutPort(0x3C9, 0x7F);
  ExpectEntry(9, {63, 0, 63});
}

TEST_F(EmulatedPc, DacEntryChangesOnlyWithItsThirdComponent) {
  PcOutPort(0x3C8, 5);
  PcOutPort(0x3C9, 1);
  PcOutPort(0x3C9, 2);
  ExpectEntry(5, {42, 0, 42});
  PcOutPort(0x3C8, 6);
  PcOutPort(0x3C9, 10);
  PcOutPort(0x3C9, 11);
  PcOutPort(0x3C9, 12);
  ExpectEntry(5, {42, 0, 42});
  ExpectEntry(6, {10, 11, 12});
}

TEST_F(EmulatedPc, DacReadGivesComponentsInOrderAndAdvances) {
  PcOutPort(0x3C7, 62);
  const uint8_t expected[] = {63, 63, 21, 63, 63, 63, 63, 31, 31};  // entries 62, 63, 64
  for (uint8_t value : expected) EXPECT_EQ(PcInPort(0x3C9), value);
}

TEST_F(EmulatedPc, DacStateTellsReadModeFromWriteMode) {
  PcOutPort(0x3C7, 3);
  EXPECT_EQ(PcInPort(0x3C7) & 3, 3);
  PcOutPort(0x3C8, 3);
  EXPECT_EQ(PcInPort(0x3C7) & 3, 0);
}

TEST_F(EmulatedPc, CursorStartBitFiveHidesTheCursor) {
  EXPECT_FALSE(PcCursorHidden());
  PcOutPort(0x3D4, 0x0A);
  EXPECT_EQ(PcInPort(0x3D5), 0x0D);
  PcOutPort(0x3D5, 0x2D);
  EXPECT_TRUE(PcCursorHidden());
  PcOutPort(0x3D4, 0x0B);
  EXPECT_EQ(PcInPort(0x3D5), 0x0E);
  PcOutPort(0x3D4, 0x0A);
  PcOutPort(0x3D5, 0x0D);
  EXPECT_FALSE(PcCursorHidden());
}

TEST_F(EmulatedPc, AttributeControllerTakesIndexThenDataAfterAStatusRead) {
  PcInPort(0x3DA);
  PcOutPort(0x3C0, 6);
  PcOutPort(0x3C0, 6);
  EXPECT_EQ(Pc.AttributeMap[6], 6);
  PcOutPort(0x3C0, 1);  // an index: the flip-flop is back at index after data
  PcInPort(0x3DA);
  PcOutPort(0x3C0, 2);
  PcOutPort(0x3C0, 9);
  EXPECT_EQ(Pc.AttributeMap[2], 9);
  EXPECT_EQ(Pc.AttributeMap[1], 1);
}

// Frame k starts at k / 70 s; the retrace lasts its first 64 us.
TEST_F(EmulatedPc, RetraceBitFollowsSeventyFramesASecond) {
  struct Case {
    uint64_t Microseconds;
    bool InRetrace;
  };
  const Case cases[] = {{0, true},       {63, true},     {64, false},     {14285, false},
                        {14286, true},   {14349, true},  {14350, false},  {28572, true},
                        {999999, false}, {1000000, true}, {1000063, true}, {1000064, false}};
  for (const Case& c : cases) EXPECT_EQ(PcInRetrace(c.Microseconds), c.InRetrace) << c.Microseconds;
}

// A read that could only see the value of the read before it sleeps until
// the bit changes; one made after a change gives the register at once.
TEST_F(EmulatedPc, StatusReadSleepsUntilTheBitChanges) {
  struct Read {
    uint64_t SetClockTo;  // 0: leave the clock as the last read left it
    uint8_t Value;
    uint64_t ClockAfter;
  };
  const Read reads[] = {
      {0, 0x08, 0},            // first read, in the retrace of frame 0
      {0, 0x00, 64},           // sleeps to that retrace's end
      {0, 0x08, 14286},        // sleeps to frame 1
      {0, 0x00, 14350},        // and to its end
      {30000, 0x00, 30000},    // changed and changed back since: no sleep
      {0, 0x08, 42858},        // sleeps to frame 3
      {50000, 0x00, 50000},    // long after: as it stands
      {57200, 0x08, 57200},    // in frame 4's retrace (57143..57206)
      {0, 0x00, 57207},        // sleeps to its end
  };
  for (const Read& r : reads) {
    if (r.SetClockTo) Machine.NowMicroseconds = r.SetClockTo;
    EXPECT_EQ(PcInPort(0x3DA), r.Value) << "clock " << Machine.NowMicroseconds;
    EXPECT_EQ(Machine.NowMicroseconds, r.ClockAfter);
  }
}

TEST_F(EmulatedPc, ResetForgetsTheLastStatusRead) {
  Machine.NowMicroseconds = 100;
  EXPECT_EQ(PcInPort(0x3DA), 0x00);
  PcReset();
  EXPECT_EQ(PcInPort(0x3DA), 0x00);
  EXPECT_EQ(Machine.NowMicroseconds, 100u);
}

// Mode 7 clears the I/O address bit: the CRT controller and the status
// register move to 3Bxh, and their colour addresses read FFh and take
// nothing, at once.
TEST_F(EmulatedPc, ModeSelectsTheCrtcAndStatusAddresses) {
  struct Case {
    uint8_t Mode;
    uint8_t MiscOutput;
    uint16_t Answering, Silent;
  };
  const Case cases[] = {{0, 0x67, 0x3D0, 0x3B0}, {1, 0x67, 0x3D0, 0x3B0}, {2, 0x67, 0x3D0, 0x3B0},
                        {3, 0x67, 0x3D0, 0x3B0}, {7, 0x66, 0x3B0, 0x3D0}};
  for (const Case& c : cases) {
    ResetMachine();
    PcSetVideoMode(c.Mode);
    EXPECT_EQ(PcInPort(0x3CC), c.MiscOutput) << "mode " << int(c.Mode);
    PcOutPort(c.Silent + 4, 0x0A);
    PcOutPort(c.Silent + 5, 0x2D);
    EXPECT_FALSE(PcCursorHidden());
    EXPECT_EQ(PcInPort(c.Silent + 5), 0xFF);
    Machine.NowMicroseconds = 100;
    EXPECT_EQ(PcInPort(c.Silent + 0xA), 0xFF);
    EXPECT_EQ(PcInPort(c.Silent + 0xA), 0xFF);
    EXPECT_EQ(Machine.NowMicroseconds, 100u);
    PcOutPort(c.Answering + 4, 0x0A);
    PcOutPort(c.Answering + 5, 0x2D);
    EXPECT_TRUE(PcCursorHidden()) << "mode " << int(c.Mode);
    EXPECT_EQ(PcInPort(c.Answering + 5), 0x2D);
    EXPECT_EQ(PcInPort(c.Answering + 0xA), 0x00);
  }
}

TEST_F(EmulatedPc, MiscOutputIsWrittenAt3C2) {
  PcOutPort(0x3C2, 0x66);
  EXPECT_EQ(PcInPort(0x3CC), 0x66);
  PcOutPort(0x3D4, 0x0A);
  EXPECT_EQ(PcInPort(0x3D5), 0xFF);
}

// Mode 3 with the count 65536: down by two a clock, 1,193,182 clocks a
// second, so the count wraps every 32,768 clocks (27,462.x us).
TEST_F(EmulatedPc, TimerCountFallsByTwoAClockAndWraps) {
  struct Case {
    uint64_t Microseconds;
    uint16_t Count;
  };
  const Case cases[] = {{0, 0x0000},     {1, 0xFFFE},     {1000, 0xF6AE},
                        {27462, 0x0002}, {27463, 0x0000}, {27464, 0xFFFE}};
  for (const Case& c : cases) EXPECT_EQ(PcTimerCount(c.Microseconds), c.Count) << c.Microseconds;
}

// Other set-ups a TSR may leave: mode 3 with a smaller reload falls by two
// from it (made even) twice a period; mode 2 falls by one from the reload
// to 1.
TEST_F(EmulatedPc, TimerCountFollowsItsModeAndReload) {
  struct Case {
    uint8_t Mode;
    uint16_t Reload;
    uint64_t Microseconds;
    uint16_t Count;
  };
  // 1000 us are 1193 clocks; 1 us is 1 clock.
  const Case cases[] = {{3, 1000, 0, 1000}, {3, 1000, 1, 998},  {3, 1001, 0, 1000}, {3, 1000, 1000, 1000 - 386},
                        {2, 0, 0, 0},       {2, 0, 1, 0xFFFF}, {2, 0, 1000, 0x10000 - 1193},
                        {2, 1000, 1, 999}, {2, 1000, 1000, 1000 - 193}};
  for (const Case& c : cases) {
    Pc.TimerMode = c.Mode;
    Pc.TimerReload = c.Reload;
    EXPECT_EQ(PcTimerCount(c.Microseconds), c.Count) << int(c.Mode) << " " << c.Reload << " " << c.Microseconds;
  }
}

// Port 40h gives the latched count low byte first; a latch in the same
// microsecond as the one before waits a microsecond.
TEST_F(EmulatedPc, TimerIsLatchedAndReadThroughItsPorts) {
  Machine.NowMicroseconds = 1000;
  PcOutPort(0x43, 0x00);
  Machine.NowMicroseconds = 2000;
  EXPECT_EQ(PcInPort(0x40), 0xAE);
  EXPECT_EQ(PcInPort(0x40), 0xF6);
  Machine.NowMicroseconds = 1000;
  PcOutPort(0x43, 0x00);
  EXPECT_EQ(Machine.NowMicroseconds, 1001u);
  PcOutPort(0x43, 0x00);
  EXPECT_EQ(Machine.NowMicroseconds, 1002u);
}

}  // namespace
