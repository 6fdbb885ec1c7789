// Palette fades and cursor control, straight on the VGA registers through
// the platform's ports: the cursor-disable bit of the CRT controller, the
// retrace bit of Input Status #1 and the DAC. The CRT controller and the
// status register are reached where the running mode puts them (3Bxh in
// mode 7), and a retrace wait gives up after about two frames, timed on the
// timer's channel 0 however it is set up, so a display whose retrace bit
// never changes slows the fades but cannot hang them. The display is the
// only record of the partly faded colours; SavedPalette is the one palette
// kept here.
// Calls the platform's ports, the timer watch and the console's Pause.
#include "console/palette.h"

#include "console/console.h"
#include "console/timer_watch.h"
#include "platform/platform.h"

PaletteEntry SavedPalette[256];

namespace {

// The Miscellaneous Output register's I/O address bit: set, the CRT
// controller and Input Status #1 are at 3D4h, 3D5h, 3DAh; clear, as in the
// monochrome mode 7, at 3B4h, 3B5h, 3BAh.
const uint16_t MiscOutputReadPort = 0x3CC;
const uint8_t ColourAddressBit = 0x01;
const uint16_t ColourPortBase = 0x3D0;
const uint16_t MonochromePortBase = 0x3B0;
const uint16_t CrtcIndexOffset = 0x4;
const uint16_t CrtcDataOffset = 0x5;
const uint16_t InputStatusOffset = 0xA;
const uint8_t CursorStartRegister = 0x0A;
const uint8_t CursorDisableBit = 0x20;
const uint8_t VerticalRetraceBit = 0x08;

// Two frames at 70 Hz, in timer clocks.
const uint32_t RetraceWaitClocks = 34091;

const uint16_t DacReadIndexPort = 0x3C7;
const uint16_t DacWriteIndexPort = 0x3C8;
const uint16_t DacDataPort = 0x3C9;

const uint16_t FadeSteps = 64;
const uint16_t FadeStepPauseMilliseconds = 5;

uint16_t PortBase() {
  return (PlatformInPort(MiscOutputReadPort) & ColourAddressBit) ? ColourPortBase : MonochromePortBase;
}

// Read-modify-write of Cursor Start, so that its scan-line bits stay.
void ChangeCursorStart(uint8_t setBits, uint8_t keepMask) {
  const uint16_t base = PortBase();
  PlatformOutPort(base + CrtcIndexOffset, CursorStartRegister);
  uint8_t value = PlatformInPort(base + CrtcDataOffset);
  PlatformOutPort(base + CrtcDataOffset, static_cast<uint8_t>((value & keepMask) | setBits));
}

bool InVerticalRetrace(uint16_t statusPort) { return (PlatformInPort(statusPort) & VerticalRetraceBit) != 0; }

uint8_t StepDown(uint8_t component) { return component > 0 ? component - 1 : 0; }

uint8_t StepToward(uint8_t component, uint8_t saved) {
  return component < saved ? component + 1 : component;
}

void FadeOutStep() {
  for (uint16_t index = 0; index < 256; ++index) {
    uint8_t red, green, blue;
    ReadPaletteEntry(static_cast<uint8_t>(index), &red, &green, &blue);
    WritePaletteEntry(static_cast<uint8_t>(index), StepDown(red), StepDown(green), StepDown(blue));
  }
}

void FadeInStep() {
  for (uint16_t index = 0; index < 256; ++index) {
    uint8_t red, green, blue;
    ReadPaletteEntry(static_cast<uint8_t>(index), &red, &green, &blue);
    const PaletteEntry& saved = SavedPalette[index];
    WritePaletteEntry(static_cast<uint8_t>(index), StepToward(red, saved.Red),
                      StepToward(green, saved.Green), StepToward(blue, saved.Blue));
  }
}

}  // namespace

void HideCursor() { ChangeCursorStart(CursorDisableBit, 0xFF); }

void ShowCursor() { ChangeCursorStart(0, static_cast<uint8_t>(~CursorDisableBit)); }

// A retrace already under way is let pass, so the return is always at the
// very start of one and a whole frame lies ahead of the caller; the timer
// ends a wait that the display never ends.
void WaitVerticalRetrace() {
  const uint16_t statusPort = PortBase() + InputStatusOffset;
  TimerWatch watch = StartTimerWatch();
  while (InVerticalRetrace(statusPort)) {
    if (TimerWatchClocks(watch) >= RetraceWaitClocks) return;
  }
  while (!InVerticalRetrace(statusPort)) {
    if (TimerWatchClocks(watch) >= RetraceWaitClocks) return;
  }
}

void ReadPaletteEntry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
  PlatformOutPort(DacReadIndexPort, index);
  *red = PlatformInPort(DacDataPort);
  *green = PlatformInPort(DacDataPort);
  *blue = PlatformInPort(DacDataPort);
}

void WritePaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PlatformOutPort(DacWriteIndexPort, index);
  PlatformOutPort(DacDataPort, red);
  PlatformOutPort(DacDataPort, green);
  PlatformOutPort(DacDataPort, blue);
}

void SavePalette() {
  for (uint16_t index = 0; index < 256; ++index) {
    PaletteEntry& entry = SavedPalette[index];
    ReadPaletteEntry(static_cast<uint8_t>(index), &entry.Red, &entry.Green, &entry.Blue);
  }
}

// Each step waits at least the pause and then for a fresh retrace, so the
// steps come no faster than one a frame and one each 5 ms.
void FadeOut() {
  for (uint16_t step = 0; step < FadeSteps; ++step) {
    Pause(FadeStepPauseMilliseconds);
    WaitVerticalRetrace();
    FadeOutStep();
  }
}

void FadeIn() {
  for (uint16_t step = 0; step < FadeSteps; ++step) {
    Pause(FadeStepPauseMilliseconds);
    WaitVerticalRetrace();
    FadeInStep();
  }
}

void RestorePalette() {
  WaitVerticalRetrace();
  for (uint16_t index = 0; index < 256; ++index) {
    const PaletteEntry& saved = SavedPalette[index];
    WritePaletteEntry(static_cast<uint8_t>(index), saved.Red, saved.Green, saved.Blue);
  }
}
