// The host's input and waits, beside the bindings of platform.h that
// host_platform.cpp gives, and the start that host_start.cpp makes. main
// calls these at start; tests call them on descriptors of their own
// (host_start_posix.h).
#ifndef ZORVAPP_PLATFORM_HOST_HOST_PLATFORM_H
#define ZORVAPP_PLATFORM_HOST_HOST_PLATFORM_H

#include <cstdint>

// The host's start on the stream that the OS's start named, as main makes
// it: the emulated PC reset, the terminal entered, the input started and
// the terminal asked what it is (PresenterStart). main installs the signal
// handlers before it and then awaits the replies and settles (HostSettle);
// a test may leave those steps out.
void StartHost();

// After EnterTerminal: decodes input for the locale the terminal found.
void StartInput();

// A door's run bounded by the caller's minutes left, counted from now: one
// beep a minute before their end, then the run ends at its next wait as at
// a hang-up (no file before the stem; after it the file is made first),
// with TimeUpExitCode; the closing screen's hold ends, the run complete.
void LimitRunToMinutes(uint32_t minutes);

// Reads input until the presenter has its replies or its time is up; keys
// typed meanwhile stay queued.
void AwaitPresenterReplies();

// Ends the start's wait for replies, answered or not: the presenter settles
// (PresenterSettle), and the keys are read from then on in the charset it
// settled.
void HostSettle();

#endif
