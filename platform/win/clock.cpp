// The door's clock on Windows: QueryPerformanceCounter, and the date and
// time of platform.h from GetLocalTime. See clock.h. Calls only the OS.
#include <windows.h>

#include "platform/host/clock.h"
#include "platform/platform.h"

// Whole seconds and the rest apart, so that the counter times a million
// never overflows.
uint64_t HostRealMicroseconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER asked;
    QueryPerformanceFrequency(&asked);
    return asked;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
  uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
  return ticks / perSecond * 1000000u + ticks % perSecond * 1000000u / perSecond;
}

void PlatformReadDate(uint16_t* year, uint16_t* month, uint16_t* day) {
  SYSTEMTIME local;
  GetLocalTime(&local);
  *year = local.wYear;
  *month = local.wMonth;
  *day = local.wDay;
}

void PlatformReadTime(uint16_t* hour, uint16_t* minute) {
  SYSTEMTIME local;
  GetLocalTime(&local);
  *hour = local.wHour;
  *minute = local.wMinute;
}
