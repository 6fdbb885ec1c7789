// The emulated PC's hardware state and its ports. See pc.h.
#include "platform/pc/pc.h"

#include <cstring>

PcHardware Pc;
void (*PcPortWriteObserver)(uint16_t port, uint8_t value);

namespace {

// The I/O address bit that the BIOS sets with each mode: only the
// monochrome mode 7 clears it.
const uint8_t ColourModeMiscOutput = 0x67;
const uint8_t MonochromeModeMiscOutput = 0x66;

// The 64 EGA-compatible colours that the BIOS puts in DAC entries 0..63 for
// the text modes: bits 0..2 add two thirds of blue, green, red, bits 3..5
// one third.
void EgaEntry(uint8_t index, uint8_t rgb[3]) {
  rgb[0] = ((index >> 2) & 1) * 42 + ((index >> 5) & 1) * 21;
  rgb[1] = ((index >> 1) & 1) * 42 + ((index >> 4) & 1) * 21;
  rgb[2] = (index & 1) * 42 + ((index >> 3) & 1) * 21;
}

// Entries 64..255 as the VGA BIOS default 256-colour table has them: nine
// runs of 24 hues from 32 on (three intensities, three saturations each),
// then black from 248.
void DefaultTableEntry(uint8_t index, uint8_t rgb[3]) {
  static const uint8_t Levels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // Each hue step names the level (0..4) of red, green and blue.
  static const uint8_t Hues[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  if (index < 248) {
    const uint8_t* level = Levels[(index - 32) / 24];
    const uint8_t* hue = Hues[(index - 32) % 24];
    for (int c = 0; c < 3; ++c) rgb[c] = level[hue[c]];
  } else {
    rgb[0] = rgb[1] = rgb[2] = 0;
  }
}

// The first moment after 'microseconds' at which bit 3 of Input Status #1
// changes: the end of the retrace in progress, or the start of the next.
uint64_t NextStatusChange(uint64_t microseconds) {
  uint64_t nanoseconds = microseconds * 1000;
  uint64_t frameStart = nanoseconds - nanoseconds % PcFrameNanoseconds;
  uint64_t retraceEnd = frameStart + PcRetraceMicroseconds * 1000;
  uint64_t change = nanoseconds < retraceEnd ? retraceEnd : frameStart + PcFrameNanoseconds;
  return (change + 999) / 1000;
}

// Input Status #1 as a loop of reads sees it, without letting it spin. While
// the register cannot have changed since the last read, a loop would read
// the same value until the next change: the read sleeps until then and
// gives the new value, as read at that moment. Otherwise it gives the
// register as it stands.
uint8_t ReadInputStatus() {
  uint64_t now = PcNowMicroseconds();
  if (Pc.Ports.StatusReadBefore && now < NextStatusChange(Pc.Ports.LastStatusMicroseconds)) {
    now = NextStatusChange(Pc.Ports.LastStatusMicroseconds);
    PcSleepUntilMicroseconds(now);
  }
  Pc.Ports.StatusReadBefore = true;
  Pc.Ports.LastStatusMicroseconds = now;
  Pc.Ports.AttributeFlipFlopData = false;
  return PcInRetrace(now) ? 0x08 : 0x00;
}

// The CRT controller and Input Status #1 answer at 3Bxh or at 3Dxh as the
// I/O address bit says; the functions below take a port by its 3Dxh name.
bool DecodedAtColourAddresses() { return (Pc.MiscOutput & PcColourAddressBit) != 0; }

uint8_t ReadStatusRegister() {
  if (Pc.RetraceBitStuck) {
    Pc.Ports.AttributeFlipFlopData = false;
    return 0x08;
  }
  return ReadInputStatus();
}

uint8_t ReadCrtcOrStatus(uint16_t colourPort) {
  switch (colourPort) {
    case 0x3D4: return Pc.CrtcIndex;
    case 0x3D5: return Pc.CrtcIndex < sizeof Pc.CrtcRegisters ? Pc.CrtcRegisters[Pc.CrtcIndex] : 0xFF;
    case 0x3DA: return ReadStatusRegister();
    default: return 0xFF;
  }
}

void WriteCrtc(uint16_t colourPort, uint8_t value) {
  if (colourPort == 0x3D4) {
    Pc.CrtcIndex = value;
  } else if (colourPort == 0x3D5 && Pc.CrtcIndex < sizeof Pc.CrtcRegisters) {
    Pc.CrtcRegisters[Pc.CrtcIndex] = value;
  }
}

// Whether the port is one of the CRT controller's and status register's,
// in either group; gives its 3Dxh form and whether it is decoded now.
bool CrtcStatusPort(uint16_t port, uint16_t* colourPort, bool* decoded) {
  const uint16_t low = port & 0x0F;
  if ((port & 0xFFF0) != 0x3B0 && (port & 0xFFF0) != 0x3D0) return false;
  if (low != 0x4 && low != 0x5 && low != 0xA) return false;
  *colourPort = static_cast<uint16_t>(0x3D0 | low);
  *decoded = ((port & 0xFFF0) == 0x3D0) == DecodedAtColourAddresses();
  return true;
}

void LatchTimer() {
  uint64_t now = PcNowMicroseconds();
  if (Pc.Ports.TimerLatchedBefore && now == Pc.Ports.LastLatchMicroseconds) {
    PcSleepUntilMicroseconds(now + 1);
    now = PcNowMicroseconds();
  }
  Pc.Ports.TimerLatchedBefore = true;
  Pc.Ports.LastLatchMicroseconds = now;
  Pc.Ports.TimerLatch = PcTimerCount(now);
  Pc.Ports.TimerHighByteNext = false;
}

uint8_t ReadTimerByte() {
  PcPortSequence& ports = Pc.Ports;
  const uint8_t value = static_cast<uint8_t>(ports.TimerHighByteNext ? ports.TimerLatch >> 8 : ports.TimerLatch);
  ports.TimerHighByteNext = !ports.TimerHighByteNext;
  return value;
}

uint8_t ReadDacData() {
  uint8_t value = Pc.Dac[Pc.Ports.DacReadIndex][Pc.Ports.DacReadComponent];
  if (++Pc.Ports.DacReadComponent == 3) {
    Pc.Ports.DacReadComponent = 0;
    ++Pc.Ports.DacReadIndex;
  }
  return value;
}

void WriteDacData(uint8_t value) {
  Pc.Ports.DacWriteLatch[Pc.Ports.DacWriteComponent] = value & 0x3F;
  if (++Pc.Ports.DacWriteComponent == 3) {
    std::memcpy(Pc.Dac[Pc.Ports.DacWriteIndex], Pc.Ports.DacWriteLatch, 3);
    Pc.Ports.DacWriteComponent = 0;
    ++Pc.Ports.DacWriteIndex;
  }
}

void WriteAttributeController(uint8_t value) {
  if (!Pc.Ports.AttributeFlipFlopData) {
    Pc.Ports.AttributeIndex = value & 0x1F;
  } else if (Pc.Ports.AttributeIndex < 16) {
    Pc.AttributeMap[Pc.Ports.AttributeIndex] = value & 0x3F;
  }
  Pc.Ports.AttributeFlipFlopData = !Pc.Ports.AttributeFlipFlopData;
}

}  // namespace

void PcStandardPaletteEntry(uint8_t index, uint8_t rgb[3]) {
  if (index < 64) {
    EgaEntry(index, rgb);
  } else {
    DefaultTableEntry(index, rgb);
  }
}

uint16_t PcTimerCount(uint64_t microseconds) {
  const uint64_t clocks =
      microseconds / 1000000 * PcTimerHertz + microseconds % 1000000 * PcTimerHertz / 1000000;
  const uint32_t reload = Pc.TimerReload == 0 ? 0x10000 : Pc.TimerReload;
  if (Pc.TimerMode == 2) return static_cast<uint16_t>(reload - clocks % reload);
  const uint32_t even = reload & ~1u;
  return static_cast<uint16_t>(even - (clocks * 2) % even);
}

void PcSetVideoMode(uint8_t mode) {
  Pc.VideoMode = mode;
  Pc.MiscOutput = mode == 7 ? MonochromeModeMiscOutput : ColourModeMiscOutput;
  for (int i = 0; i < ScreenBytes; i += 2) {
    Pc.ScreenMemory[i] = ' ';
    Pc.ScreenMemory[i + 1] = 0x07;
  }
  Pc.CursorColumn = 0;
  Pc.CursorRow = 0;
  Pc.ScreenColumns = mode <= 1 ? 40 : 80;
  Pc.ScreenRows = 25;
  Pc.DisplayPage = 0;
}

void PcReset() {
  Pc = PcHardware();
  PcSetVideoMode(3);
  Pc.CrtcRegisters[PcCrtcCursorStart] = 0x0D;
  Pc.CrtcRegisters[0x0B] = 0x0E;
  for (int i = 0; i < 256; ++i) PcStandardPaletteEntry(static_cast<uint8_t>(i), Pc.Dac[i]);
  static const uint8_t TextMap[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  std::memcpy(Pc.AttributeMap, TextMap, sizeof TextMap);
  Pc.TimerMode = 3;
}

bool PcInRetrace(uint64_t microseconds) {
  return (microseconds * 1000) % PcFrameNanoseconds < PcRetraceMicroseconds * 1000;
}

bool PcCursorHidden() { return (Pc.CrtcRegisters[PcCrtcCursorStart] & PcCursorDisableBit) != 0; }

void PcShowCursor() { Pc.CrtcRegisters[PcCrtcCursorStart] &= static_cast<uint8_t>(~PcCursorDisableBit); }

uint8_t PcCursorColumn() { return Pc.CursorColumn; }
uint8_t PcCursorRow() { return Pc.CursorRow; }

const uint8_t* PcScreenMemory() { return Pc.ScreenMemory; }

uint8_t* PcTextColourRgb(uint8_t colour) { return Pc.Dac[Pc.AttributeMap[colour]]; }

uint8_t PcInPort(uint16_t port) {
  uint16_t colourPort;
  bool decoded;
  if (CrtcStatusPort(port, &colourPort, &decoded)) return decoded ? ReadCrtcOrStatus(colourPort) : 0xFF;
  switch (port) {
    case 0x3CC: return Pc.MiscOutput;
    case 0x40: return ReadTimerByte();
    case 0x3C1: return Pc.Ports.AttributeIndex < 16 ? Pc.AttributeMap[Pc.Ports.AttributeIndex] : 0;
    case 0x3C7: return Pc.Ports.DacLastWasRead ? 0x03 : 0x00;
    case 0x3C8: return Pc.Ports.DacWriteIndex;
    case 0x3C9: return ReadDacData();
    default: return 0xFF;
  }
}

void PcOutPort(uint16_t port, uint8_t value) {
  uint16_t colourPort;
  bool decoded;
  if (CrtcStatusPort(port, &colourPort, &decoded)) {
    if (decoded) WriteCrtc(colourPort, value);
    if (PcPortWriteObserver) PcPortWriteObserver(port, value);
    return;
  }
  switch (port) {
    case 0x3C2: Pc.MiscOutput = value; break;
    case 0x43:
      if (value == 0x00) LatchTimer();
      break;
    case 0x3C0: WriteAttributeController(value); break;
    case 0x3C7:
      Pc.Ports.DacReadIndex = value;
      Pc.Ports.DacReadComponent = 0;
      Pc.Ports.DacLastWasRead = true;
      break;
    case 0x3C8:
      Pc.Ports.DacWriteIndex = value;
      Pc.Ports.DacWriteComponent = 0;
      Pc.Ports.DacLastWasRead = false;
      break;
    case 0x3C9: WriteDacData(value); break;
    default: break;
  }
  if (PcPortWriteObserver) PcPortWriteObserver(port, value);
}
