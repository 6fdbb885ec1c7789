// The POSIX signals' pieces that only POSIX code reaches: the crash signals'
// handler and the self-pipe that wakes a wait in poll. See signals.h.
// Offered by signals_posix.cpp; used by host_start_posix.cpp and
// stream_posix.cpp.
#ifndef ZORVAPP_PLATFORM_HOST_SIGNALS_POSIX_H
#define ZORVAPP_PLATFORM_HOST_SIGNALS_POSIX_H

// Each crash signal to the handler, once: it must raise the signal again
// when done, which then takes the signal's default action.
void HandleCrashSignals(void (*handler)(int number));

// Becomes readable when any of the flagged signals comes, so that a wait
// in poll wakes at once; ClearSignalWake (signals.h) empties it.
int SignalWakeDescriptor();

#endif
