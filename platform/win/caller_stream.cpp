// The caller's stream on Windows: the standard handles, or a drop file's
// inherited socket handle both ways. See caller_stream.h. Calls the shared
// start, the terminal's crash restore, the signals, the Windows log's crash
// line, the stream's handles and the OS.
#include "platform/host/caller_stream.h"

#include <windows.h>

#include "platform/host/host_platform.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/win/host_platform_log_win.h"
#include "platform/win/stream_win.h"

namespace {

// The caller's stream, one record: the standard handles until a handle is
// taken.
struct CallerStream {
  bool HandleTaken = false;
  HANDLE Handle = INVALID_HANDLE_VALUE;
};
CallerStream Caller;

// A crash gives the local console its modes and code page back, as a crash
// signal's handler gives a terminal back on the host; the log's filter,
// installed after this one, writes its line first and then hands the crash
// on to it.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  TerminalEmergencyRestore();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// 0 or 1 is a board whose doors' standard handles are the caller's, as on
// the host; any other is the handle's value in this process, inherited
// from the board's: the caller's socket, spoken telnet to.
bool UseCallersHandle(uint64_t handle) {
  if (handle <= 1) return true;
  HANDLE inherited = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
  DWORD flags = 0;
  if (static_cast<uintptr_t>(handle) != handle || !GetHandleInformation(inherited, &flags)) return false;
  Caller.HandleTaken = true;
  Caller.Handle = inherited;
  return true;
}

void StartHostOnCallersStream() {
  InstallSignalHandlers();
  SetUnhandledExceptionFilter(OnCrash);
  CatchCrashesForLog();
  if (Caller.HandleTaken) {
    StreamUseHandles(Caller.Handle, Caller.Handle, true);
  } else {
    StreamUseHandles(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), false);
  }
  StartHost();
}
