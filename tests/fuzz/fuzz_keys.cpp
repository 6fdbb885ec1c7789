// Fuzz target for the keyboard decoder. The input is a script: each step
// types a character, Enter, Backspace or Ctrl-C, presses a cursor or
// function key or the Escape key alone (its ESC last in a read), or has the
// link carry what a terminal or a telnet client sends unasked (replies
// ended by BEL, ESC \ or a lone ESC, control strings, mouse reports, telnet
// commands and subnegotiations). The bytes go to the decoder in pieces of
// the script's choosing; a reply is awaited all along or never. Property:
// the decoder gives exactly the keys typed, in order, every key after an
// Escape among them, the break exactly when one was typed, and every OSC
// reply whole: never a byte that the script did not type.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cp437/cp437.h"
#include "platform/host/keyboard.h"
#include "tests/fuzz/fuzz_script.h"

namespace {

struct Expected {
  std::string Bytes;
  std::string Keys;
  std::vector<std::string> Replies;
  bool Break = false;
  // The last Enter was a lone CR and only telnet commands came since: an LF
  // now would be that Enter's own.
  bool CrPending = false;
  // Likewise a reply ended by a lone ESC: a "\\" now would be its ST.
  bool LoneEscPending = false;
  bool LoneEscBefore = false;  // so it was before this step
  // The Escape key was pressed and only telnet commands came since: a "["
  // or "O" typed now would go on with a key's sequence that a link split,
  // and while a reply is awaited, a string's introducer would open it.
  bool EscapeKeyBefore = false;
  std::vector<size_t> Cuts;    // offsets where a read must end
  std::vector<size_t> Joined;  // offsets where a read must not end
};

const uint8_t Esc = 0x1B;

std::string Printable(Script& s, size_t most) {
  std::string text;
  size_t length = s.Next() % (most + 1);
  for (size_t i = 0; i < length; ++i) text += static_cast<char>(0x20 + s.Next() % 0x5F);
  return text;
}

struct NamedKey {
  const char* Bytes;
  uint8_t Scan;
};

const NamedKey CursorKeys[] = {
    {"\x1b[A", 72}, {"\x1b[B", 80}, {"\x1b[C", 77}, {"\x1b[D", 75}, {"\x1bOA", 72}, {"\x1b[1;5D", 75},
    {"\x1b[H", 71}, {"\x1b[F", 79}, {"\x1b[3~", 83}, {"\x1b[1~", 71}, {"\x1b[4~", 79}, {"\x1bOP", 59},
    {"\x1b[15~", 63}, {"\x1b[[A", 59}, {"\x1b[21~", 68}, {"\x1b[K", 79},
};

bool GoesOnAfterEscapeKey(uint8_t code, bool awaited) {
  bool string = code == ']' || code == 'P' || code == 'X' || code == '^' || code == '_';
  return code == '[' || code == 'O' || (awaited && string);
}

// Any code a field can take but 127, which a terminal sends for Backspace.
void TypeCharacter(Script& s, bool utf8, bool awaited, bool escapeKeyBefore, Expected& e) {
  uint8_t code = static_cast<uint8_t>(0x20 + s.Next() % 0xE0);
  if (code == 0x7F) code = 0x7E;
  if (code == '\\' && e.LoneEscBefore) code = '/';
  if (escapeKeyBefore && GoesOnAfterEscapeKey(code, awaited)) code = 'o';
  e.Keys += static_cast<char>(code);
  if (code == 0xFF) {
    e.Bytes += utf8 ? Cp437ToUtf8(code) : std::string("\xff\xff");
  } else if (code >= 0x80 && utf8) {
    e.Bytes += Cp437ToUtf8(code);
  } else {
    // In code page 437 a person's keys come one a read: a continuation byte
    // in the read of a lead byte before it would make a UTF-8 character.
    if (code >= 0x80 && code <= 0xBF) e.Cuts.push_back(e.Bytes.size());
    e.Bytes += static_cast<char>(code);
  }
}

void Enter(Script& s, Expected& e) {
  static const char* const Forms[] = {"\r", "\n", "\r\n"};
  uint8_t form = s.Next() % 4;
  if (form == 1 && e.CrPending) form = 0;
  e.Bytes += form < 3 ? std::string(Forms[form]) : std::string("\r\0", 2);
  e.Keys += '\r';
  e.CrPending = form == 0;
}

// A reply ended by a lone ESC: the next input may be anything.
// A string or report the terminal sends unasked is only taken whole with its
// ESC in the same read: split after it, it would be what follows the Escape
// key alone, which is typed unless it ends as a key's sequence.
void JoinAfterEsc(bool awaited, Expected& e) {
  if (!awaited) e.Joined.push_back(e.Bytes.size() + 1);
}

void ColourReply(Script& s, bool awaited, Expected& e) {
  JoinAfterEsc(awaited, e);
  std::string body = "\x1b]4;" + std::to_string(s.Next() % 20) + ";rgb:" + Printable(s, 12);
  switch (s.Next() % 3) {
    case 0: e.Bytes += body + "\x07"; e.Replies.push_back(body + "\x07"); break;
    case 1: e.Bytes += body + "\x1b\\"; e.Replies.push_back(body + "\x1b\\"); break;
    default:
      e.Bytes += body + "\x1b";
      e.Replies.push_back(body + "\x1b\\");
      e.LoneEscPending = true;
      break;
  }
}

void ControlString(Script& s, bool awaited, Expected& e) {
  static const char Introducers[] = "PX^_";
  JoinAfterEsc(awaited, e);
  char introducer = Introducers[s.Next() % 4];
  // Now and then an XTVERSION answer, which is handed on.
  std::string body = (introducer == 'P' && (s.Next() & 1)) ? ">|" + Printable(s, 20) : Printable(s, 40);
  e.Bytes += Esc;
  e.Bytes += introducer;
  e.Bytes += body;
  e.Bytes += (s.Next() & 1) ? "\x1b\\" : "\x07";
  if (introducer == 'P' && body.compare(0, 2, ">|") == 0) e.Replies.push_back("\x1bP" + body + "\x1b\\");
}

void Report(Script& s, bool awaited, Expected& e) {
  JoinAfterEsc(awaited, e);
  static const char* const Reports[] = {"\x1b[?1;2c", "\x1b[=67;84;101;114;109;1;262c", "\x1b[>41;354;0c",
                                        "\x1b[24;80R", "\x1b[?2026;2$y", "\x1b[<0;12;5M", "\x1b[<3;1;1m",
                                        "\x1b[0n"};
  uint8_t which = s.Next() % 8;
  e.Bytes += Reports[which];
  if (which < 2 || which == 3) e.Replies.push_back(Reports[which]);
}

void MouseReport(Script& s, bool utf8, bool awaited, Expected& e) {
  JoinAfterEsc(awaited, e);
  e.Bytes += "\x1b[M";
  for (int i = 0; i < 3; ++i) {
    uint8_t value = static_cast<uint8_t>(0x20 + s.Next() % 0xDF);
    if (utf8 && value >= 0x80) {
      e.Bytes += static_cast<char>(0xC2 + (value >> 6) - 2);
      e.Bytes += static_cast<char>(0x80 | (value & 0x3F));
    } else {
      e.Bytes += static_cast<char>(value);
    }
  }
}

void TelnetCommand(Script& s, Expected& e) {
  uint8_t kind = s.Next() % 4;
  if (kind == 0) {
    static const uint8_t Plain[] = {241, 242, 245, 246, 247, 248, 249};
    e.Bytes += '\xff';
    e.Bytes += static_cast<char>(Plain[s.Next() % 7]);
  } else if (kind == 1) {
    e.Bytes += '\xff';
    e.Bytes += static_cast<char>(251 + s.Next() % 4);
    e.Bytes += static_cast<char>(s.Next());
  } else if (kind == 2) {
    e.Bytes += "\xff\xfa";
    size_t length = s.Next() % 12;
    for (size_t i = 0; i < length; ++i) {
      uint8_t b = s.Next();
      e.Bytes += static_cast<char>(b);
      if (b == 0xFF) e.Bytes += '\xff';
    }
    e.Bytes += "\xff\xf0";
  } else {
    e.Bytes += (s.Next() & 1) ? "\xff\xf4" : "\xff\xf3";
    e.Break = true;
  }
}

void EscapeKey(Expected& e) {
  e.Bytes += Esc;
  e.Cuts.push_back(e.Bytes.size());
  e.EscapeKeyBefore = true;
}

void Step(Script& s, bool utf8, bool awaited, Expected& e) {
  uint8_t step = s.Next() % 12;
  if (step != 2 && step != 9) e.CrPending = false;
  e.LoneEscBefore = e.LoneEscPending;
  if (step != 9) e.LoneEscPending = false;
  bool escapeKeyBefore = e.EscapeKeyBefore;
  e.EscapeKeyBefore = false;
  switch (step) {
    case 0: case 1: TypeCharacter(s, utf8, awaited, escapeKeyBefore, e); break;
    case 2: Enter(s, e); break;
    case 3: e.Bytes += (s.Next() & 1) ? "\x7f" : "\x08"; e.Keys += '\b'; break;
    case 4: {
      const NamedKey& key = CursorKeys[s.Next() % (sizeof CursorKeys / sizeof CursorKeys[0])];
      e.Bytes += key.Bytes;
      e.Keys += '\0';
      e.Keys += static_cast<char>(key.Scan);
      break;
    }
    case 5: ColourReply(s, awaited, e); break;
    case 6: ControlString(s, awaited, e); break;
    case 7: Report(s, awaited, e); break;
    case 8: MouseReport(s, utf8, awaited, e); break;
    case 9: TelnetCommand(s, e); e.EscapeKeyBefore = escapeKeyBefore; break;
    case 10: EscapeKey(e); break;
    default: e.Bytes += '\x03'; e.Break = true; break;
  }
}

// Where the read that begins at 'at' ends: after 'piece' bytes, sooner at a
// cut, later past a join.
size_t ReadEnd(const Expected& e, size_t at, size_t piece) {
  size_t end = at + piece < e.Bytes.size() ? at + piece : e.Bytes.size();
  for (size_t cut : e.Cuts) {
    if (cut > at && cut < end) end = cut;
  }
  while (end < e.Bytes.size() && std::find(e.Joined.begin(), e.Joined.end(), end) != e.Joined.end()) ++end;
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  bool utf8 = data[0] & 1;
  bool awaited = (data[0] & 2) != 0;
  size_t split = data[1];
  Script script{data + 2, size - 2};
  Expected expected;
  while (!script.Done()) Step(script, utf8, awaited, expected);
  KeyboardDecoder decoder;
  KeyboardStart(decoder, utf8, true);
  decoder.RepliesAwaited = awaited;
  KeyboardOutput output;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(expected.Bytes.data());
  size_t piece = split % 7 + 1;
  for (size_t at = 0; at < expected.Bytes.size();) {
    size_t end = ReadEnd(expected, at, piece);
    KeyboardFeed(decoder, bytes + at, end - at, output);
    at = end;
  }
  if (output.Keys != expected.Keys || output.Break != expected.Break || output.Replies != expected.Replies) {
    std::fprintf(stderr, "input:");
    for (char c : expected.Bytes) std::fprintf(stderr, " %02x", static_cast<uint8_t>(c));
    std::fprintf(stderr, "\nexpected:");
    for (char c : expected.Keys) std::fprintf(stderr, " %02x", static_cast<uint8_t>(c));
    std::fprintf(stderr, "\ngot:");
    for (char c : output.Keys) std::fprintf(stderr, " %02x", static_cast<uint8_t>(c));
    std::fprintf(stderr, "\nkeys expected %zu, got %zu; break %d, %d; replies %zu, %zu\n", expected.Keys.size(),
                 output.Keys.size(), expected.Break, output.Break, expected.Replies.size(), output.Replies.size());
    abort();
  }
  return 0;
}
