// The caller's stream on POSIX: descriptors, raw mode by termios, output
// made non-blocking while the program runs so that a slow link never
// stalls a wait (both put back as found on every way out), the kernel's
// queue of unsent bytes, and poll. See stream.h. Calls signals_posix.h and
// the OS.
#include "platform/host/stream.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include "platform/host/signals.h"
#include "platform/host/signals_posix.h"
#include "platform/host/stream_posix.h"

namespace {

// Which kernel queue tells what the caller has not yet received.
enum class QueueKind { None, Socket, Terminal };

// The stream as this run has it, one record; StreamUseDescriptors starts a
// fresh one.
struct StreamState {
  int InputFd = 0;
  int OutputFd = 1;
  bool Entered = false;
  bool RawMode = false;
  struct termios FoundMode = {};
  int FoundOutputFlags = 0;
  QueueKind Queue = QueueKind::None;
};
StreamState Stream;

bool IsSocket(int fd) {
  struct stat facts;
  return fstat(fd, &facts) == 0 && S_ISSOCK(facts.st_mode);
}

QueueKind QueueOf(int fd) {
  if (IsSocket(fd)) return QueueKind::Socket;
  if (isatty(fd)) return QueueKind::Terminal;
  return QueueKind::None;
}

// Bytes in and out untouched: no echo, no line editing, no signals from
// keys (Ctrl-C arrives as byte 3), no CR/LF translation either way.
bool SetRawMode() {
  struct termios raw = Stream.FoundMode;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(Stream.InputFd, TCSANOW, &raw) == 0;
}

void EnterRawMode() {
  if (!isatty(Stream.InputFd) || tcgetattr(Stream.InputFd, &Stream.FoundMode) != 0) return;
  Stream.RawMode = SetRawMode();
}

void OutputFlagsAsFound() {
  if (Stream.FoundOutputFlags != -1) fcntl(Stream.OutputFd, F_SETFL, Stream.FoundOutputFlags);
}

void OutputNonBlocking() {
  if (Stream.FoundOutputFlags != -1) fcntl(Stream.OutputFd, F_SETFL, Stream.FoundOutputFlags | O_NONBLOCK);
}

}  // namespace

void StreamUseDescriptors(int input, int output) {
  if (Stream.Entered) return;
  Stream = StreamState();
  Stream.InputFd = input;
  Stream.OutputFd = output;
}

int TerminalInputDescriptor() { return Stream.InputFd; }
int TerminalOutputDescriptor() { return Stream.OutputFd; }

void StreamEnter() {
  if (Stream.Entered) return;
  Stream.Queue = QueueOf(Stream.OutputFd);
  EnterRawMode();
  Stream.FoundOutputFlags = fcntl(Stream.OutputFd, F_GETFL);
  OutputNonBlocking();
  Stream.Entered = true;
}

// TCSAFLUSH would drop the unread input too but waits for the output to be
// taken, which a stalled link may never do.
void StreamLeave() {
  if (!Stream.Entered) return;
  Stream.Entered = false;
  OutputFlagsAsFound();
  if (Stream.RawMode) {
    tcsetattr(Stream.InputFd, TCSANOW, &Stream.FoundMode);
    tcflush(Stream.InputFd, TCIFLUSH);
  }
  Stream.RawMode = false;
}

void StreamSuspend() {
  OutputFlagsAsFound();
  if (Stream.RawMode) tcsetattr(Stream.InputFd, TCSANOW, &Stream.FoundMode);
}

// Whoever stopped the run (the shell, for one) may have set the terminal's
// mode and the output's flags to its own liking meanwhile.
void StreamResume() {
  if (Stream.RawMode) SetRawMode();
  OutputNonBlocking();
}

bool StreamInBackground() {
  if (!Stream.RawMode) return false;
  pid_t foreground = tcgetpgrp(Stream.InputFd);
  return foreground > 0 && foreground != getpgrp();
}

void StreamEmergencyRestore() {
  OutputFlagsAsFound();
  if (Stream.RawMode) tcsetattr(Stream.InputFd, TCSANOW, &Stream.FoundMode);
}

bool StreamInputIsTerminal() { return Stream.RawMode; }
bool StreamInputIsSocket() { return IsSocket(Stream.InputFd); }
bool StreamOutputIsTerminal() { return isatty(Stream.OutputFd) != 0; }

bool StreamWindowSize(int* columns, int* rows) {
  struct winsize size = {};
  if (ioctl(Stream.OutputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

// A POSIX terminal is told nothing: it is in the charset it is in.
void StreamTellUtf8(bool) {}

int64_t StreamWrite(const char* bytes, size_t length) {
  for (;;) {
    ssize_t sent = write(Stream.OutputFd, bytes, length);
    if (sent > 0) return sent;
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

// On macOS a socket's unsent bytes alone; 0 on a pipe, where only what the
// write could not place counts.
size_t StreamOutputQueued() {
  int queued = 0;
#if defined(SIOCOUTQ)
  if (Stream.Queue == QueueKind::Socket && ioctl(Stream.OutputFd, SIOCOUTQ, &queued) == 0 && queued > 0) {
    return static_cast<size_t>(queued);
  }
#elif defined(SO_NWRITE)
  socklen_t size = sizeof queued;
  if (Stream.Queue == QueueKind::Socket && getsockopt(Stream.OutputFd, SOL_SOCKET, SO_NWRITE, &queued, &size) == 0 &&
      queued > 0) {
    return static_cast<size_t>(queued);
  }
#endif
  if (Stream.Queue == QueueKind::Terminal && ioctl(Stream.OutputFd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    return static_cast<size_t>(queued);
  }
  return 0;
}

bool StreamAwaitRoom(int milliseconds) {
  struct pollfd fds[2] = {{Stream.OutputFd, POLLOUT, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
  int ready = poll(fds, 2, milliseconds);
  if (fds[1].revents != 0) ClearSignalWake();
  return ready != 0;
}

int64_t StreamRead(uint8_t* bytes, size_t size) {
  ssize_t got = read(Stream.InputFd, bytes, size);
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return got <= 0 ? -1 : got;
}

bool StreamInputArrived() {
  struct pollfd in = {Stream.InputFd, POLLIN, 0};
  return poll(&in, 1, 0) > 0;
}

// A poll cut short (by a signal's handler) counts as a signal's wake.
StreamWakes StreamSleep(bool input, bool room, int milliseconds) {
  struct pollfd fds[3] = {{SignalWakeDescriptor(), POLLIN, 0},
                          {input ? Stream.InputFd : -1, POLLIN, 0},
                          {room ? Stream.OutputFd : -1, POLLOUT, 0}};
  StreamWakes wakes;
  if (poll(fds, 3, milliseconds) < 0) {
    wakes.Signal = true;
    return wakes;
  }
  wakes.Signal = fds[0].revents != 0;
  wakes.Input = fds[1].revents != 0;
  wakes.Room = fds[2].revents != 0;
  return wakes;
}
