// The host's terminal. See terminal.h. Raw mode is entered and left through
// one guarded pair (EnterTerminalOn, LeaveTerminal), and the output
// descriptor is made non-blocking while the program runs so that a slow
// link never stalls a wait; both are put back as found on every way out.
// Calls the OS and signals.h.
#include "platform/host/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/signals.h"
#include "platform/platform.h"

TerminalFacts Terminal;

namespace {

// Beyond this much unsent output a write waits for the stream, so memory
// stays bounded whatever the link's speed.
const size_t PendingLimit = 1 << 20;
// A drain gives up when the stream has taken nothing for this long: the
// caller's side has stopped reading, and the run must still end.
const int DrainPatienceMilliseconds = 1000;

int InputFd = 0;
int OutputFd = 1;
bool Entered = false;
bool RawMode = false;
struct termios FoundMode;
int FoundOutputFlags = 0;

std::string Pending;
size_t PendingSent = 0;
bool OutputBroken = false;  // the stream refused for good: output is dropped
bool OutputStalled = false;  // a drain gave up: later drains do not wait
// The ending signals counted when the way out began, or -1 before it: the
// way out drains more than once, and a signal that cut one drain short
// must not let the next one wait again.
int LeavingSignals = -1;
// The size a telnet client told, 0 before it has.
int ToldColumns = 0;
int ToldRows = 0;
bool SizeTold = false;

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
  Terminal.Columns = ToldColumns > 0 ? ToldColumns : ScreenColumns;
  Terminal.Rows = ToldRows > 0 ? ToldRows : ScreenRows;
  struct winsize size = {};
  if (Terminal.OutputIsTerminal && ioctl(OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    Terminal.Columns = size.ws_col;
    Terminal.Rows = size.ws_row;
  }
}

bool IsSocket(int fd) {
  struct stat facts;
  return fstat(fd, &facts) == 0 && S_ISSOCK(facts.st_mode);
}

void LearnFacts() {
  Terminal.InputIsTerminal = RawMode;
  Terminal.InputIsSocket = IsSocket(InputFd);
  Terminal.OutputIsTerminal = isatty(OutputFd) != 0;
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
  struct termios raw = FoundMode;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(InputFd, TCSANOW, &raw) == 0;
}

void EnterRawMode() {
  if (!isatty(InputFd) || tcgetattr(InputFd, &FoundMode) != 0) return;
  RawMode = SetRawMode();
}

void ForgetPending() {
  Pending.clear();
  PendingSent = 0;
}

// Writes what the stream takes now of the bytes; how many it took. A
// stream that refuses for good is marked broken.
size_t WriteSome(const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t sent = write(OutputFd, bytes + done, length - done);
    if (sent > 0) {
      done += static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    OutputBroken = true;
    break;
  }
  return done;
}

// One attempt to send what is pending; true when something went out or
// nothing is left.
bool SendSome() {
  PendingSent += WriteSome(Pending.data() + PendingSent, Pending.size() - PendingSent);
  if (OutputBroken || PendingSent == Pending.size()) ForgetPending();
  return Pending.empty();
}

void WaitWritable() {
  struct pollfd out = {OutputFd, POLLOUT, 0};
  while (poll(&out, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void EnterTerminalOn(int input, int output) {
  if (Entered) return;
  InputFd = input;
  OutputFd = output;
  RawMode = false;
  OutputBroken = false;
  OutputStalled = false;
  LeavingSignals = -1;
  ToldColumns = 0;
  ToldRows = 0;
  SizeTold = false;
  ForgetPending();
  EnterRawMode();
  FoundOutputFlags = fcntl(OutputFd, F_GETFL);
  if (FoundOutputFlags != -1) fcntl(OutputFd, F_SETFL, FoundOutputFlags | O_NONBLOCK);
  Entered = true;
  LearnFacts();
}

int TerminalInputDescriptor() { return InputFd; }
int TerminalOutputDescriptor() { return OutputFd; }

// Unread input is dropped, so a late reply from the terminal is not handed
// to the shell as typing. TCSAFLUSH would do both but waits for the output
// to be taken, which a stalled link may never do.
void LeaveTerminal() {
  if (!Entered) return;
  Entered = false;
  if (FoundOutputFlags != -1) fcntl(OutputFd, F_SETFL, FoundOutputFlags);
  if (RawMode) {
    tcsetattr(InputFd, TCSANOW, &FoundMode);
    tcflush(InputFd, TCIFLUSH);
  }
  RawMode = false;
}

// Input that came is left for the run to read when it continues.
void TerminalSuspend() {
  if (!Entered) return;
  TerminalDrain();
  if (FoundOutputFlags != -1) fcntl(OutputFd, F_SETFL, FoundOutputFlags);
  if (RawMode) tcsetattr(InputFd, TCSANOW, &FoundMode);
}

// Whoever stopped the run (the shell, for one) may have set the terminal's
// mode and the output's flags to its own liking meanwhile.
void TerminalResume() {
  if (!Entered) return;
  if (RawMode) SetRawMode();
  if (FoundOutputFlags != -1) fcntl(OutputFd, F_SETFL, FoundOutputFlags | O_NONBLOCK);
}

bool TerminalInBackground() {
  if (!Entered || !RawMode) return false;
  pid_t foreground = tcgetpgrp(InputFd);
  return foreground > 0 && foreground != getpgrp();
}

void TerminalEmergencyRestore() {
  if (!Entered) return;
  if (FoundOutputFlags != -1) fcntl(OutputFd, F_SETFL, FoundOutputFlags);
  if (RawMode) tcsetattr(InputFd, TCSANOW, &FoundMode);
}

// Bytes go straight to the stream when nothing waits before them; only what
// it does not take now is kept.
void TerminalWrite(const char* bytes, size_t length) {
  if (OutputBroken || length == 0) return;
  if (Pending.empty()) {
    size_t sent = WriteSome(bytes, length);
    bytes += sent;
    length -= sent;
    if (OutputBroken || length == 0) return;
  }
  while (Pending.size() - PendingSent + length > PendingLimit && !SendSome()) WaitWritable();
  if (PendingSent > 0) {
    Pending.erase(0, PendingSent);
    PendingSent = 0;
  }
  Pending.append(bytes, length);
  SendSome();
}

void TerminalWrite(const std::string& bytes) { TerminalWrite(bytes.data(), bytes.size()); }

bool TerminalOutputPending() { return !Pending.empty(); }

void TerminalFlush() { SendSome(); }

// Waits while the stream keeps taking bytes. It gives up, dropping what is
// left, after a second in which the stream took nothing (and then for good),
// or at once when an ending signal comes during the drain or, on the way
// out, has come since the way out began.
void TerminalDrain() {
  int signals = LeavingSignals >= 0 ? LeavingSignals : EndingSignalCount();
  while (!SendSome()) {
    if (OutputStalled || EndingSignalCount() != signals) break;
    struct pollfd fds[2] = {{OutputFd, POLLOUT, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    int ready = poll(fds, 2, DrainPatienceMilliseconds);
    if (ready == 0) OutputStalled = true;
    if (fds[1].revents != 0) ClearSignalWake();
  }
  if (!Pending.empty()) ForgetPending();
}

void TerminalBeginLeaving() {
  if (LeavingSignals < 0) LeavingSignals = EndingSignalCount();
}

bool TerminalTakeResize() {
  bool told = SizeTold;
  SizeTold = false;
  if (!TakeResizeSignal() && !told) return false;
  LearnSize();
  return true;
}

void TerminalTellSize(int columns, int rows) {
  if (columns == ToldColumns && rows == ToldRows) return;
  ToldColumns = columns;
  ToldRows = rows;
  SizeTold = true;
}
