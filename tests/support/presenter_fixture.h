// Helpers of the presenter's tests: terminal facts, the emulated screen,
// cursor and DAC set by hand, settling on given replies, and the bytes of
// a frame as a string. Header only; the host tests include it.
#ifndef ZORVAPP_TESTS_SUPPORT_PRESENTER_FIXTURE_H
#define ZORVAPP_TESTS_SUPPORT_PRESENTER_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/host/presenter_frame.h"
#include "platform/host/host_start_posix.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"
#include "tests/support/terminal_model.h"
#include "tests/support/test_helpers.h"

const std::string SyncOn = "\x1b[?2026h";
const std::string SyncOff = "\x1b[?2026l";

inline TerminalFacts Facts(int columns = 80, int rows = 25) {
  TerminalFacts facts{};
  facts.InputIsTerminal = true;
  facts.OutputIsTerminal = true;
  facts.Utf8 = true;
  facts.Columns = columns;
  facts.Rows = rows;
  return facts;
}

inline TerminalModel ModelOf(const TerminalFacts& facts) {
  return TerminalModel(facts.Columns, facts.Rows, facts.Utf8);
}

inline std::string AsString(const PresenterBytes& bytes) {
  return std::string(bytes.Data + bytes.Start, bytes.End - bytes.Start);
}

inline std::string Frame(const TerminalFacts& facts, bool resized = false) {
  return AsString(PresenterFrameBytes(facts, resized));
}

inline std::string Stop(const TerminalFacts& facts) { return AsString(PresenterStopBytes(facts, false)); }
inline std::string Suspend() { return AsString(PresenterSuspendBytes()); }

inline void WriteText(int column, int row, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    SetCell(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attribute);
  }
}

inline void HideTheCursor() { Pc.CrtcRegisters[PcCrtcCursorStart] |= PcCursorDisableBit; }

inline void PlaceTheCursor(int column, int row) {
  Pc.CursorColumn = static_cast<uint8_t>(column - 1);
  Pc.CursorRow = static_cast<uint8_t>(row - 1);
}

inline uint8_t* TextColour(int colour) { return Pc.Dac[Pc.AttributeMap[colour]]; }

// One fade-out step on the 16 text colours: each component above 0 down one.
inline void DarkenOneStep() {
  for (int colour = 0; colour < 16; ++colour) {
    for (int c = 0; c < 3; ++c) {
      if (TextColour(colour)[c] > 0) --TextColour(colour)[c];
    }
  }
}

inline void Reply(const std::string& bytes) {
  PresenterTakeReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Settles as at the start of a run: the first frames then fade what the
// terminal showed before it, where the means can.
inline PresenterMeans SettleAtTheStart(const TerminalFacts& facts, const std::vector<std::string>& replies) {
  PcReset();
  PresenterStartBytes(facts);
  for (const std::string& reply : replies) Reply(reply);
  return PresenterSettle(facts);
}

// Settles as after the run's first fade-out, the terminal's own screen
// gone: every frame draws the emulated screen.
inline PresenterMeans Settle(const TerminalFacts& facts, const std::vector<std::string>& replies) {
  PresenterMeans means = SettleAtTheStart(facts, replies);
  for (int colour = 0; colour < 16; ++colour) std::memset(TextColour(colour), 0, 3);
  PaletteFirstFadeOutOver();
  PalettePutBackSettled();
  return means;
}

inline size_t Count(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// The terminal's own colours in reply to the query: 0 black, 1 orange, the
// rest grey; 14 and 15 unanswered.
inline std::vector<std::string> FourteenReplies() {
  std::vector<std::string> replies;
  for (int i = 0; i < 14; ++i) {
    std::string value = i == 0 ? "rgb:0000/0000/0000" : i == 1 ? "rgb:ffff/8080/0000" : "rgb:4040/4040/4040";
    replies.push_back("\x1b]4;" + std::to_string(i) + ";" + value + "\x1b\\");
  }
  replies.push_back("\x1b[?62;22c");
  return replies;
}

const std::string CtermDeviceAttributes = "\x1b[=67;84;101;114;109;1;262c";

#endif
