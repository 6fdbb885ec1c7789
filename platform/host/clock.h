// The host's clock for the emulated PC (PcNowMicroseconds, platform/pc/pc.h):
// the monotonic clock, run ahead by the time that the waits pass at once
// (a fade that nothing shows). Calls only the OS, so every host file may
// read the time without reaching the wait loop.
#ifndef ZORVAPP_PLATFORM_HOST_CLOCK_H
#define ZORVAPP_PLATFORM_HOST_CLOCK_H

#include <cstdint>

// From now on the clock reads that much later.
void HostSkipClock(uint64_t microseconds);

#endif
