// The presenter's append buffer. See presenter_bytes.h.
#include "platform/host/presenter_bytes.h"

#include <cstring>

// Start and End both begin at 8, not 0, so that PresenterBracket can later put its opener in front
// without moving the frame.
void PresenterBytesClear(PresenterBytes& out) {
  out.Start = PresenterBytesFront;
  out.End = PresenterBytesFront;
}

bool PresenterBytesEmpty(const PresenterBytes& out) { return out.End == out.Start; }

// The capacity holds the largest frame; a byte beyond it is dropped rather
// than written past the end.
void PresenterAppendChar(PresenterBytes& out, char c) {
  if (out.End < out.Capacity) out.Data[out.End++] = c;
}

void PresenterAppend(PresenterBytes& out, const char* text) {
  for (; *text != 0; ++text) PresenterAppendChar(out, *text);
}

void PresenterAppendNumber(PresenterBytes& out, unsigned number) {
  // Ten digits are enough for the largest 32-bit value, 4294967295.
  char digits[10];
  int count = 0;
  // The remainders come out lowest digit first, so 25 is stored as 5, 2 and read backwards below.
  // Testing at the end lets 0 still give one digit.
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (count > 0) PresenterAppendChar(out, digits[--count]);
}

void PresenterAppendHexByte(PresenterBytes& out, uint8_t value) {
  static const char Digits[] = "0123456789abcdef";
  PresenterAppendChar(out, Digits[value >> 4]);
  PresenterAppendChar(out, Digits[value & 15]);
}

// Three bytes reach up to U+FFFF, the highest point this may be given. U+2588 becomes E2 96 88.
void PresenterAppendUtf8(PresenterBytes& out, uint32_t point) {
  if (point < 0x80) {
    PresenterAppendChar(out, static_cast<char>(point));
  } else if (point < 0x800) {
    PresenterAppendChar(out, static_cast<char>(0xC0 | (point >> 6)));
    PresenterAppendChar(out, static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    PresenterAppendChar(out, static_cast<char>(0xE0 | (point >> 12)));
    PresenterAppendChar(out, static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    PresenterAppendChar(out, static_cast<char>(0x80 | (point & 0x3F)));
  }
}

void PresenterBracket(PresenterBytes& out) {
  // The opener fills the front room exactly, so Start becomes 0. Bytes appended after this call
  // fall outside the brackets.
  out.Start = PresenterBytesFront - (sizeof SynchronizedUpdateOn - 1);
  std::memcpy(out.Data + out.Start, SynchronizedUpdateOn, sizeof SynchronizedUpdateOn - 1);
  PresenterAppend(out, SynchronizedUpdateOff);
}
