// Time measured on the timer's channel 0 (ports 40h and 43h), whatever mode
// and reload it was given: the BIOS sets mode 3 with the reload 65536, but a
// TSR may speed it up or use mode 2. Used by the retrace wait's bound and by
// a platform's pause that the BIOS cannot time. Calls platform.h's ports.
#ifndef ZORVAPP_CONSOLE_TIMER_WATCH_H
#define ZORVAPP_CONSOLE_TIMER_WATCH_H

#include <stdint.h>

const uint32_t TimerClocksPerSecond = 1193182;

struct TimerWatch {
  uint16_t LastCount;
  uint16_t HighestCount;
  uint32_t Counts;
  bool FallsByOne;
};

TimerWatch StartTimerWatch();

// Timer clocks since the start, a little fewer when the reads come far
// apart. Read it at least once a turn of the counter (in a loop, that is).
uint32_t TimerWatchClocks(TimerWatch& watch);

#endif
