// The host's signals: the block of flags that the handlers set and the wait
// loop takes. See signals.h. Calls nothing.
#include "platform/host/signals.h"

#include <csignal>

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

}  // namespace

void NoteInterrupt() { Flags.Interrupted = 1; }

void NoteEnding(int number) {
  if (Flags.Ending == 0) Flags.Ending = number;
  Flags.EndingCount = Flags.EndingCount + 1;
}

void NoteResize() { Flags.Resized = 1; }

void NoteContinue() {
  Flags.Continued = 1;
  Flags.Resized = 1;
}

void NoteStop(int number) { Flags.StopAsked = number; }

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
