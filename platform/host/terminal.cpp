// The host's terminal. See terminal.h. Raw mode is entered and left through
// one guarded pair (EnterTerminalOn, LeaveTerminal), and the output
// descriptor is made non-blocking while the program runs so that a slow
// link never stalls a wait; both are put back as found on every way out.
// Nothing here ever waits for the caller to read except TerminalDrain, and
// that for at most a second without progress. The link is watched: what
// the caller has not yet received (the bytes kept here and, on a socket or
// a terminal, the kernel's queue) and how fast that drains, so that the
// presenter sends a frame only when the link can carry it.
// Calls the OS and signals.h.
#include "platform/host/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include "platform/host/signals.h"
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

// Which kernel queue tells what the caller has not yet received.
enum class QueueKind { None, Socket, Terminal };

// The terminal as this run has it, one record; EnterTerminalOn starts a
// fresh one.
struct TerminalState {
  int InputFd = 0;
  int OutputFd = 1;
  bool Entered = false;
  bool RawMode = false;
  struct termios FoundMode = {};
  int FoundOutputFlags = 0;
  std::string Pending;
  size_t PendingSent = 0;
  bool OutputBroken = false;   // the stream refused for good: output is dropped
  bool OutputStalled = false;  // a drain gave up: later drains do not wait
  // The ending signals counted when the way out began, or -1 before it:
  // the way out drains more than once, and a signal that cut one drain
  // short must not let the next one wait again.
  int LeavingSignals = -1;
  QueueKind Queue = QueueKind::None;
  // The link: bytes the kernel took from us in all, bytes it still held at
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
  struct winsize size = {};
  if (Terminal.OutputIsTerminal && ioctl(Term.OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    Terminal.Columns = size.ws_col;
    Terminal.Rows = size.ws_row;
  }
}

bool IsSocket(int fd) {
  struct stat facts;
  return fstat(fd, &facts) == 0 && S_ISSOCK(facts.st_mode);
}

QueueKind QueueOf(int fd) {
  if (IsSocket(fd)) return QueueKind::Socket;
  if (isatty(fd)) return QueueKind::Terminal;
  return QueueKind::None;
}

void LearnFacts() {
  Terminal.InputIsTerminal = Term.RawMode;
  Terminal.InputIsSocket = IsSocket(Term.InputFd);
  Terminal.OutputIsTerminal = isatty(Term.OutputFd) != 0;
  Terminal.Utf8 = LocaleIsUtf8();
  Terminal.LinuxConsole = EnvironmentSays("TERM", "linux");
  Terminal.TrueColour = EnvironmentSays("COLORTERM", "truecolor") || EnvironmentSays("COLORTERM", "24bit");
  const char* term = getenv("TERM");
  Terminal.ScreenTerm = term != nullptr && strncmp(term, "screen", 6) == 0;
  Terminal.Term256 = term != nullptr && strstr(term, "256") != nullptr;
  LearnSize();
}

// Bytes in and out untouched: no echo, no line editing, no signals from
// keys (Ctrl-C arrives as byte 3), no CR/LF translation either way.
bool SetRawMode() {
  struct termios raw = Term.FoundMode;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(Term.InputFd, TCSANOW, &raw) == 0;
}

void EnterRawMode() {
  if (!isatty(Term.InputFd) || tcgetattr(Term.InputFd, &Term.FoundMode) != 0) return;
  Term.RawMode = SetRawMode();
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
    ssize_t sent = write(Term.OutputFd, bytes + done, length - done);
    if (sent > 0) {
      done += static_cast<size_t>(sent);
      Term.Written += static_cast<uint64_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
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
uint64_t LinkNow() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// The bytes the kernel still holds for the caller (on macOS a socket's
// unsent bytes alone); 0 where it cannot say (a pipe: then only what the
// write could not place counts).
size_t AskKernelQueue() {
  int queued = 0;
#if defined(SIOCOUTQ)
  if (Term.Queue == QueueKind::Socket && ioctl(Term.OutputFd, SIOCOUTQ, &queued) == 0 && queued > 0) {
    return static_cast<size_t>(queued);
  }
#elif defined(SO_NWRITE)
  socklen_t size = sizeof queued;
  if (Term.Queue == QueueKind::Socket && getsockopt(Term.OutputFd, SOL_SOCKET, SO_NWRITE, &queued, &size) == 0 &&
      queued > 0) {
    return static_cast<size_t>(queued);
  }
#endif
  if (Term.Queue == QueueKind::Terminal && ioctl(Term.OutputFd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    return static_cast<size_t>(queued);
  }
  return 0;
}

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

// One look at the link. The kernel is asked only while it may still hold
// bytes of ours. The kernel's count of a Unix socket includes its own
// overhead, so what it says delivered never goes back.
void LookAtLink() {
  uint64_t now = LinkNow();
  bool wasWaiting = Term.KernelQueued > 0 || !Term.Pending.empty() || Term.CallerRead < Term.Written;
  if (!wasWaiting) {
    Term.LastProgressAt = now;
    return;
  }
  Term.KernelQueued = AskKernelQueue();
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
// that the kernel still holds (SIOCOUTQ on a socket, TIOCOUTQ on a
// terminal; on a pipe only what the write could not place), and of those
// it passed on, what the caller cannot have read yet at the link's pace.
size_t Unsent() {
  LookAtLink();
  return Term.Pending.size() - Term.PendingSent + (Term.Written - Term.CallerRead);
}

}  // namespace

void EnterTerminalOn(int input, int output) {
  if (Term.Entered) return;
  Term = TerminalState();
  Term.InputFd = input;
  Term.OutputFd = output;
  Term.Queue = QueueOf(output);
  Term.LastProgressAt = Term.CallerReadAt = LinkNow();
  MeasurePaceFrom(Term.LastProgressAt);
  EnterRawMode();
  Term.FoundOutputFlags = fcntl(Term.OutputFd, F_GETFL);
  if (Term.FoundOutputFlags != -1) fcntl(Term.OutputFd, F_SETFL, Term.FoundOutputFlags | O_NONBLOCK);
  Term.Entered = true;
  LearnFacts();
}

int TerminalInputDescriptor() { return Term.InputFd; }
int TerminalOutputDescriptor() { return Term.OutputFd; }

// Unread input is dropped, so a late reply from the terminal is not handed
// to the shell as typing. TCSAFLUSH would do both but waits for the output
// to be taken, which a stalled link may never do.
void LeaveTerminal() {
  if (!Term.Entered) return;
  Term.Entered = false;
  if (Term.FoundOutputFlags != -1) fcntl(Term.OutputFd, F_SETFL, Term.FoundOutputFlags);
  if (Term.RawMode) {
    tcsetattr(Term.InputFd, TCSANOW, &Term.FoundMode);
    tcflush(Term.InputFd, TCIFLUSH);
  }
  Term.RawMode = false;
}

// Input that came is left for the run to read when it continues.
void TerminalSuspend() {
  if (!Term.Entered) return;
  TerminalDrain();
  if (Term.FoundOutputFlags != -1) fcntl(Term.OutputFd, F_SETFL, Term.FoundOutputFlags);
  if (Term.RawMode) tcsetattr(Term.InputFd, TCSANOW, &Term.FoundMode);
}

// Whoever stopped the run (the shell, for one) may have set the terminal's
// mode and the output's flags to its own liking meanwhile.
void TerminalResume() {
  if (!Term.Entered) return;
  if (Term.RawMode) SetRawMode();
  if (Term.FoundOutputFlags != -1) fcntl(Term.OutputFd, F_SETFL, Term.FoundOutputFlags | O_NONBLOCK);
}

bool TerminalInBackground() {
  if (!Term.Entered || !Term.RawMode) return false;
  pid_t foreground = tcgetpgrp(Term.InputFd);
  return foreground > 0 && foreground != getpgrp();
}

void TerminalEmergencyRestore() {
  if (!Term.Entered) return;
  if (Term.FoundOutputFlags != -1) fcntl(Term.OutputFd, F_SETFL, Term.FoundOutputFlags);
  if (Term.RawMode) tcsetattr(Term.InputFd, TCSANOW, &Term.FoundMode);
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
    struct pollfd fds[2] = {{Term.OutputFd, POLLOUT, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    int ready = poll(fds, 2, DrainPatienceMilliseconds);
    if (ready == 0) Term.OutputStalled = true;
    if (fds[1].revents != 0) ClearSignalWake();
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

void TerminalTellUtf8(bool utf8) { Terminal.Utf8 = utf8; }

const TerminalFacts& TerminalFactsLearned() { return Terminal; }
bool TerminalUtf8() { return Terminal.Utf8; }
bool TerminalInputIsSocket() { return Terminal.InputIsSocket; }
