// The keyboard decoder: the bytes that standard input gives, turned into the
// PC's key codes, the Ctrl-Break and the terminal's replies. Pure: no I/O,
// and time comes from the caller, who also says when input has ended. Used
// by host_platform.cpp; calls cp437/cp437.h for typed UTF-8.
#ifndef ZORVAPP_PLATFORM_HOST_KEYBOARD_H
#define ZORVAPP_PLATFORM_HOST_KEYBOARD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How long a lone Escape waits for the rest of a sequence before it counts
// as the Escape key.
const uint64_t EscapeWaitMilliseconds = 50;

// What some input gave: key codes in order (a key without a character is
// 0 and then its PC scan code), the terminal's OSC and DA1 replies whole
// (introducer and terminator included), and whether Ctrl-C was typed.
struct KeyboardOutput {
  std::string Keys;
  std::vector<std::string> Replies;
  bool Break = false;
};

enum class KeyboardState : uint8_t {
  Ground, Escape, EscapeIntermediate, Csi, CsiLinux, Ss3, Osc, OscEscape
};

struct KeyboardDecoder {
  bool Utf8 = false;
  KeyboardState State = KeyboardState::Ground;
  std::string Sequence;   // the escape sequence so far, ESC included
  bool Overlong = false;  // the sequence outgrew Sequence; it is dropped
  uint64_t EscapeAt = 0;  // when the Escape that opened Sequence came
  bool AfterCr = false;   // an LF or NUL right after CR is part of its Enter
  int Utf8Missing = 0;    // continuation bytes still to come
  uint32_t Utf8Code = 0;
  uint32_t Utf8Least = 0;  // smallest code point of this length (no overlongs)
};

// A fresh decoder: UTF-8 typed text in a UTF-8 locale, else each byte is
// the code page 437 code itself.
void KeyboardStart(KeyboardDecoder& decoder, bool utf8);

// Decodes bytes that arrived at nowMilliseconds.
void KeyboardFeed(KeyboardDecoder& decoder, const uint8_t* bytes, size_t length,
                  uint64_t nowMilliseconds, KeyboardOutput& output);

// True while a lone Escape waits; KeyboardEscapeDeadline is then the time
// at which KeyboardIdle makes it the Escape key.
bool KeyboardEscapeWaiting(const KeyboardDecoder& decoder);
uint64_t KeyboardEscapeDeadline(const KeyboardDecoder& decoder);
void KeyboardIdle(KeyboardDecoder& decoder, uint64_t nowMilliseconds, KeyboardOutput& output);

// Input has ended: a waiting Escape is the Escape key, anything unfinished
// is dropped.
void KeyboardEnd(KeyboardDecoder& decoder, KeyboardOutput& output);

#endif
