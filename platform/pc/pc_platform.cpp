// The functions of platform.h that the emulated PC answers by itself: video
// mode, screen size and display page, screen memory, the BIOS cursor and
// the I/O ports. The host program and the test binaries both link this; they
// bind the rest themselves.
#include <cstring>

#include "platform/pc/pc.h"
#include "platform/platform.h"

uint8_t PlatformVideoMode() { return PcVideoMode; }

void PlatformSetVideoMode(uint8_t mode) { PcSetVideoMode(mode); }

uint8_t PlatformScreenColumns() { return PcScreenColumns; }

uint8_t PlatformScreenRows() { return PcScreenRows; }

void PlatformSelectDisplayPage(uint8_t page) { PcDisplayPage = page; }

uint8_t PlatformReadScreenByte(uint16_t offset) {
  return offset < ScreenBytes ? PcScreenMemory[offset] : 0;
}

void PlatformWriteScreenByte(uint16_t offset, uint8_t value) {
  if (offset < ScreenBytes) PcScreenMemory[offset] = value;
}

// The emulated PC has one text memory; mode 7's B000h segment has no
// separate copy here.
void PlatformCopyToScreen(const uint8_t* cells) { std::memcpy(PcScreenMemory, cells, ScreenBytes); }

void PlatformGetCursorPosition(uint8_t* column, uint8_t* row) {
  *column = PcCursorColumn;
  *row = PcCursorRow;
}

void PlatformSetCursorPosition(uint8_t column, uint8_t row) {
  PcCursorColumn = column;
  PcCursorRow = row;
}

uint8_t PlatformInPort(uint16_t port) { return PcInPort(port); }

void PlatformOutPort(uint16_t port, uint8_t value) { PcOutPort(port, value); }
