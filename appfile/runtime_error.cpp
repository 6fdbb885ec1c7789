// The run-time error stop. See runtime_error.h.
#include "appfile/runtime_error.h"

#include "console/console.h"
#include "console/palette.h"
#include "platform/platform.h"

namespace {

char* PutDecimalDigits(char* out, uint8_t code) {
  out[0] = static_cast<char>('0' + code / 100);
  out[1] = static_cast<char>('0' + code / 10 % 10);
  out[2] = static_cast<char>('0' + code % 10);
  return out + 3;
}

char* PutHexDigits(char* out, uint16_t value) {
  const char* digits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = digits[(value >> shift) & 0xF];
  return out;
}

char* PutLiteral(char* out, const char* literal) {
  while (*literal != 0) *out++ = *literal++;
  return out;
}

}  // namespace

uint8_t FileErrorCode;

void CheckFileResult(CheckLocation location) {
  if (FileErrorCode != 0) RuntimeErrorStop(FileErrorCode, location);
}

// The stop happens with the display faded to black and the cursor hidden;
// both come back first so that the report can be read and the applicant's
// screen does not stay dark. The report stands on a free row, not after the
// stem inside the file-name box.
void RuntimeErrorStop(uint8_t code, CheckLocation location) {
  RestorePalette();
  ShowCursor();
  MoveCursorToFreeRow();
  char report[40];
  char* end = PutLiteral(report, "Runtime error ");
  end = PutDecimalDigits(end, code);
  end = PutLiteral(end, " at ");
  end = PutHexDigits(end, static_cast<uint16_t>(location >> 16));
  *end++ = ':';
  end = PutHexDigits(end, static_cast<uint16_t>(location & 0xFFFF));
  end = PutLiteral(end, ".\r\n");
  PlatformFinishScreenForReport();
  PlatformWriteStandardOutput(report, static_cast<uint16_t>(end - report));
  PlatformExit(code);
}
