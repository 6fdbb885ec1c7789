// The host's clock. See clock.h.
#include "platform/host/clock.h"

#include <time.h>

#include "platform/pc/pc.h"

namespace {

// How far the emulated PC's clock runs ahead of the real one.
uint64_t SkippedMicroseconds = 0;

}  // namespace

void HostSkipClock(uint64_t microseconds) { SkippedMicroseconds += microseconds; }

uint64_t PcNowMicroseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u +
         SkippedMicroseconds;
}
