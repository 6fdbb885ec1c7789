// The host's clock on POSIX: CLOCK_MONOTONIC, and the date and time of
// platform.h from the local time. See clock.h. Calls only the OS.
#include <time.h>

#include "platform/host/clock.h"
#include "platform/platform.h"

uint64_t HostRealMicroseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void PlatformReadDate(uint16_t* year, uint16_t* month, uint16_t* day) {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  *year = static_cast<uint16_t>(local.tm_year + 1900);
  *month = static_cast<uint16_t>(local.tm_mon + 1);
  *day = static_cast<uint16_t>(local.tm_mday);
}

void PlatformReadTime(uint16_t* hour, uint16_t* minute) {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  *hour = static_cast<uint16_t>(local.tm_hour);
  *minute = static_cast<uint16_t>(local.tm_min);
}
