// The host's bindings of platform.h beyond the emulated PC (pc_platform.cpp),
// the files (files.cpp) and the date (the OS's clock): keyboard, break,
// tone, pauses, standard output and exit, and the emulated PC's sleep (its
// time is clock.h's). The same on every OS. One wait loop (Wait) serves
// every wait: it presents the frame, then sleeps (StreamSleep) on the
// input, the output while it has bytes pending, and the signals' wake,
// until its deadline or its key. The core waits in four places, and each of them
// comes here:
//   a key            ReadKeyCode (the field editor) -> PlatformWaitForKey
//   a pause          Pause (a fade step's 5 ms, a beep's 200 ms) -> PlatformPause
//   the retrace      WaitVerticalRetrace reads port 3DAh, and the emulated PC
//                    sleeps to the bit's next change -> PcSleepUntilMicroseconds
//   the timer latch  the timer watch latches the count at port 43h, and a
//                    latch in the same microsecond as the last sleeps one
//                    -> PcSleepUntilMicroseconds
// So a port read can present a frame, but it never ends the run: the PC's
// sleep (WaitFor::Sleep) leaves stops to the core's next pause or key
// wait, which in a fade is the next step's pause. Besides these, the
// start waits for the terminal's replies and a complete run holds its
// closing screen. Signals, the end of input and the end of a door's time
// are acted on only in a wait, and not from the stem's acceptance until
// the application file is made, nor on a run-time error stop's way to its
// report: a finished application and the report of a failed one are never
// lost.
// Calls clock.h, files.h, host_platform_log.h, keyboard.h, presenter.h,
// presenter_replies.h, signals.h, stream.h, terminal.h, the emulated PC and
// the C library.
#include "platform/host/host_platform.h"

#include <stdlib.h>

#include <deque>

#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/host_platform_log.h"
#include "platform/host/keyboard.h"
#include "platform/host/presenter.h"
#include "platform/host/presenter_replies.h"
#include "platform/host/signals.h"
#include "platform/host/stream.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"

namespace {

// Keys beyond this many queued are dropped, as a PC's full keyboard buffer
// drops them, so a flood cannot grow the queue; input is still read, so a
// break or a hang-up behind the flood is seen at once.
const size_t KeyQueueLimit = 4096;
const uint64_t Forever = ~0ull;
const uint64_t Second = 1000000;
// A caller who types nothing for this long is beeped at, and a minute
// later the run ends: a link whose end went unnoticed must free its line.
const uint64_t IdleBeepMicroseconds = 10 * 60 * Second;
const uint64_t IdleEndMicroseconds = 11 * 60 * Second;
// A door's caller is beeped at this long before their time on the board
// runs out.
const uint64_t TimeUpWarningMicroseconds = 60 * Second;
// A caller who has received nothing for this long while output waits for
// them has gone without a hang-up (a stalled link, a client that never
// reads): the run ends as a hang-up does.
const uint64_t UnreadLimitMicroseconds = 60 * Second;
// After a complete run the closing screen stays this long, or until a key,
// so that the caller can read it before the board draws its own again.
const uint64_t ClosingHoldMicroseconds = 15 * Second;
// What a telnet client is offered at the start: the program echoes and
// needs no Go Ahead (so the client goes to character mode), and it asks
// for the window's size.
const char TelnetOffer[] = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f";

// The run's input and waits, one record: StartInput begins a fresh one.
struct HostState {
  KeyboardDecoder Decoder;
  std::deque<uint8_t> Keys;
  bool BreakTyped = false;
  // A Ctrl-C in the input waits behind the keys typed before it, as in a
  // PC's keyboard buffer: the break is typed once they are taken, so a
  // Ctrl-C after the stem's Enter finds the stem in.
  bool BreakQueued = false;
  size_t KeysBeforeBreak = 0;
  bool InputEnded = false;
  // The input ended with no key left to read: the caller has hung up, and
  // the run ends at the next wait of any kind. Keys still queued at the end
  // (a whole interview piped in) are read first, through every pause and
  // fade.
  bool EndedWithNothingQueued = false;
  // Between StartTone and StopTone: the pause is the beep's length.
  bool ToneSounding = false;
  // An ending signal has come, and the input that had arrived by then is
  // read.
  bool InputAtTheSignalRead = false;
  // The input asked for the screen anew (Ctrl-L, or a telnet client's
  // size).
  bool ScreenAskedFor = false;
  // The last beep rang while more keys waited: the next ones are silent.
  bool BellRungForWaitingKeys = false;
  // When the caller last typed (or the run began, or was continued), and
  // whether the idle caller has been beeped at since.
  uint64_t LastKeyAt = 0;
  bool IdleBeeped = false;
  // When the caller's time on the board runs out (Forever: no limit), and
  // whether they have been beeped at for it.
  uint64_t TimeUpAt = Forever;
  bool TimeUpBeeped = false;
  // The telnet client was asked for its size and has not answered yet, and
  // whether it has offered to tell it.
  bool WindowSizeAwaited = false;
  bool WindowSizeOffered = false;
  // The last sleep saw the signals' wake: only then is it emptied.
  bool WakeFlagged = true;
  // When the first and the latest of the start's replies came (0: none
  // yet): the caller read the question between them at the link's pace.
  uint64_t FirstReplyAt = 0;
  uint64_t LastReplyAt = 0;
};
HostState Host;

// A pause's deadline and the emulated PC's sleep are both timed; only the
// pause may end the run.
enum class WaitFor { Key, Deadline, Sleep, Replies, ClosingScreen };

bool Timed(WaitFor what) { return what == WaitFor::Deadline || what == WaitFor::Sleep; }

void TypingSeen() {
  Host.LastKeyAt = PcNowMicroseconds();
  Host.IdleBeeped = false;
}

void BreakTypedOnceItsKeysAreTaken() {
  if (!Host.BreakQueued || Host.KeysBeforeBreak > 0) return;
  Host.BreakQueued = false;
  Host.BreakTyped = true;
}

void QueueBreak() {
  if (Host.BreakQueued || Host.BreakTyped) return;
  Host.BreakQueued = true;
  Host.KeysBeforeBreak = Host.Keys.size();
  BreakTypedOnceItsKeysAreTaken();
}

void TakeDecoded(KeyboardOutput& output) {
  for (size_t i = 0; i < output.Keys.size(); ++i) {
    if (output.Break && i == output.KeysBeforeBreak) QueueBreak();
    if (Host.Keys.size() < KeyQueueLimit) Host.Keys.push_back(static_cast<uint8_t>(output.Keys[i]));
  }
  if (output.Break) QueueBreak();
  for (const std::string& reply : output.Replies) {
    PresenterTakeReply(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    Host.LastReplyAt = PcNowMicroseconds();
    if (Host.FirstReplyAt == 0) Host.FirstReplyAt = Host.LastReplyAt;
  }
  if (!output.Keys.empty() || output.Redraw) TypingSeen();
  if (output.WindowSizeSettled) Host.WindowSizeAwaited = false;
  if (output.WindowSizeOffered) Host.WindowSizeOffered = true;
  if (output.Redraw) PresenterRedraw();
  if (output.WindowColumns > 0) TerminalTellSize(output.WindowColumns, output.WindowRows);
  if (output.Redraw || output.WindowColumns > 0) Host.ScreenAskedFor = true;
  if (!output.TelnetAnswers.empty()) TerminalWrite(output.TelnetAnswers);
}

void ReadInput() {
  uint8_t bytes[4096];
  int64_t got = StreamRead(bytes, sizeof bytes);
  if (got == 0) return;
  if (got < 0) {
    Host.InputEnded = true;
    Host.EndedWithNothingQueued = Host.Keys.empty() && !Host.BreakTyped;
    return;
  }
  KeyboardOutput output;
  Host.Decoder.RepliesAwaited = PresenterReplyAwaited();
  KeyboardFeed(Host.Decoder, bytes, static_cast<size_t>(got), output);
  TakeDecoded(output);
}

// Whether this wait may end the run on a signal or a hang-up: not while a
// finished application is being made, nor on a stop's way to its report.
bool SignalsAndHangUpsMayEndTheRun() { return !HostFilePhaseHoldsStops(); }

// Input that has already come, taken in without waiting.
void ReadArrivedInput() {
  if (!Host.InputEnded && StreamInputArrived()) ReadInput();
}

// Keys that came before an ending signal (or the end of the caller's time)
// are still the caller's: a key wait takes them first, so the stem's Enter
// in a door's last packet is not lost to the signal that its hang-up
// sends. Input is read once for this, so typing after the signal cannot
// hold it off.
bool KeysFromBeforeTheSignalWait(WaitFor what) {
  if (what != WaitFor::Key) return false;
  if (!Host.InputAtTheSignalRead) ReadArrivedInput();
  Host.InputAtTheSignalRead = true;
  return !Host.Keys.empty();
}

// Every way out, once: the screen whole in its own colours, the cursor
// shown and the terminal's colours back (the stop), then 'last' where the
// cursor stands, so that a shell's prompt comes on the row below ("^C" and
// a line end for a break at a wait, a line end alone for a signal or a
// hang-up, nothing for the core's own exit); then the terminal given back,
// the log line, the exit.
[[noreturn]] void EndRun(const char* last, uint8_t code) {
  TerminalBeginLeaving();
  PresenterPutBackPaletteAndCursor();
  PresenterStop();
  TerminalWrite(last);
  TerminalDrain();
  LeaveTerminal();
  WriteRunLog(code);
  exit(code);
}

// A break before the stem is in stops the run at once. After the stem the
// file phase completes first, and the core stops at the notice's first
// write.
[[noreturn]] void StopOnBreakAtWait() { EndRun("^C\r\n", BreakExitCode); }

[[noreturn]] void StopOnHangUp() { EndRun("\r\n", HangUpExitCode); }

// A stop from outside (job control, a sysop): the terminal is given back as
// at exit before the run stops, and taken again when it continues. A run
// continued in the background (a shell's bg) stops again at once, as a
// background job that reads its terminal does, until it is brought to the
// foreground; a stop that the kernel drops (no shell could continue the
// run) brings no continue, and the run simply goes on. A stop that our own
// giving back raised is no new stop.
void StopForTheShell(int number) {
  PresenterSuspend();
  TerminalSuspend();
  StopAsTheSignalSays(number);
  TakeContinueSignal();
  while (TerminalInBackground()) {
    StopInTheBackground();
    if (!TakeContinueSignal()) break;
  }
  TakeStopSignal();
  TerminalResume();
  PresenterRedraw();
  TypingSeen();
}

// The signals that end the run end it here, at a wait. True when a signal
// has come since the last call. After a stop from outside the terminal is
// raw again; the presenter draws the whole screen anew for it.
bool ActOnSignals(WaitFor what) {
  bool woken = Host.WakeFlagged && ClearSignalWake();
  Host.WakeFlagged = false;
  int stop = TakeStopSignal();
  if (stop != 0) StopForTheShell(stop);
  if (TakeContinueSignal()) {
    TerminalResume();
    TypingSeen();
  }
  bool mayEnd = what != WaitFor::ClosingScreen && what != WaitFor::Sleep;
  if (EndingSignal() != 0 && mayEnd && SignalsAndHangUpsMayEndTheRun() && !KeysFromBeforeTheSignalWait(what)) {
    EndRun("\r\n", static_cast<uint8_t>(SignalExitCodeBase + EndingSignal()));
  }
  if (InterruptSignalled()) Host.BreakTyped = true;
  return woken;
}

// Ten minutes without a key: one beep; eleven: the caller is gone, and the
// run ends as a hang-up does.
void ActOnIdleCaller() {
  uint64_t idle = PcNowMicroseconds() - Host.LastKeyAt;
  if (idle >= IdleEndMicroseconds) EndRun("\r\n", IdleExitCode);
  if (idle < IdleBeepMicroseconds || Host.IdleBeeped) return;
  Host.IdleBeeped = true;
  PresenterShowFrame();
  TerminalWrite("\a");
}

// The caller's time on the board: a beep a minute before it runs out,
// then the run ends as at a hang-up, at any wait but the closing screen's
// (whose hold ends then). The beep waits for the first frame.
void ActOnTimeLeft(WaitFor what) {
  if (Host.TimeUpAt == Forever || what == WaitFor::ClosingScreen) return;
  uint64_t now = PcNowMicroseconds();
  if (now >= Host.TimeUpAt && SignalsAndHangUpsMayEndTheRun() && !KeysFromBeforeTheSignalWait(what)) {
    EndRun("\r\n", TimeUpExitCode);
  }
  if (Host.TimeUpBeeped || what == WaitFor::Replies || now + TimeUpWarningMicroseconds < Host.TimeUpAt) return;
  Host.TimeUpBeeped = true;
  PresenterShowFrame();
  TerminalWrite("\a");
}

// When the caller's time next needs a look; once it is up, nothing more
// to wake for: the first wait that may end the run ends it.
uint64_t TimeLeftDeadline() {
  if (Host.TimeUpAt == Forever || PcNowMicroseconds() >= Host.TimeUpAt) return Forever;
  return Host.TimeUpBeeped ? Host.TimeUpAt : Host.TimeUpAt - TimeUpWarningMicroseconds;
}

// A key wait sleeps until the idle caller's next step.
uint64_t IdleDeadline() {
  return Host.LastKeyAt + (Host.IdleBeeped ? IdleEndMicroseconds : IdleBeepMicroseconds);
}

// Whether the wait is over: a question of the state alone.
bool WaitOver(WaitFor what, uint64_t deadline) {
  switch (what) {
    case WaitFor::Key: return !Host.Keys.empty() || Host.BreakTyped;
    case WaitFor::ClosingScreen:
      return !Host.Keys.empty() || Host.BreakTyped || Host.InputEnded || EndingSignal() != 0 ||
             PcNowMicroseconds() >= deadline;
    case WaitFor::Deadline:
    case WaitFor::Sleep: return PcNowMicroseconds() >= deadline && !PresenterScreenArriving();
    case WaitFor::Replies:
      if (Host.InputEnded || PcNowMicroseconds() >= deadline) return true;
      // A client that has not offered its size by the terminal's last
      // answer never will: only an offered size is waited for.
      return !PresenterAwaitingReplies() && !(Host.WindowSizeAwaited && Host.WindowSizeOffered);
  }
  return true;
}

// The step of a wait that may end the run, before it asks whether it is
// over: a caller who has received nothing for too long while output
// waits; a key wait that no key can end (the caller has hung up, or has
// been idle too long), and a timed wait (a pause, the retrace, the timer)
// once the caller has hung up or typed a break before the stem.
void StopIfDue(WaitFor what) {
  if (what == WaitFor::Sleep) return;
  ActOnTimeLeft(what);
  bool timedOrKey = what == WaitFor::Key || what == WaitFor::Deadline;
  if (timedOrKey && TerminalUnreadMicroseconds() >= UnreadLimitMicroseconds && SignalsAndHangUpsMayEndTheRun()) {
    StopOnHangUp();
  }
  if (what == WaitFor::Key && !WaitOver(what, Forever)) {
    if (Host.InputEnded) StopOnHangUp();
    ActOnIdleCaller();
  } else if (what == WaitFor::Deadline) {
    if (Host.EndedWithNothingQueued && SignalsAndHangUpsMayEndTheRun()) StopOnHangUp();
    if (Host.BreakTyped && !HostFilePhaseBegun()) StopOnBreakAtWait();
  }
}

// When the link next needs a look: a frame held back or a screen on its
// way to the caller, when the link should be ready; output that waits,
// when the caller's silence would reach its limit.
uint64_t LinkDeadline(WaitFor what) {
  if (what == WaitFor::Replies || what == WaitFor::ClosingScreen) return Forever;
  uint64_t now = PcNowMicroseconds();
  uint64_t deadline = Forever;
  uint64_t unread = TerminalUnreadMicroseconds();
  if (unread > 0) deadline = now + (unread < UnreadLimitMicroseconds ? UnreadLimitMicroseconds - unread : 0);
  // Output kept here wakes the sleep itself when it moves; the screen's wait
  // ends when it has not moved for a while.
  if (PresenterFrameHeld() || PresenterScreenArriving()) {
    uint64_t ready = now + TerminalLinkReadyIn();
    if (TerminalOutputPending()) {
      bool stalling = unread < TerminalStalledMicroseconds;
      ready = PresenterScreenArriving() && stalling ? now + TerminalStalledMicroseconds - unread : Forever;
    }
    if (ready < deadline) deadline = ready;
  }
  return deadline;
}

// Milliseconds until the deadline, rounded up so that a sleep never wakes
// early and spins; -1 for none.
int SleepTimeout(uint64_t deadline) {
  if (deadline == Forever) return -1;
  uint64_t now = PcNowMicroseconds();
  if (deadline <= now) return 0;
  uint64_t milliseconds = (deadline - now + 999) / 1000;
  return milliseconds > 60000 ? 60000 : static_cast<int>(milliseconds);
}

// One sleep, and whatever woke it dealt with.
void SleepOnce(WaitFor what, uint64_t deadline) {
  uint64_t until = what == WaitFor::Key ? IdleDeadline() : deadline;
  if (TimeLeftDeadline() < until) until = TimeLeftDeadline();
  uint64_t link = LinkDeadline(what);
  // A pause past its time waits only for a screen still on its way to the
  // caller: the link's other deadline, the caller's silence, is no reason
  // to hold it (the screen may have arrived since the wait last looked).
  bool past = Timed(what) && until <= PcNowMicroseconds();
  if (link < until || (past && link != Forever && PresenterScreenArriving())) until = link;
  StreamWakes wakes = StreamSleep(!Host.InputEnded, TerminalOutputPending(), SleepTimeout(until));
  Host.WakeFlagged = wakes.Signal;
  if (wakes.Input) ReadInput();
  if (wakes.Room) {
    TerminalFlush();
    if (!TerminalOutputPending() && what != WaitFor::Replies) PresenterShowFrame();
  }
}

void Wait(WaitFor what, uint64_t deadline) {
  PrepareCrashLog();
  if (what != WaitFor::Replies) PresenterShowFrame();
  // A pause looks at the input before it asks whether its time is up: on a
  // loaded machine that time may be past already, and a hang-up that came
  // before it must still end the run there.
  if (what == WaitFor::Deadline) ReadArrivedInput();
  for (;;) {
    bool woken = ActOnSignals(what);
    StopIfDue(what);
    if (WaitOver(what, deadline)) return;
    if (Timed(what) && PresenterFadeUnseen()) {
      // What has come is still taken: a hang-up or a break ends the run.
      ReadArrivedInput();
      StopIfDue(what);
      // The time of a fade that nothing shows passes at once.
      HostSkipClock(deadline - PcNowMicroseconds());
      return;
    }
    // The signal may have been a resize: the presenter redraws for it. A
    // frame held back for the link goes once the link can carry it.
    if ((woken || Host.ScreenAskedFor || PresenterFrameHeld()) && what != WaitFor::Replies) PresenterShowFrame();
    if (what != WaitFor::Replies) Host.ScreenAskedFor = false;
    SleepOnce(what, deadline);
  }
}

}  // namespace

void StartInput() {
  Host = HostState();
  KeyboardStart(Host.Decoder, TerminalUtf8(), TerminalInputIsSocket());
  TypingSeen();
  Host.WindowSizeAwaited = TerminalInputIsSocket();
  NoteRunPeer();
  if (TerminalInputIsSocket()) TerminalWrite(TelnetOffer, sizeof TelnetOffer - 1);
}

// The replies came in the order of the questions, each as the caller read
// its question: between the first and the last the caller read about the
// whole question, which tells the link's pace.
void AwaitPresenterReplies() {
  uint64_t question = TerminalBytesWritten();
  Host.FirstReplyAt = Host.LastReplyAt = 0;
  Wait(WaitFor::Replies, PcNowMicroseconds() + PresenterReplyTimeoutMilliseconds * 1000ull);
  if (!PresenterAwaitingReplies() && Host.LastReplyAt > Host.FirstReplyAt) {
    TerminalTellPace(question, Host.LastReplyAt - Host.FirstReplyAt);
  }
}

void LimitRunToMinutes(uint32_t minutes) {
  Host.TimeUpAt = PcNowMicroseconds() + uint64_t{minutes} * 60 * Second;
  Host.TimeUpBeeped = false;
}

// The charset is settled here once, and the decoder told it: the terminal
// writes it, the keys are read in it.
void HostSettle() {
  PresenterSettle();
  KeyboardTellUtf8(Host.Decoder, TerminalUtf8());
}

void PcSleepUntilMicroseconds(uint64_t microseconds) { Wait(WaitFor::Sleep, microseconds); }

void PlatformWaitForKey() { Wait(WaitFor::Key, Forever); }

// Only after a break with nothing typed is the queue empty here; the
// console stops on the break before it takes a key.
uint8_t PlatformTakeKey() {
  if (Host.Keys.empty()) PlatformWaitForKey();
  if (Host.Keys.empty()) return 0;
  uint8_t key = Host.Keys.front();
  Host.Keys.pop_front();
  if (Host.BreakQueued) {
    --Host.KeysBeforeBreak;
    BreakTypedOnceItsKeysAreTaken();
  }
  return key;
}

bool PlatformBreakPending() { return Host.BreakTyped || InterruptSignalled(); }

void PlatformAnswersComplete() { HostFilePhaseBegins(); }

// The terminal's bell is the tone, sent after the frame it belongs to; the
// editor's Pause keeps its length. Beeps while more keys wait (a paste
// into a full field) ring the bell once.
void PlatformStartTone(uint16_t) {
  PresenterShowFrame();
  if (!Host.BellRungForWaitingKeys) TerminalWrite("\a");
  Host.ToneSounding = true;
}

void PlatformStopTone() { Host.ToneSounding = false; }

// A beep costs no time while more keys wait, so a paste into a full field
// is played out at once; nor once input has ended, when no one hears it.
void PlatformPause(uint16_t milliseconds) {
  if (Host.ToneSounding) {
    ReadArrivedInput();
    Host.BellRungForWaitingKeys = Host.InputEnded || !Host.Keys.empty();
    if (Host.BellRungForWaitingKeys) return;
  }
  Wait(WaitFor::Deadline, PcNowMicroseconds() + milliseconds * 1000ull);
}

// The last frame, the screen whole in its own colours: the report's bytes
// go after it, and the stop draws nothing over them.
void PlatformFinishScreenForReport() {
  PresenterPutBackPaletteAndCursor();
  PresenterYieldCursor();
}

// The run-time error report: the bytes as they are (they carry their own
// CR LF).
void PlatformWriteStandardOutput(const char* bytes, uint16_t length) {
  TerminalWrite(bytes, length);
  TerminalDrain();
}

// The closing screen stays until a key, which is taken, or its time is up;
// an ending input or signal ends it at once. Keys typed before it was
// shown (during the file phase and the fade-in) do not end it.
void PlatformHoldClosingScreen() {
  ReadArrivedInput();
  Host.Keys.clear();
  Host.BreakTyped = false;
  Host.BreakQueued = false;
  uint64_t hold = PcNowMicroseconds() + ClosingHoldMicroseconds;
  Wait(WaitFor::ClosingScreen, hold < Host.TimeUpAt ? hold : Host.TimeUpAt);
  Host.Keys.clear();
}

void PlatformExit(uint8_t code) {
  EndRun("", code);
}
