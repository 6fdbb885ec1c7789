// The emulated PC text-mode hardware, shared by the host program and the
// tests: screen memory, the BIOS cursor and video mode, the VGA registers
// reached as ports (Miscellaneous Output, CRT controller, Input Status #1,
// DAC, attribute map) and the timer's channel 0.
//
// pc_platform.cpp binds the matching functions of platform.h onto this state.
// Time comes from the binary that links it: PcNowMicroseconds and
// PcSleepUntilMicroseconds are defined by the host (real clock) and by each
// test binary (a scripted clock).
#ifndef ZORVAPP_PLATFORM_PC_PC_H
#define ZORVAPP_PLATFORM_PC_PC_H

#include <stdint.h>

#include "platform/platform.h"

// Miscellaneous Output (written at 3C2h, read at 3CCh). Its I/O address bit
// places the CRT controller and Input Status #1: at 3D4h, 3D5h and 3DAh
// when set (the colour modes), at 3B4h, 3B5h and 3BAh when clear (mode 7).
// The other set of addresses is not decoded: reads give FFh, writes are lost.
const uint8_t PcColourAddressBit = 0x01;

// CRT controller registers (3D5h, by the index written at 3D4h).
const uint8_t PcCrtcCursorStart = 0x0A;
const uint8_t PcCursorDisableBit = 0x20;

// Vertical retrace at 70 Hz; bit 3 of 3DAh is set for the first
// PcRetraceMicroseconds of every frame. A read of 3DAh that would see the
// same value as the read before it sleeps (PcSleepUntilMicroseconds) until
// the bit next changes, so a polling loop follows the display without
// spinning.
const uint64_t PcFrameNanoseconds = 1000000000ull / 70;
const uint64_t PcRetraceMicroseconds = 64;

// The timer's channel 0, at 1,193,182 clocks a second from power-on. The
// BIOS leaves it in mode 3 with the reload 65536 (written as 0); a TSR may
// give it mode 2 or a smaller reload. In mode 3 the count falls by two a
// clock from the reload (made even) to 2 and starts again, twice a period;
// in mode 2 it falls by one a clock from the reload to 1. Writing 00h to
// port 43h latches the count; port 40h then gives its low byte and its high
// byte. A latch made at the same microsecond as the one before it sleeps
// for a microsecond first, so a loop that reads the timer sees it move.
const uint32_t PcTimerHertz = 1193182;

// Where a sequence of port accesses stands: the DAC's indexes and the
// component next, the attribute controller's flip-flop, the last status
// read and timer latch. Only pc.cpp reads or writes them.
struct PcPortSequence {
  uint8_t DacReadIndex;
  uint8_t DacWriteIndex;
  uint8_t DacReadComponent;
  uint8_t DacWriteComponent;
  uint8_t DacWriteLatch[3];
  bool DacLastWasRead;
  uint8_t AttributeIndex;
  bool AttributeFlipFlopData;
  bool StatusReadBefore;
  uint64_t LastStatusMicroseconds;
  bool TimerLatchedBefore;
  uint64_t LastLatchMicroseconds;
  uint16_t TimerLatch;
  bool TimerHighByteNext;
};

// The whole machine, one record; PcReset assigns it afresh.
struct PcHardware {
  // Text screen memory at B800:0000, 80 x 25 cells of character and
  // attribute.
  uint8_t ScreenMemory[ScreenBytes];
  uint8_t VideoMode;
  uint8_t CursorColumn;  // 0-based
  uint8_t CursorRow;     // 0-based
  uint8_t MiscOutput;
  // What the BIOS data area says of the screen: columns (40:4Ah), rows
  // (40:84h plus one) and the display page shown (40:62h). A test may set
  // them as MODE CON LINES=50 or a TSR would leave them; the emulated PC
  // has one page of 80 x 25 cells whatever they say.
  uint8_t ScreenColumns;
  uint8_t ScreenRows;
  uint8_t DisplayPage;
  uint8_t CrtcIndex;
  uint8_t CrtcRegisters[0x19];
  // The DAC: 256 entries of red, green, blue, six bits each.
  uint8_t Dac[256][3];
  // Attribute controller palette registers: text colour 0..15 -> DAC entry.
  uint8_t AttributeMap[16];
  // A display whose retrace bit never changes: while set, bit 3 of Input
  // Status #1 reads as set, at once, every time.
  bool RetraceBitStuck;
  uint8_t TimerMode;
  uint16_t TimerReload;
  PcPortSequence Ports;
};

// The emulated PC's own files (and the tests, which set up and inspect the
// machine) reach the record; the host asks through the functions below.
extern PcHardware Pc;

// A video mode set as int 10h AH=00h sets it: the mode number, the I/O
// address bit for it, a blank screen in light grey, the cursor at the top
// left, 40 columns in modes 0 and 1 and 80 in the others, 25 rows, page 0.
// The modes offered are the text modes 0, 1, 2, 3 and 7.
void PcSetVideoMode(uint8_t mode);

uint16_t PcTimerCount(uint64_t microseconds);

// Power-on state: mode 3, a blank screen in light grey, cursor at the top
// left and shown, the standard VGA palette and attribute map, a display
// whose retrace bit changes, the timer's channel 0 at its start in mode 3
// with the reload 65536.
void PcReset();

uint8_t PcInPort(uint16_t port);
void PcOutPort(uint16_t port, uint8_t value);

// When set, told of every port write after the hardware has taken it: the
// tests trace the DAC's writes and their times through it.
extern void (*PcPortWriteObserver)(uint16_t port, uint8_t value);

bool PcCursorHidden();
// The cursor enabled in the CRT controller (a way out shows it).
void PcShowCursor();
uint8_t PcCursorColumn();
uint8_t PcCursorRow();
// The screen memory, ScreenBytes of character and attribute.
const uint8_t* PcScreenMemory();
// The DAC entry that a text colour (0..15) shows, through the attribute
// map: its red, green and blue.
uint8_t* PcTextColourRgb(uint8_t colour);
// Whether bit 3 of Input Status #1 is set at that time.
bool PcInRetrace(uint64_t microseconds);

// The standard VGA palette, as loaded by PcReset.
void PcStandardPaletteEntry(uint8_t index, uint8_t rgb[3]);

// Supplied by the binary that links the emulated PC.
uint64_t PcNowMicroseconds();
void PcSleepUntilMicroseconds(uint64_t microseconds);

#endif
