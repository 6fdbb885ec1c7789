// The host's clock for the emulated PC (PcNowMicroseconds, platform/pc/pc.h):
// the OS's monotonic clock, run ahead by the time that the waits pass at
// once (a fade that nothing shows). clock.cpp keeps the run ahead; the OS's
// part (clock_posix.cpp, platform/win/clock.cpp) reads the clocks and gives
// platform.h's date and time. Calls only the OS, so every host file may
// read the time without reaching the wait loop.
#ifndef ZORVAPP_PLATFORM_HOST_CLOCK_H
#define ZORVAPP_PLATFORM_HOST_CLOCK_H

#include <cstdint>

// From now on the clock reads that much later.
void HostSkipClock(uint64_t microseconds);

// The real monotonic clock in microseconds, never run ahead: the link's own
// time, and the emulated PC's before the skips.
uint64_t HostRealMicroseconds();

#endif
