// The byte scramble of the application file: ScrambleConstant minus the byte,
// modulo 256. It is its own inverse, so the staff's reader (tools/zorvread)
// includes this header and undoes a file with the same rule. Calls nothing.
#ifndef ZORVAPP_APPFILE_SCRAMBLE_H
#define ZORVAPP_APPFILE_SCRAMBLE_H

#include <stdint.h>

// Every application file ever made depends on this value: the reader needs
// the same one, so it never changes.
const uint8_t ScrambleConstant = 0xA7;

inline uint8_t ScrambleByte(uint8_t byte) { return static_cast<uint8_t>(ScrambleConstant - byte); }

#endif
