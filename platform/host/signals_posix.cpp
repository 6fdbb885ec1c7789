// The host's signals on POSIX: the handlers and the wake. See signals.h and
// signals_posix.h. The wake is the self-pipe: a handler writes one byte, so
// a signal that comes just before poll still wakes it. Calls signals.cpp's
// flags and the OS.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/host/signals.h"
#include "platform/host/signals_posix.h"

namespace {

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
    NoteInterrupt();
  } else if (number == SIGWINCH) {
    NoteResize();
  } else if (number == SIGCONT) {
    NoteContinue();
  } else if (number == SIGTSTP || number == SIGTTIN || number == SIGTTOU) {
    NoteStop(number);
  } else {
    NoteEnding(number);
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

// The handler is put back at once after the stop: the signal is raised
// with its default action and, being unblocked, acted on before raise
// returns.
void StopAsTheSignalSays(int number) {
  Handle(number, SIG_DFL, 0);
  raise(number);
  Handle(number, OnFlaggedSignal, 0);
}

void StopInTheBackground() { StopAsTheSignalSays(SIGTTIN); }

int SignalWakeDescriptor() { return WakePipe[0]; }

bool ClearSignalWake() {
  char bytes[64];
  bool woken = false;
  while (WakePipe[0] >= 0 && read(WakePipe[0], bytes, sizeof bytes) > 0) woken = true;
  return woken;
}
