// The host's bindings of platform.h beyond the emulated PC (pc_platform.cpp)
// and the files (files.cpp): keyboard, break, tone, pauses, clock, standard
// output and exit, and the emulated PC's clock. One wait loop serves every
// wait: it presents the frame, then sleeps in poll on the input, the output
// while it has bytes pending, and the signal wake, until its deadline or
// its key. Signals and the end of input are acted on only here, so the
// file phase, which never waits, is never cut in half.
// Calls terminal.h, keyboard.h, signals.h, presenter.h and the OS.
#include "platform/host/host_platform.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <deque>

#include "platform/host/keyboard.h"
#include "platform/host/presenter.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"

namespace {

// Input is not read while this many keys wait, so a flood on a pipe
// cannot grow the queue without bound.
const size_t KeyQueueLimit = 4096;
const uint64_t Forever = ~0ull;

KeyboardDecoder Decoder;
std::deque<uint8_t> Keys;
bool BreakTyped = false;
bool InputEnded = false;
// The input ended with no key left to read: the caller has hung up, and the
// run ends at the next wait of any kind. Keys still queued at the end (a
// whole interview piped in) are read first, through every pause and fade.
bool EndedWithNothingQueued = false;
// The stem is in: stops from outside wait until the application file exists.
bool AnswersComplete = false;

enum class WaitFor { Key, Deadline, Replies };

uint64_t NowMilliseconds() { return PcNowMicroseconds() / 1000; }

void TakeDecoded(KeyboardOutput& output) {
  for (char key : output.Keys) Keys.push_back(static_cast<uint8_t>(key));
  for (const std::string& reply : output.Replies) {
    PresenterTakeReply(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
  }
  if (output.Break) BreakTyped = true;
}

void ReadInput() {
  uint8_t bytes[4096];
  ssize_t got = read(TerminalInputDescriptor(), bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  KeyboardOutput output;
  if (got > 0) {
    KeyboardFeed(Decoder, bytes, static_cast<size_t>(got), NowMilliseconds(), output);
  } else {
    InputEnded = true;
    KeyboardEnd(Decoder, output);
  }
  TakeDecoded(output);
  if (got == 0) EndedWithNothingQueued = Keys.empty() && !BreakTyped;
}

void DecodeIdle() {
  KeyboardOutput output;
  KeyboardIdle(Decoder, NowMilliseconds(), output);
  TakeDecoded(output);
}

bool Reading() { return !InputEnded && Keys.size() < KeyQueueLimit; }

// The signals that end the run end it here, at a wait. True when a signal
// has come since the last call.
bool ActOnSignals() {
  bool woken = ClearSignalWake();
  if (TerminateSignalled()) PlatformExit(TerminateExitCode);
  if (HangUpSignalled()) PlatformExit(HangUpExitCode);
  if (InterruptSignalled()) BreakTyped = true;
  return woken;
}

// A break before the stem is in stops the run at once, also in a fade or a
// pause: the screen whole in its own colours, the cursor shown, then "^C"
// and a line end where the cursor stands. After the stem the file phase
// completes first, and the core stops at the notice's first write.
[[noreturn]] void StopOnBreakAtWait() {
  PresenterPutBackPaletteAndCursor();
  PresenterStop();
  TerminalWrite("^C\r\n");
  PlatformExit(255);
}

// Whether the wait is over. A key wait that no input can ever end ends the
// run: the caller has hung up.
bool WaitOver(WaitFor what, uint64_t deadline) {
  switch (what) {
    case WaitFor::Key:
      if (!Keys.empty() || BreakTyped) return true;
      if (InputEnded) PlatformExit(HangUpExitCode);
      return false;
    case WaitFor::Deadline:
      if (EndedWithNothingQueued) PlatformExit(HangUpExitCode);
      if (BreakTyped && !AnswersComplete) StopOnBreakAtWait();
      return PcNowMicroseconds() >= deadline;
    case WaitFor::Replies:
      return !PresenterAwaitingReplies() || InputEnded || PcNowMicroseconds() >= deadline;
  }
  return true;
}

// Milliseconds until the deadline or the Escape key, whichever is first,
// rounded up so that poll never wakes early and spins; -1 for none.
int PollTimeout(uint64_t deadline) {
  if (KeyboardEscapeWaiting(Decoder)) {
    uint64_t escape = KeyboardEscapeDeadline(Decoder) * 1000;
    if (escape < deadline) deadline = escape;
  }
  if (deadline == Forever) return -1;
  uint64_t now = PcNowMicroseconds();
  if (deadline <= now) return 0;
  uint64_t milliseconds = (deadline - now + 999) / 1000;
  return milliseconds > 60000 ? 60000 : static_cast<int>(milliseconds);
}

// One sleep in poll, and whatever woke it dealt with.
void PollOnce(WaitFor what, uint64_t deadline) {
  struct pollfd fds[3] = {{SignalWakeDescriptor(), POLLIN, 0},
                          {Reading() ? TerminalInputDescriptor() : -1, POLLIN, 0},
                          {TerminalOutputPending() ? TerminalOutputDescriptor() : -1, POLLOUT, 0}};
  if (poll(fds, 3, PollTimeout(deadline)) < 0) return;
  if (fds[1].revents != 0) ReadInput();
  DecodeIdle();
  if (fds[2].revents != 0) {
    TerminalFlush();
    if (!TerminalOutputPending() && what != WaitFor::Replies) PresentFrame();
  }
}

void Wait(WaitFor what, uint64_t deadline) {
  if (what != WaitFor::Replies) PresentFrame();
  for (;;) {
    bool woken = ActOnSignals();
    if (WaitOver(what, deadline)) return;
    // The signal may have been a resize: the presenter redraws for it.
    if (woken && what != WaitFor::Replies) PresentFrame();
    PollOnce(what, deadline);
  }
}

void PresentAndDrain() {
  PresentFrame();
  TerminalDrain();
  PresentFrame();
  TerminalDrain();
}

}  // namespace

void StartInput() {
  KeyboardStart(Decoder, Terminal.Utf8);
  Keys.clear();
  BreakTyped = false;
  InputEnded = false;
  EndedWithNothingQueued = false;
  AnswersComplete = false;
}

void AwaitPresenterReplies() {
  Wait(WaitFor::Replies, PcNowMicroseconds() + PresenterReplyTimeoutMilliseconds * 1000ull);
}

uint64_t PcNowMicroseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void PcSleepUntilMicroseconds(uint64_t microseconds) { Wait(WaitFor::Deadline, microseconds); }

void PlatformWaitForKey() { Wait(WaitFor::Key, Forever); }

// Only after a break with nothing typed is the queue empty here; the
// console stops on the break before it takes a key.
uint8_t PlatformTakeKey() {
  if (Keys.empty()) PlatformWaitForKey();
  if (Keys.empty()) return 0;
  uint8_t key = Keys.front();
  Keys.pop_front();
  return key;
}

bool PlatformBreakPending() { return BreakTyped || InterruptSignalled(); }

void PlatformAnswersComplete() { AnswersComplete = true; }

// The terminal's bell is the tone, sent after the frame it belongs to; the
// editor's Pause keeps its length.
void PlatformStartTone(uint16_t) {
  PresentFrame();
  TerminalWrite("\a");
}

void PlatformStopTone() {}

void PlatformPause(uint16_t milliseconds) {
  Wait(WaitFor::Deadline, PcNowMicroseconds() + milliseconds * 1000ull);
}

void PlatformReadDate(uint16_t* year, uint16_t* month, uint16_t* day) {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  *year = static_cast<uint16_t>(local.tm_year + 1900);
  *month = static_cast<uint16_t>(local.tm_mon + 1);
  *day = static_cast<uint16_t>(local.tm_mday);
}

void PlatformReadTime(uint16_t* hour, uint16_t* minute) {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  *hour = static_cast<uint16_t>(local.tm_hour);
  *minute = static_cast<uint16_t>(local.tm_min);
}

// The run-time error report: after the screen as it stands, the bytes as
// they are (they carry their own CR LF).
void PlatformWriteStandardOutput(const char* bytes, uint16_t length) {
  PresentAndDrain();
  PresenterYieldCursor();
  TerminalWrite(bytes, length);
  TerminalDrain();
}

void PlatformExit(uint8_t code) {
  PresenterStop();
  TerminalDrain();
  LeaveTerminal();
  exit(code);
}
