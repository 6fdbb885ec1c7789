// The door's signals on Windows: the console's control events stand for the
// host's signals. Ctrl-C and Ctrl-Break at the local console are the break
// (with the console's processed input off, Ctrl-C comes as byte 3 through
// the keys instead, and only Ctrl-Break comes here); the console closed is a
// hang-up (129), a logoff or shutdown an ending from outside (143). The
// handler, run on a thread of the system's, only sets a flag and the wake;
// for the events after which the system ends the process once the handler
// returns, it then sleeps, so that the run ends at its next wait as on the
// host (the file finished first, when its phase has begun). Windows has no
// job control: no run is stopped from outside and continued. See signals.h
// and signals_win.h. Calls signals.cpp's flags and the OS.
#include "platform/win/signals_win.h"

#include "platform/host/signals.h"

namespace {

// The numbers the host's signals have, for the exit codes (128 + N).
const int HangUpNumber = 1;
const int TerminateNumber = 15;

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      NoteInterrupt();
      SetEvent(SignalWakeEvent());
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      NoteEnding(event == CTRL_CLOSE_EVENT ? HangUpNumber : TerminateNumber);
      SetEvent(SignalWakeEvent());
      Sleep(INFINITE);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

HANDLE SignalWakeEvent() {
  static HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return wake;
}

void InstallSignalHandlers() {
  SignalWakeEvent();
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void StopAsTheSignalSays(int) {}
void StopInTheBackground() {}

bool ClearSignalWake() {
  bool woken = WaitForSingleObject(SignalWakeEvent(), 0) == WAIT_OBJECT_0;
  ResetEvent(SignalWakeEvent());
  return woken;
}
