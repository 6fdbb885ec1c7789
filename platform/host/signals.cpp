// The host's signals. See signals.h. The wake is the self-pipe: a handler
// writes one byte, so a signal that comes just before poll still wakes it.
#include "platform/host/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace {

// What the handlers set, and nothing else: one block of flags.
struct SignalFlags {
  volatile sig_atomic_t Interrupted;
  volatile sig_atomic_t Ending;  // the first ending signal's number
  volatile sig_atomic_t EndingCount;
  volatile sig_atomic_t Resized;
  volatile sig_atomic_t Continued;
  volatile sig_atomic_t StopAsked;  // the stop signal's number
};
SignalFlags Flags;

// The self-pipe, opened once: the handlers write its end, the wait polls
// the other.
int WakePipe[2] = {-1, -1};

void Wake() {
  if (WakePipe[1] < 0) return;
  char byte = 1;
  ssize_t ignored = write(WakePipe[1], &byte, 1);
  (void)ignored;
}

void OnFlaggedSignal(int number) {
  int saved = errno;
  if (number == SIGINT) {
    Flags.Interrupted = 1;
  } else if (number == SIGWINCH) {
    Flags.Resized = 1;
  } else if (number == SIGCONT) {
    Flags.Continued = 1;
    Flags.Resized = 1;
  } else if (number == SIGTSTP || number == SIGTTIN || number == SIGTTOU) {
    Flags.StopAsked = number;
  } else {
    if (Flags.Ending == 0) Flags.Ending = number;
    Flags.EndingCount = Flags.EndingCount + 1;
  }
  Wake();
  errno = saved;
}

// Those whose default action ends the program without a core dump, the
// two that ask for a redraw and the three that stop it; the list differs
// between Linux and macOS.
const int FlaggedSignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGPROF,
    SIGIO, SIGWINCH, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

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
  for (int number : FlaggedSignals) Handle(number, OnFlaggedSignal, 0);
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) Handle(number, OnFlaggedSignal, 0);
#endif
  Handle(SIGPIPE, SIG_IGN, 0);
  Handle(SIGXFSZ, SIG_IGN, 0);
}

// The handler runs once (SA_RESETHAND), so raising the signal again takes
// its default action: the core dump or termination the signal means.
void HandleCrashSignals(void (*handler)(int number)) {
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    Handle(number, handler, SA_RESETHAND | SA_NODEFER);
  }
}

bool InterruptSignalled() { return Flags.Interrupted != 0; }
int EndingSignal() { return Flags.Ending; }
int EndingSignalCount() { return Flags.EndingCount; }

bool TakeResizeSignal() {
  if (!Flags.Resized) return false;
  Flags.Resized = 0;
  return true;
}

bool TakeContinueSignal() {
  if (!Flags.Continued) return false;
  Flags.Continued = 0;
  return true;
}

int TakeStopSignal() {
  int number = Flags.StopAsked;
  Flags.StopAsked = 0;
  return number;
}

// The handler is put back at once after the stop: the signal is raised
// with its default action and, being unblocked, acted on before raise
// returns.
void StopAsTheSignalSays(int number) {
  Handle(number, SIG_DFL, 0);
  raise(number);
  Handle(number, OnFlaggedSignal, 0);
}

int SignalWakeDescriptor() { return WakePipe[0]; }

bool ClearSignalWake() {
  char bytes[64];
  bool woken = false;
  while (WakePipe[0] >= 0 && read(WakePipe[0], bytes, sizeof bytes) > 0) woken = true;
  return woken;
}
