// The caller's stream as main takes it: the OS's part of main
// (caller_stream_posix.cpp, platform/win/caller_stream.cpp). Called by main;
// calls the OS's start.
#ifndef ZORVAPP_PLATFORM_HOST_CALLER_STREAM_H
#define ZORVAPP_PLATFORM_HOST_CALLER_STREAM_H

#include <cstdint>

// A telnet drop file's line 2, the caller's inherited handle, as the
// caller's stream from now on; false when it is not open for reading and
// writing so.
bool UseCallersHandle(uint64_t handle);

// The program made ready for the run (the signals' handlers and whatever
// the OS asks first) and the host started (StartHost) on the caller's
// stream: the standard ones unless UseCallersHandle took a handle.
void StartHostOnCallersStream();

#endif
