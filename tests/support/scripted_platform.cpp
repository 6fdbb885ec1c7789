// The scripted machine's bindings of platform.h and of the emulated PC's
// clock. See scripted_platform.h.
#include "tests/support/scripted_platform.h"

#include <csetjmp>

#include "platform/pc/pc.h"
#include "platform/platform.h"

// Binds the platform calls and the emulated PC's clock to Machine, so a test can script the input
// beforehand and read the effects afterwards. Keys go from the queue to the program through
// PlatformWaitForKey and PlatformTakeKey, while tones, clock reads and output are logged. Time
// moves only by pauses and sleeps. PlatformExit and a used-up script jump back into RunUntilExit,
// which must still be running then.
ScriptedMachine Machine;

namespace {
std::jmp_buf ExitJump;
}

// The emulated PC lives in Pc, outside Machine, so it takes a reset of its own.
void ResetMachine() {
  Machine = ScriptedMachine();
  PcReset();
}

void TypeKeys(const std::string& bytes) {
  // Through unsigned char, byte 0xFF queues as 255. As a signed char it would be -1, which is
  // BreakKey.
  for (unsigned char c : bytes) Machine.Keys.push_back(c);
}

void TypeKey(int code) { Machine.Keys.push_back(code); }

int RunUntilExit(void (*body)()) {
  // setjmp gives 0 on the first pass, which runs the body; a longjmp comes back here with its own
  // code.
  int code = setjmp(ExitJump);
  if (code != 0) return code == 1000 ? 0 : code;
  body();
  return -1;
}

// Two bytes per cell, character first: column 80 of row 25 is at (24 * 80 + 79) * 2 = 3998.
uint8_t ScreenChar(int column, int row) { return Pc.ScreenMemory[((row - 1) * 80 + column - 1) * 2]; }

uint8_t ScreenAttribute(int column, int row) {
  return Pc.ScreenMemory[((row - 1) * 80 + column - 1) * 2 + 1];
}

std::string ScreenText(int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text += static_cast<char>(ScreenChar(column, row));
  return text;
}

uint64_t PcNowMicroseconds() { return Machine.NowMicroseconds; }

void PcSleepUntilMicroseconds(uint64_t microseconds) {
  if (microseconds > Machine.NowMicroseconds) Machine.NowMicroseconds = microseconds;
}

// A script entry for a break sets the break and is consumed here, so the
// program sees it at its next key read or console write.
void PlatformWaitForKey() {
  while (!Machine.Keys.empty() && Machine.Keys.front() == BreakKey) {
    Machine.Keys.pop_front();
    Machine.Break = true;
  }
  // Tested before the empty queue, so a script that ends in BreakKey gives a break and not
  // OutOfKeys.
  if (Machine.Break) return;
  if (Machine.Keys.empty()) std::longjmp(ExitJump, OutOfKeys);
}

uint8_t PlatformTakeKey() {
  int code = Machine.Keys.front();
  Machine.Keys.pop_front();
  ++Machine.KeysTaken;
  // Counted first, so a limit of 3 raises the break while the third key is handed out, and 0 never
  // matches.
  if (Machine.KeysTaken == Machine.BreakAfterKeysTaken) Machine.Break = true;
  return static_cast<uint8_t>(code);
}

bool PlatformBreakPending() { return Machine.Break; }

void PlatformAnswersComplete() {}

void PlatformStartTone(uint16_t hertz) { Machine.Tones.push_back({hertz, Machine.NowMicroseconds, 0}); }

void PlatformStopTone() {
  // Only a tone still open is closed; a second stop keeps the first stop's time.
  if (!Machine.Tones.empty() && Machine.Tones.back().StopMicroseconds == 0) {
    Machine.Tones.back().StopMicroseconds = Machine.NowMicroseconds;
  }
}

void PlatformPause(uint16_t milliseconds) { Machine.NowMicroseconds += milliseconds * 1000ull; }

void PlatformReadDate(uint16_t* year, uint16_t* month, uint16_t* day) {
  Machine.ClockReads.push_back('D');
  *year = Machine.Year;
  *month = Machine.Month;
  *day = Machine.Day;
}

void PlatformReadTime(uint16_t* hour, uint16_t* minute) {
  Machine.ClockReads.push_back('T');
  *hour = Machine.Hour;
  *minute = Machine.Minute;
}

void PlatformFinishScreenForReport() {}

void PlatformHoldClosingScreen() {}

void PlatformWriteStandardOutput(const char* bytes, uint16_t length) {
  Machine.StandardOutput.append(bytes, length);
}

// setjmp cannot carry 0, so exit code 0 travels as 1000.
void PlatformExit(uint8_t code) { std::longjmp(ExitJump, code == 0 ? 1000 : code); }
