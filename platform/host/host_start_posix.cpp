// The host's start on POSIX descriptors. See host_start_posix.h. Calls the
// shared start, the stream's descriptors, the terminal, the presenter, the
// log and the signals: the crash restore is set up here, above the
// terminal and the presenter whose bytes it writes, so that the signals
// call neither.
#include "platform/host/host_start_posix.h"

#include <unistd.h>

#include <csignal>

#include "platform/host/host_platform.h"
#include "platform/host/host_platform_log.h"
#include "platform/host/presenter.h"
#include "platform/host/signals_posix.h"
#include "platform/host/stream_posix.h"
#include "platform/host/terminal.h"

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
  StreamUseDescriptors(input, output);
  StartHost();
}

void EnterTerminalOn(int input, int output) {
  StreamUseDescriptors(input, output);
  EnterTerminal();
}
