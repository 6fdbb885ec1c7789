// The functions of platform.h that the emulated PC answers by itself: video
// mode, screen size and display page, screen memory, the BIOS cursor and
// the I/O ports. The host program and the test binaries both link this; they
// bind the rest themselves.
#include <cstring>

#include "platform/pc/pc.h"
#include "platform/platform.h"

uint8_t PlatformVideoMode() { return Pc.VideoMode; }

void PlatformSetVideoMode(uint8_t mode) { PcSetVideoMode(mode); }

uint8_t PlatformScreenColumns() { return Pc.ScreenColumns; }

uint8_t PlatformScreenRows() { return Pc.ScreenRows; }

void PlatformSelectDisplayPage(uint8_t page) { Pc.DisplayPage = page; }

uint8_t PlatformReadScreenByte(uint16_t offset) {
  return offset < ScreenBytes ? Pc.ScreenMemory[offset] : 0;
}

void PlatformWriteScreenByte(uint16_t offset, uint8_t value) {
  if (offset < ScreenBytes) Pc.ScreenMemory[offset] = value;
}

// The emulated PC has one text memory; mode 7's B000h segment has no
// separate copy here.
void PlatformCopyToScreen(const uint8_t* cells) { std::memcpy(Pc.ScreenMemory, cells, ScreenBytes); }

void PlatformGetCursorPosition(uint8_t* column, uint8_t* row) {
  *column = Pc.CursorColumn;
  *row = Pc.CursorRow;
}

void PlatformSetCursorPosition(uint8_t column, uint8_t row) {
  Pc.CursorColumn = column;
  Pc.CursorRow = row;
}

uint8_t PlatformInPort(uint16_t port) { return PcInPort(port); }

void PlatformOutPort(uint16_t port, uint8_t value) { PcOutPort(port, value); }
