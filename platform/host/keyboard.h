// The keyboard decoder: the bytes that standard input gives, turned into the
// PC's key codes, the Ctrl-Break and the terminal's replies. Pure: no I/O
// and no clock. The Escape key types nothing and loses nothing: an ESC that
// ends a read may be that key alone, so what comes in a later read is taken
// as typed, unless it goes on with a key's sequence that a slow link split
// ("[" or "O" next and then the rest of a key's sequence: "[x" or "Oscar"
// is typed), or with a reply's string while a reply is awaited. An
// ESC with more in the same read is a sequence, or Alt with a key, which is
// dropped whole. On a socket (a door on a TCP link) telnet commands are
// taken out first; on a terminal or a pipe every byte is typed as it is.
// In code page 437 a whole UTF-8 character in one read is taken as that
// character: a UTF-8 caller behind a BBS that converts only the output.
// Used by host_platform.cpp; calls cp437/cp437.h for typed UTF-8.
#ifndef ZORVAPP_PLATFORM_HOST_KEYBOARD_H
#define ZORVAPP_PLATFORM_HOST_KEYBOARD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What some input gave: key codes in order (a key without a character is
// 0 and then its PC scan code), the terminal's OSC, DA1, XTVERSION and
// cursor position replies whole (an OSC or XTVERSION answer always handed
// on ended by ESC \, whatever ended it), whether Ctrl-C (or telnet's Interrupt Process or Break) was typed,
// and how many of the keys came before the first,
// and whether Ctrl-L asked for the screen to be drawn anew. From a telnet
// client also: the window size its NAWS last gave (0 x 0: none), whether it
// has said what it does about NAWS (a size, or a refusal), whether it
// offered NAWS, and the answers to send back to its negotiation.
struct KeyboardOutput {
  std::string Keys;
  std::vector<std::string> Replies;
  bool Break = false;
  size_t KeysBeforeBreak = 0;
  bool Redraw = false;
  int WindowColumns = 0;
  int WindowRows = 0;
  bool WindowSizeSettled = false;
  bool WindowSizeOffered = false;
  std::string TelnetAnswers;
};

enum class KeyboardState : uint8_t {
  Ground, Escape, LoneEscape, EscapeIntermediate, Csi, CsiLinux, Ss3, Osc, OscEscape, ReplyEscape,
  ControlString, ControlStringEscape, Mouse
};

enum class TelnetState : uint8_t { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

// An option's state on one side, as RFC 1143 keeps it: the program never
// asks for an option to be turned off, so it never waits for a WONT or
// DONT. Refused is No after a refusal was sent: a request for it again,
// with nothing changed, gets no answer, so an option loop costs one answer.
enum class OptionState : uint8_t { No, Yes, WantYes, Refused };

// A subnegotiation longer than this lost its SE: it ends there, so that a
// damaged one cannot swallow the rest of the interview.
const size_t LongestSubnegotiation = 64;

struct KeyboardDecoder {
  bool Utf8 = false;
  bool TelnetLink = false;  // telnet commands are taken out (a socket)
  // Set by the caller while the terminal owes an answer: an ESC that ended
  // a read then opens a string (OSC, DCS, ...) as in one read.
  bool RepliesAwaited = false;
  TelnetState Telnet = TelnetState::Data;
  uint8_t TelnetVerb = 0;  // WILL, WONT, DO or DONT, before its option
  OptionState Ours[256] = {};    // options of the program's side (WILL/WONT)
  OptionState Theirs[256] = {};  // options of the client's side (DO/DONT)
  std::string Subnegotiation;  // its bytes after SB, IAC IAC as one 255
  KeyboardState State = KeyboardState::Ground;
  std::string Sequence;   // the escape sequence so far, ESC included
  // The sequence began in a read after its ESC, the Escape key's alone: it
  // is a key only if it ends as one, else its bytes were typed.
  bool AfterEscapeKey = false;
  bool Overlong = false;  // the sequence outgrew Sequence; it is dropped
  int MouseMissing = 0;   // characters of an X10 mouse report still to come
  bool MouseContinued = false;  // within a two-byte UTF-8 coordinate
  bool AfterCr = false;   // an LF or NUL right after CR is part of its Enter
  int Utf8Missing = 0;    // continuation bytes still to come
  uint32_t Utf8Code = 0;
  uint32_t Utf8Least = 0;  // smallest code point of this length (no overlongs)
};

// A fresh decoder: UTF-8 typed text in a UTF-8 locale, else each byte is
// the code page 437 code itself; telnet commands taken out on a telnet link.
void KeyboardStart(KeyboardDecoder& decoder, bool utf8, bool telnetLink);
// The charset settled at the start's end: typed text is read in it from now
// on.
void KeyboardTellUtf8(KeyboardDecoder& decoder, bool utf8);

// Decodes bytes in the order they arrived, however the reads split them.
void KeyboardFeed(KeyboardDecoder& decoder, const uint8_t* bytes, size_t length, KeyboardOutput& output);

#endif
