// A scripted machine for unit tests of the core: the emulated PC, a key
// script, a clock that moves only when the program waits, a log of tones,
// a fixed date and time, captured standard output, and an exit that returns
// to the test. Files are the host's real ones (platform/host/files.cpp).
#ifndef ZORVAPP_TESTS_SUPPORT_SCRIPTED_PLATFORM_H
#define ZORVAPP_TESTS_SUPPORT_SCRIPTED_PLATFORM_H

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

// A key script entry: a key code 0..255, or BreakKey for a Ctrl-Break.
const int BreakKey = -1;

struct Tone {
  uint16_t Hertz;
  uint64_t StartMicroseconds;
  uint64_t StopMicroseconds;  // 0 while sounding
};

struct ScriptedMachine {
  std::deque<int> Keys;
  bool Break = false;
  uint64_t NowMicroseconds = 0;
  std::vector<Tone> Tones;
  uint16_t Year = 1996, Month = 3, Day = 7, Hour = 9, Minute = 5;
  std::vector<char> ClockReads;  // 'D' for each date read, 'T' for each time read
  std::string StandardOutput;
  uint64_t KeysTaken = 0;
  // A Ctrl-Break pressed once this many keys have been taken (0: never), for
  // a break that comes while the program does not read keys.
  uint64_t BreakAfterKeysTaken = 0;
};

extern ScriptedMachine Machine;

// Fresh machine: PcReset, empty script, clock at zero.
void ResetMachine();

// Queues text as key codes, one byte each.
void TypeKeys(const std::string& bytes);
void TypeKey(int code);

// Exit code of a run that ran out of scripted keys.
const int OutOfKeys = -2;

// Runs body until it calls PlatformExit (its code is returned) or returns
// (-1), or until the key script is used up while the program waits (OutOfKeys).
int RunUntilExit(void (*body)());

// Screen cells, 1-based column and row.
uint8_t ScreenChar(int column, int row);
uint8_t ScreenAttribute(int column, int row);
// The characters of a row from column 'from' to column 'to', as bytes.
std::string ScreenText(int row, int from, int to);

#endif
