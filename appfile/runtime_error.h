// The run-time error stop: the check after every file operation and the
// report it ends the program with. Calls the platform's standard output and
// exit, and puts the saved palette and the cursor back first.
#ifndef ZORVAPP_APPFILE_RUNTIME_ERROR_H
#define ZORVAPP_APPFILE_RUNTIME_ERROR_H

#include <stdint.h>

extern uint8_t FileErrorCode;

#endif
