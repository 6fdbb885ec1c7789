// The emulated PC text-mode hardware, shared by the host program and the
// tests: screen memory, the BIOS cursor and video mode, and the VGA registers
// reached as ports (CRT controller, Input Status #1, DAC, attribute map).
//
// pc_platform.cpp binds the matching functions of platform.h onto this state.
// Time comes from the binary that links it: PcNowMicroseconds and
// PcSleepUntilMicroseconds are defined by the host (real clock) and by each
// test binary (a scripted clock).
#ifndef ZORVAPP_PLATFORM_PC_PC_H
#define ZORVAPP_PLATFORM_PC_PC_H

#include <stdint.h>

#include "platform/platform.h"

// Text screen memory at B800:0000, 80 x 25 cells of character and attribute.
extern uint8_t PcScreenMemory[ScreenBytes];
extern uint8_t PcVideoMode;
extern uint8_t PcCursorColumn;  // 0-based
extern uint8_t PcCursorRow;     // 0-based

// CRT controller: index register (3D4h) and its registers (3D5h).
const uint8_t PcCrtcCursorStart = 0x0A;
const uint8_t PcCursorDisableBit = 0x20;
extern uint8_t PcCrtcIndex;
extern uint8_t PcCrtcRegisters[0x19];

// The DAC: 256 entries of red, green, blue, six bits each.
extern uint8_t PcDac[256][3];

// Attribute controller palette registers: text colour 0..15 -> DAC entry.
extern uint8_t PcAttributeMap[16];

// Vertical retrace at 70 Hz; bit 3 of 3DAh is set for the first
// PcRetraceMicroseconds of every frame. A read of 3DAh that would see the
// same value as the read before it sleeps (PcSleepUntilMicroseconds) until
// the bit next changes, so a polling loop follows the display without
// spinning.
const uint64_t PcFrameNanoseconds = 1000000000ull / 70;
const uint64_t PcRetraceMicroseconds = 64;

// Power-on state: mode 3, a blank screen in light grey, cursor at the top
// left and shown, the standard VGA palette and attribute map.
void PcReset();

uint8_t PcInPort(uint16_t port);
void PcOutPort(uint16_t port, uint8_t value);

// When set, told of every port write after the hardware has taken it: the
// tests trace the DAC's writes and their times through it.
extern void (*PcPortWriteObserver)(uint16_t port, uint8_t value);

bool PcCursorHidden();
// Whether bit 3 of Input Status #1 is set at that time.
bool PcInRetrace(uint64_t microseconds);

// The standard VGA palette, as loaded by PcReset.
void PcStandardPaletteEntry(uint8_t index, uint8_t rgb[3]);

// Supplied by the binary that links the emulated PC.
uint64_t PcNowMicroseconds();
void PcSleepUntilMicroseconds(uint64_t microseconds);

#endif
