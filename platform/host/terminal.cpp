// The host's terminal. See terminal.h. Raw mode is entered and left through
// one guarded pair (EnterTerminal, LeaveTerminal), and the output never
// blocks while the program runs, so that a slow link never stalls a wait;
// both are put back as found on every way out (the OS's part, stream.h).
// Nothing here ever waits for the caller to read except TerminalDrain, and
// that for at most a second without progress. The link is watched: what
// the caller has not yet received (the bytes kept here and what the OS
// still holds: on a socket or a terminal the kernel's queue, on Windows an
// overlapped write on its way) and how fast that drains, so that the
// presenter sends a frame only when the link can carry it.
// Calls clock.h, signals.h, stream.h and the C library.
#include "platform/host/terminal.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "platform/host/clock.h"
#include "platform/host/signals.h"
#include "platform/host/stream.h"
#include "platform/platform.h"

namespace {

TerminalFacts Terminal;

// Beyond this much unsent output a write is dropped, so memory stays
// bounded whatever the caller does: frames wait for the link anyway, so
// only a caller who stopped reading long ago gets this far.
const size_t PendingLimit = 1 << 20;
// The link's pace is learned from drains this long, in which the queue
// never ran empty; the first after the link was idle is not one of them,
// as the caller's own receive buffer may take it at once.
const uint64_t PaceSampleMicroseconds = 100000;
// A frame is due when what waits before it would reach the caller within
// this time; it is about the delay that the fades and echoes then have.
const uint64_t LatencyMicroseconds = 100000;
// Until the pace is known a held frame is tried again after this long.
const uint64_t RetryMicroseconds = 1000000 / 70;
// A drain gives up when the stream has stalled: the caller's side has
// stopped reading, and the run must still end.
const int DrainPatienceMilliseconds = static_cast<int>(TerminalStalledMicroseconds / 1000);

// The terminal as this run has it, one record; EnterTerminal starts a
// fresh one.
struct TerminalState {
  bool Entered = false;
  std::string Pending;
  size_t PendingSent = 0;
  bool OutputBroken = false;   // the stream refused for good: output is dropped
  bool OutputStalled = false;  // a drain gave up: later drains do not wait
  // The ending signals counted when the way out began, or -1 before it:
  // the way out drains more than once, and a signal that cut one drain
  // short must not let the next one wait again.
  int LeavingSignals = -1;
  // The link: bytes the OS took from us in all, bytes it still held at
  // the last look and those it has passed on, when the caller last took
  // anything, and the pace (bytes a second, 0 until known) with the start
  // of the drain it is being measured on (set once the first drain of a
  // busy link is over). What the kernel passed on may still wait in the
  // caller's own receive buffer, which no call here can see: the caller is
  // taken to read it at the pace, so CallerRead is where the caller's
  // reading has come to, at most what was passed on (as of CallerReadAt).
  uint64_t Written = 0;
  size_t KernelQueued = 0;
  uint64_t Delivered = 0;
  uint64_t CallerRead = 0;
  uint64_t CallerReadAt = 0;
  uint64_t LastProgressAt = 0;
  uint64_t Pace = 0;
  bool PaceFromSet = false;
  uint64_t PaceFromAt = 0;
  uint64_t PaceFromDelivered = 0;
  // The size a telnet client told, 0 before it has.
  int ToldColumns = 0;
  int ToldRows = 0;
  bool SizeTold = false;
};
TerminalState Term;

bool EnvironmentSays(const char* name, const char* value) {
  const char* found = getenv(name);
  return found != nullptr && strcasecmp(found, value) == 0;
}

// The locale's charset by its name, as the environment gives it (LC_ALL,
// then LC_CTYPE, then LANG, the first that is set): loading the locale
// itself would map a large table that nothing here uses.
bool LocaleIsUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = getenv(variable);
    if (name != nullptr && *name != 0) break;
  }
  if (name == nullptr) return false;
  const char* codeset = strchr(name, '.');
  if (codeset == nullptr) return false;
  ++codeset;
  size_t length = strcspn(codeset, "@");
  return (length == 5 && strncasecmp(codeset, "UTF-8", 5) == 0) ||
         (length == 4 && strncasecmp(codeset, "utf8", 4) == 0);
}

void LearnSize() {
  Terminal.Columns = Term.ToldColumns > 0 ? Term.ToldColumns : ScreenColumns;
  Terminal.Rows = Term.ToldRows > 0 ? Term.ToldRows : ScreenRows;
  int columns = 0, rows = 0;
  if (Terminal.OutputIsTerminal && StreamWindowSize(&columns, &rows)) {
    Terminal.Columns = columns;
    Terminal.Rows = rows;
  }
}

void LearnFacts() {
  Terminal.InputIsTerminal = StreamInputIsTerminal();
  Terminal.InputIsSocket = StreamInputIsSocket();
  Terminal.OutputIsTerminal = StreamOutputIsTerminal();
  Terminal.Utf8 = LocaleIsUtf8();
  Terminal.LinuxConsole = EnvironmentSays("TERM", "linux");
  Terminal.TrueColour = EnvironmentSays("COLORTERM", "truecolor") || EnvironmentSays("COLORTERM", "24bit");
  const char* term = getenv("TERM");
  Terminal.ScreenTerm = term != nullptr && strncmp(term, "screen", 6) == 0;
  Terminal.Term256 = term != nullptr && strstr(term, "256") != nullptr;
  LearnSize();
}

void ForgetPending() {
  Term.Pending.clear();
  Term.PendingSent = 0;
}

// Writes what the stream takes now of the bytes; how many it took. A
// stream that refuses for good is marked broken.
size_t WriteSome(const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    int64_t sent = StreamWrite(bytes + done, length - done);
    if (sent > 0) {
      done += static_cast<size_t>(sent);
      Term.Written += static_cast<uint64_t>(sent);
      continue;
    }
    if (sent == 0) break;
    Term.OutputBroken = true;
    break;
  }
  return done;
}

// One attempt to send what is pending; true when something went out or
// nothing is left.
bool SendSome() {
  Term.PendingSent += WriteSome(Term.Pending.data() + Term.PendingSent, Term.Pending.size() - Term.PendingSent);
  if (Term.OutputBroken || Term.PendingSent == Term.Pending.size()) ForgetPending();
  return Term.Pending.empty();
}

// The link's own time: the real clock, never the emulated PC's, which
// runs ahead through a fade that nothing shows.
uint64_t LinkNow() { return HostRealMicroseconds(); }

// Only a drain in which the queue never ran empty measures the link: one
// that emptied it had idle time in it.
void LearnPace(uint64_t now, bool stillQueued) {
  if (!stillQueued) {
    Term.PaceFromSet = false;
    return;
  }
  if (!Term.PaceFromSet) {
    if (now < Term.PaceFromAt) return;
    Term.PaceFromSet = true;
    Term.PaceFromAt = now;
    Term.PaceFromDelivered = Term.Delivered;
    return;
  }
  uint64_t elapsed = now - Term.PaceFromAt;
  if (elapsed < PaceSampleMicroseconds) return;
  uint64_t rate = (Term.Delivered - Term.PaceFromDelivered) * 1000000 / elapsed;
  Term.Pace = Term.Pace == 0 ? rate : (Term.Pace + rate) / 2;
  Term.PaceFromAt = now;
  Term.PaceFromDelivered = Term.Delivered;
}

// A busy link from now: its pace is measured once its first drain is over.
void MeasurePaceFrom(uint64_t now) {
  Term.PaceFromSet = false;
  Term.PaceFromAt = now + PaceSampleMicroseconds;
}

// The caller reads what was passed on at the pace; with no pace known, at
// once.
void FollowCallersReading(uint64_t now) {
  if (Term.Pace == 0 || Term.CallerRead >= Term.Delivered) {
    Term.CallerRead = Term.Delivered;
    Term.CallerReadAt = now;
    return;
  }
  uint64_t read = Term.Pace * (now - Term.CallerReadAt) / 1000000;
  if (Term.CallerRead + read >= Term.Delivered) {
    Term.CallerRead = Term.Delivered;
    Term.CallerReadAt = now;
  } else if (read > 0) {
    Term.CallerRead += read;
    Term.CallerReadAt += read * 1000000 / Term.Pace;
  }
}

// One look at the link. The OS is asked only while it may still hold
// bytes of ours. The kernel's count of a Unix socket includes its own
// overhead, so what it says delivered never goes back.
void LookAtLink() {
  uint64_t now = LinkNow();
  bool wasWaiting = Term.KernelQueued > 0 || !Term.Pending.empty() || Term.CallerRead < Term.Written;
  if (!wasWaiting) {
    Term.LastProgressAt = now;
    return;
  }
  Term.KernelQueued = StreamOutputQueued();
  uint64_t inKernel = Term.KernelQueued < Term.Written ? Term.KernelQueued : Term.Written;
  if (Term.Written - inKernel > Term.Delivered) {
    Term.Delivered = Term.Written - inKernel;
    Term.LastProgressAt = now;
  }
  LearnPace(now, Term.KernelQueued > 0 || !Term.Pending.empty());
  FollowCallersReading(now);
}

size_t CarriedInLatency() { return static_cast<size_t>(Term.Pace * LatencyMicroseconds / 1000000); }

// What the caller has not yet received: the bytes pending here, those
// that the OS still holds (on POSIX SIOCOUTQ on a socket, TIOCOUTQ on a
// terminal; on a pipe only what the write could not place; on Windows
// what an overlapped write still carries), and of those it passed on,
// what the caller cannot have read yet at the link's pace.
size_t Unsent() {
  LookAtLink();
  return Term.Pending.size() - Term.PendingSent + (Term.Written - Term.CallerRead);
}

}  // namespace

void EnterTerminal() {
  if (Term.Entered) return;
  Term = TerminalState();
  Term.LastProgressAt = Term.CallerReadAt = LinkNow();
  MeasurePaceFrom(Term.LastProgressAt);
  StreamEnter();
  Term.Entered = true;
  LearnFacts();
}

void LeaveTerminal() {
  if (!Term.Entered) return;
  Term.Entered = false;
  StreamLeave();
}

// Input that came is left for the run to read when it continues.
void TerminalSuspend() {
  if (!Term.Entered) return;
  TerminalDrain();
  StreamSuspend();
}

void TerminalResume() {
  if (Term.Entered) StreamResume();
}

bool TerminalInBackground() { return Term.Entered && StreamInBackground(); }

void TerminalEmergencyRestore() {
  if (Term.Entered) StreamEmergencyRestore();
}

// Bytes go straight to the stream when nothing waits before them; only what
// it does not take now is kept.
void TerminalWrite(const char* bytes, size_t length) {
  if (Term.OutputBroken || length == 0) return;
  LookAtLink();
  if (Term.Pending.empty() && Term.KernelQueued == 0) MeasurePaceFrom(LinkNow());
  if (Term.Pending.empty()) {
    size_t sent = WriteSome(bytes, length);
    bytes += sent;
    length -= sent;
    if (Term.OutputBroken || length == 0) return;
  }
  if (Term.Pending.size() - Term.PendingSent + length > PendingLimit) return;
  if (Term.PendingSent > 0) {
    Term.Pending.erase(0, Term.PendingSent);
    Term.PendingSent = 0;
  }
  Term.Pending.append(bytes, length);
  SendSome();
}

void TerminalWrite(const std::string& bytes) { TerminalWrite(bytes.data(), bytes.size()); }

bool TerminalOutputPending() { return !Term.Pending.empty(); }

void TerminalFlush() { SendSome(); }

// Until a drain has been measured the pace is unknown, and only an empty
// link is ready.
bool TerminalLinkReady() { return Unsent() <= CarriedInLatency(); }

uint64_t TerminalLinkReadyIn() {
  size_t unsent = Unsent();
  size_t fits = CarriedInLatency();
  if (unsent <= fits) return 0;
  if (Term.Pace == 0) return RetryMicroseconds;
  return (unsent - fits) * 1000000 / Term.Pace;
}

uint64_t TerminalCarryMicroseconds(size_t bytes) { return Term.Pace == 0 ? 0 : bytes * 1000000 / Term.Pace; }

uint64_t TerminalBytesWritten() { return Term.Written + (Term.Pending.size() - Term.PendingSent); }

bool TerminalReceivedUpTo(uint64_t position) {
  if (position <= Term.CallerRead) return true;
  LookAtLink();
  return position <= Term.CallerRead || position - Term.CallerRead <= CarriedInLatency();
}

uint64_t TerminalUnreadMicroseconds() {
  LookAtLink();
  if (Term.KernelQueued == 0 && Term.Pending.empty()) return 0;
  return LinkNow() - Term.LastProgressAt;
}

void TerminalTellPace(uint64_t bytes, uint64_t microseconds) {
  if (Term.Pace != 0 || microseconds == 0) return;
  LookAtLink();
  Term.Pace = bytes * 1000000 / microseconds;
  Term.CallerRead = Term.Delivered;
  Term.CallerReadAt = LinkNow();
}

// Waits while the stream keeps taking bytes. It gives up, dropping what is
// left, after a second in which the stream took nothing (and then for good),
// or at once when an ending signal comes during the drain or, on the way
// out, has come since the way out began.
void TerminalDrain() {
  int signals = Term.LeavingSignals >= 0 ? Term.LeavingSignals : EndingSignalCount();
  while (!SendSome()) {
    if (Term.OutputStalled || EndingSignalCount() != signals) break;
    if (!StreamAwaitRoom(DrainPatienceMilliseconds)) Term.OutputStalled = true;
  }
  if (!Term.Pending.empty()) ForgetPending();
}

void TerminalBeginLeaving() {
  if (Term.LeavingSignals < 0) Term.LeavingSignals = EndingSignalCount();
}

bool TerminalTakeResize() {
  bool told = Term.SizeTold;
  Term.SizeTold = false;
  if (!TakeResizeSignal() && !told) return false;
  LearnSize();
  return true;
}

void TerminalTellSize(int columns, int rows) {
  if (columns == Term.ToldColumns && rows == Term.ToldRows) return;
  Term.ToldColumns = columns;
  Term.ToldRows = rows;
  Term.SizeTold = true;
}

void TerminalTellUtf8(bool utf8) {
  Terminal.Utf8 = utf8;
  StreamTellUtf8(utf8);
}

const TerminalFacts& TerminalFactsLearned() { return Terminal; }
bool TerminalUtf8() { return Terminal.Utf8; }
bool TerminalInputIsSocket() { return Terminal.InputIsSocket; }
