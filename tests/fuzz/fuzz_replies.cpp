// Fuzz target for the terminal's replies on their whole way: the bytes a
// terminal sends back to the palette query (colour reports of 1 to 4 hex
// digits a component in either case, for good and bad indices, ended by
// BEL, ESC \ or a lone ESC, malformed ones among them, then the DA1 answer),
// split into pieces, through the keyboard decoder into the presenter. The
// run then changes every text colour and stops. Property: the stop, and the
// crash-signal restore, put back every colour exactly as the terminal last
// reported it, and reset the ones it never reported.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/keyboard.h"
#include "platform/host/presenter.h"
#include "platform/host/presenter_frame.h"
#include "platform/pc/pc.h"
#include "tests/fuzz/fuzz_script.h"

namespace {

const char HexDigits[] = "0123456789abcdefABCDEF";

// One component: valid when it has 1 to 4 digits.
std::string Component(Script& s, bool& valid) {
  int digits = s.Next() % 6;
  if (digits < 1 || digits > 4) valid = false;
  std::string text;
  for (int i = 0; i < digits; ++i) text += HexDigits[s.Next() % 22];
  return text;
}

// One reply; the text the presenter must keep for its index, or "" when
// the reply is not a valid colour report.
std::string Reply(Script& s, std::string& bytes, unsigned& index) {
  index = s.Next() % 18;
  bool valid = index < 16;
  std::string text = "rgb:";
  for (int c = 0; c < 3; ++c) {
    if (c > 0) text += '/';
    text += Component(s, valid);
  }
  uint8_t shape = s.Next();
  if (shape % 8 == 7) {
    text.erase(0, 1);  // "gb:": no report
    valid = false;
  }
  bytes += "\x1b]4;" + std::to_string(index) + ";" + text;
  switch ((shape >> 3) % 3) {
    case 0: bytes += "\x07"; break;
    case 1: bytes += "\x1b\\"; break;
    default: bytes += "\x1b"; break;  // the next reply's ESC follows
  }
  return valid ? text : "";
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

void CheckRestore(const std::string& restore, const std::string* kept, bool anyKept) {
  for (unsigned index = 0; index < 16 && anyKept; ++index) {
    std::string expected = kept[index].empty()
                               ? "\x1b]104;" + std::to_string(index) + "\x1b\\"
                               : "\x1b]4;" + std::to_string(index) + ";" + kept[index] + "\x1b\\";
    if (!Contains(restore, expected)) abort();
  }
  if (!anyKept && Contains(restore, "\x1b]4;")) abort();
}

}  // namespace

// The emulated PC's clock, which the host's wait loop gives the program:
// nothing here waits.
uint64_t PcNowMicroseconds() { return 0; }
void PcSleepUntilMicroseconds(uint64_t) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TerminalFacts facts = {true, true, (data[0] & 1) != 0, false, false, 80, 25};
  size_t piece = data[1] % 9 + 1;
  Script script{data + 2, size - 2};
  PcReset();
  PresenterStartBytes(facts);
  std::string bytes;
  std::string kept[16];
  while (!script.Done()) {
    unsigned index = 0;
    std::string text = Reply(script, bytes, index);
    if (!text.empty()) kept[index] = text;
  }
  bytes += "\x1b[?1;2c";
  KeyboardDecoder decoder;
  KeyboardStart(decoder, facts.Utf8, false);
  decoder.RepliesAwaited = true;
  KeyboardOutput output;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    size_t length = bytes.size() - at < piece ? bytes.size() - at : piece;
    KeyboardFeed(decoder, reinterpret_cast<const uint8_t*>(bytes.data()) + at, length, output);
  }
  if (!output.Keys.empty() || output.Break) abort();
  for (const std::string& reply : output.Replies) {
    PresenterTakeReply(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
  }
  PresenterSettle(facts);
  // As after the run's first fade-out, which sends only what darkens:
  // every colour that moved goes out.
  for (int colour = 0; colour < 16; ++colour) std::memset(Pc.Dac[Pc.AttributeMap[colour]], 0, 3);
  PaletteFirstFadeOutOver();
  PalettePutBackSettled();
  bool anyKept = false;
  for (const std::string& text : kept) anyKept = anyKept || !text.empty();
  // Every text colour changes, so every one must come back.
  for (uint8_t colour = 0; colour < 16; ++colour) {
    uint8_t* rgb = Pc.Dac[Pc.AttributeMap[colour]];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(63 - rgb[c]);
  }
  PresenterFrameBytes(facts, false);
  size_t emergencyLength = 0;
  const char* emergency = PresenterEmergencyRestore(&emergencyLength);
  if (anyKept && emergency == nullptr) abort();
  if (emergency != nullptr) CheckRestore(std::string(emergency, emergencyLength), kept, anyKept);
  const PresenterBytes& stop = PresenterStopBytes(facts, false);
  CheckRestore(std::string(stop.Data + stop.Start, stop.End - stop.Start), kept, anyKept);
  return 0;
}
