// The host's signals. SIGINT, SIGTERM, SIGHUP and SIGWINCH only set a flag
// and wake the wait loop, which does the work; SIGPIPE is ignored so that a
// closed stream is an error to the writer. A crash signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) gives the terminal back by async-signal-safe
// means and ends the program by the signal's own default action. Calls
// terminal.h and presenter.h.
#ifndef ZORVAPP_PLATFORM_HOST_SIGNALS_H
#define ZORVAPP_PLATFORM_HOST_SIGNALS_H

void InstallSignalHandlers();

// Sticky: true once the signal has come.
bool InterruptSignalled();    // SIGINT
bool TerminateSignalled();    // SIGTERM
bool HangUpSignalled();       // SIGHUP
// SIGWINCH since the last call.
bool TakeResizeSignal();

// Becomes readable when any of the flagged signals comes, so that a wait
// in poll wakes at once; ClearSignalWake empties it and says whether a
// signal had come.
int SignalWakeDescriptor();
bool ClearSignalWake();

#endif
