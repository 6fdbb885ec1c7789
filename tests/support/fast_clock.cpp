// A preloaded library for the end-to-end tests of long waits: the monotonic
// clock runs ZORVAPP_CLOCK_FACTOR times as fast (from the moment of the
// first reading), and every timed poll sleeps that many times shorter, so
// that a wait of eleven minutes takes about a second. A factor below 1 slows
// the clock instead, so that a wait that runs out takes far longer than one
// that ends on what it waits for.
#include <dlfcn.h>
#include <math.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>

namespace {

double Factor() {
  static double factor = 0;
  if (factor == 0) {
    const char* text = getenv("ZORVAPP_CLOCK_FACTOR");
    factor = text != nullptr && atof(text) > 0 ? atof(text) : 1;
  }
  return factor;
}

long long Nanoseconds(const struct timespec& t) { return t.tv_sec * 1000000000ll + t.tv_nsec; }

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) {
  using ClockGettime = int (*)(clockid_t, struct timespec*);
  static ClockGettime next = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  static long long start = -1;
  int result = next(clock, now);
  if (result != 0 || clock != CLOCK_MONOTONIC) return result;
  long long real = Nanoseconds(*now);
  if (start < 0) start = real;
  long long fast = start + static_cast<long long>((real - start) * Factor());
  now->tv_sec = fast / 1000000000ll;
  now->tv_nsec = fast % 1000000000ll;
  return 0;
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
  using Poll = int (*)(struct pollfd*, nfds_t, int);
  static Poll next = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  if (timeout > 0) timeout = static_cast<int>(ceil(timeout / Factor()));
  return next(fds, count, timeout);
}
