// The DOS program's own start-up beside platform.h: the interrupt handlers'
// stubs and flag from the start-up file, and the machine's preparation
// before the run. Used by dos_start.cpp and dos_platform.cpp.
#ifndef ZORVAPP_PLATFORM_DOS_DOS_PLATFORM_H
#define ZORVAPP_PLATFORM_DOS_DOS_PLATFORM_H

#include <stdint.h>

extern "C" {
// Set by the Ctrl-Break and Ctrl-C handlers; never cleared.
extern volatile uint8_t DosBreakFlag;
void DosBreakHandler();
void DosCriticalErrorHandler();
}

// Takes over Ctrl-Break, Ctrl-C and critical errors (int 1Bh, 23h, 24h),
// and finds out what standard input is.
void StartDosMachine();

#endif
