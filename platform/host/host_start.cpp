// The host's start on a terminal, shared by main and the host's tests. See
// host_platform.h. Calls the emulated PC, the terminal, the input, the
// presenter, the log and the signals: the crash restore is set up here, above the
// terminal and the presenter whose bytes it writes, so that the signals
// call neither.
#include <unistd.h>

#include <csignal>

#include "platform/host/host_platform.h"
#include "platform/host/host_platform_log.h"
#include "platform/host/presenter.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"

namespace {

// The restoring bytes go out while the output is still non-blocking, so a
// stalled stream loses them rather than keeping the program from dying;
// the signal raised again then ends the program as it means.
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
  WriteCrashLog(number);
  raise(number);
}

}  // namespace

void StartHostOn(int input, int output) {
  HandleCrashSignals(OnCrashSignal);
  PcReset();
  EnterTerminalOn(input, output);
  StartInput();
  PresenterStart();
}
