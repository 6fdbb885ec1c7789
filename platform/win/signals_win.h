// The Windows signals' wake: an event that the console's control handler
// sets, so that a wait in WaitForMultipleObjects wakes at once;
// ClearSignalWake (signals.h) resets it. Offered by signals.cpp; used by
// stream.cpp.
#ifndef ZORVAPP_PLATFORM_WIN_SIGNALS_WIN_H
#define ZORVAPP_PLATFORM_WIN_SIGNALS_WIN_H

#include <windows.h>

HANDLE SignalWakeEvent();

#endif
