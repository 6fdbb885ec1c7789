// The host's signals. See signals.h. The wake is the self-pipe: a handler
// writes one byte, so a signal that comes just before poll still wakes it.
#include "platform/host/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/host/presenter.h"
#include "platform/host/terminal.h"

namespace {

volatile sig_atomic_t Interrupted = 0;
volatile sig_atomic_t Terminated = 0;
volatile sig_atomic_t HungUp = 0;
volatile sig_atomic_t Resized = 0;
int WakePipe[2] = {-1, -1};

void Wake() {
  if (WakePipe[1] < 0) return;
  char byte = 1;
  ssize_t ignored = write(WakePipe[1], &byte, 1);
  (void)ignored;
}

void OnFlaggedSignal(int number) {
  int saved = errno;
  if (number == SIGINT) Interrupted = 1;
  if (number == SIGTERM) Terminated = 1;
  if (number == SIGHUP) HungUp = 1;
  if (number == SIGWINCH) Resized = 1;
  Wake();
  errno = saved;
}

// The handler runs once (SA_RESETHAND), so raising the signal again takes
// its default action: the core dump or termination the signal means. The
// restoring bytes go out while the output is still non-blocking, so a
// stalled stream loses them rather than keeping the program from dying.
void OnCrashSignal(int number) {
  size_t length = 0;
  const char* bytes = PresenterEmergencyRestore(&length);
  while (bytes != nullptr && length > 0) {
    ssize_t sent = write(TerminalOutputDescriptor(), bytes, length);
    if (sent <= 0) break;
    bytes += sent;
    length -= static_cast<size_t>(sent);
  }
  TerminalEmergencyRestore();
  raise(number);
}

void Handle(int number, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void OpenWakePipe() {
  if (WakePipe[0] >= 0 || pipe(WakePipe) != 0) return;
  for (int fd : WakePipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

}  // namespace

void InstallSignalHandlers() {
  OpenWakePipe();
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) Handle(number, OnFlaggedSignal, 0);
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    Handle(number, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
  }
  Handle(SIGPIPE, SIG_IGN, 0);
}

bool InterruptSignalled() { return Interrupted != 0; }
bool TerminateSignalled() { return Terminated != 0; }
bool HangUpSignalled() { return HungUp != 0; }

bool TakeResizeSignal() {
  if (!Resized) return false;
  Resized = 0;
  return true;
}

int SignalWakeDescriptor() { return WakePipe[0]; }

bool ClearSignalWake() {
  char bytes[64];
  bool woken = false;
  while (WakePipe[0] >= 0 && read(WakePipe[0], bytes, sizeof bytes) > 0) woken = true;
  return woken;
}
