// The run-time error stop: the check after every file operation and the
// report it ends the program with. Calls the platform's standard output and
// exit, and puts the saved palette and the cursor back first.
#ifndef ZORVAPP_APPFILE_RUNTIME_ERROR_H
#define ZORVAPP_APPFILE_RUNTIME_ERROR_H

#include <stdint.h>

// The result of the last file operation: 0, or the error code 1..255.
extern uint8_t FileErrorCode;

// The code of a write that stored fewer bytes than it was given.
const uint8_t ShortWriteCode = 101;

// A check's place in the report: segment in the high word, offset in the low.
// Every call of CheckFileResult passes a location of its own.
typedef uint32_t CheckLocation;

// Returns when FileErrorCode is 0; otherwise stops with it.
void CheckFileResult(CheckLocation location);

// Shows the display again, writes "Runtime error NNN at SSSS:OOOO." and CR LF
// to standard output, and ends the program with the code.
[[noreturn]] void RuntimeErrorStop(uint8_t code, CheckLocation location);

#endif
