// The timer watch. See timer_watch.h.
//
// In mode 3 the count falls by two a clock and is always even; in mode 2 it
// falls by one, so an odd count shows mode 2. Between two reads the count
// fell by their difference or, when it rose, it ran down to 0 and started
// again from the reload, which is taken as the highest count read so far.
#include "console/timer_watch.h"

#include "platform/platform.h"

namespace {

const uint16_t TimerControlPort = 0x43;
const uint16_t TimerChannel0Port = 0x40;
const uint8_t LatchChannel0 = 0x00;

uint16_t TimerCount() {
  PlatformOutPort(TimerControlPort, LatchChannel0);
  const uint8_t low = PlatformInPort(TimerChannel0Port);
  const uint8_t high = PlatformInPort(TimerChannel0Port);
  return static_cast<uint16_t>(high << 8 | low);
}

}  // namespace

TimerWatch StartTimerWatch() {
  const uint16_t count = TimerCount();
  return {count, count, 0, (count & 1) != 0};
}

uint32_t TimerWatchClocks(TimerWatch& watch) {
  const uint16_t count = TimerCount();
  if (count & 1) watch.FallsByOne = true;
  if (count > watch.HighestCount) watch.HighestCount = count;
  if (count <= watch.LastCount) {
    watch.Counts += static_cast<uint16_t>(watch.LastCount - count);
  } else {
    watch.Counts += watch.LastCount + static_cast<uint32_t>(watch.HighestCount - count);
  }
  watch.LastCount = count;
  return watch.FallsByOne ? watch.Counts : watch.Counts / 2;
}
