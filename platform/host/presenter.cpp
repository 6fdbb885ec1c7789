// The presenter over the terminal's stream: carries the bytes of
// presenter_frame.h through terminal.h, one write a frame, and coalesces
// frames while the stream has not taken the last one. See presenter.h.
#include "platform/host/presenter.h"

#include <string>

#include "platform/host/presenter_frame.h"
#include "platform/host/terminal.h"

void PresenterStart() {
  std::string query = BeginPresenting(Terminal);
  if (!query.empty()) TerminalWrite(query);
}

bool PresenterAwaitingReplies() { return RepliesAwaited(); }

void PresenterSettle() { SettleMeans(Terminal); }

void PresenterTakeReply(const uint8_t* bytes, size_t length) { TakeTerminalReply(bytes, length); }

// The shadow moves only with what is sent, so a skipped frame costs
// nothing: the next one sends the newest state.
void PresentFrame() {
  if (TerminalOutputPending()) return;
  std::string frame = FrameBytes(Terminal, TerminalTakeResize());
  if (!frame.empty()) TerminalWrite(frame);
}

void PresenterYieldCursor() { YieldCursor(); }

void PresenterStop() {
  TerminalDrain();
  std::string bytes = StopBytes(Terminal, TerminalTakeResize());
  if (bytes.empty()) return;
  TerminalWrite(bytes);
  TerminalDrain();
}

const char* PresenterEmergencyRestore(size_t* length) { return EmergencyRestoreBytes(length); }
