// The host's clock. See clock.h. Calls the OS's part of the clock.
#include "platform/host/clock.h"

#include "platform/pc/pc.h"

namespace {

// How far the emulated PC's clock runs ahead of the real one.
uint64_t SkippedMicroseconds = 0;

}  // namespace

void HostSkipClock(uint64_t microseconds) { SkippedMicroseconds += microseconds; }

uint64_t PcNowMicroseconds() { return HostRealMicroseconds() + SkippedMicroseconds; }
