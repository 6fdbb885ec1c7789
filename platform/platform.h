// The machine beneath the core: the only way run/, console/, images/ and
// appfile/ reach anything outside their own variables.
//
// Plain functions, bound at link time. The host program (platform/host), the
// DOS program (platform/dos) and each test binary link their own definitions.
// Everything here is what a PC under DOS offers: BIOS-level text console and
// keyboard, the speaker, the clock, text screen memory, I/O ports, DOS file
// handles that leave an error code, standard output and the exit code.
//
// Positions are 0-based here, as the BIOS counts them; the core's console
// services turn them into the 1-based columns and rows that callers use.
#ifndef ZORVAPP_PLATFORM_PLATFORM_H
#define ZORVAPP_PLATFORM_PLATFORM_H

#include <stdint.h>

// Text screen: 80 x 25 cells of character and attribute byte.
const uint16_t ScreenColumns = 80;
const uint16_t ScreenRows = 25;
const uint16_t ScreenBytes = ScreenColumns * ScreenRows * 2;

// The current BIOS video mode, and a switch to another (the console asks for
// mode 3 when it finds a mode that is not a standard text mode).
uint8_t PlatformVideoMode();
void PlatformSetVideoMode(uint8_t mode);

// The text screen's size as the BIOS keeps it (a mode number alone does not
// tell: MODE CON LINES=50 keeps mode 3), and a switch of the display page
// shown, which the program draws on as page 0.
uint8_t PlatformScreenColumns();
uint8_t PlatformScreenRows();
void PlatformSelectDisplayPage(uint8_t page);

// One byte of text screen memory, offset 0..3999 (character at even offsets,
// attribute at odd ones), in the segment that the video mode selects.
uint8_t PlatformReadScreenByte(uint16_t offset);
void PlatformWriteScreenByte(uint16_t offset, uint8_t value);

// One block copy of 4000 bytes to offset 0 of screen memory: segment B000h in
// mode 7, B800h in every other mode.
void PlatformCopyToScreen(const uint8_t* cells);

// The hardware text cursor's place, 0-based column and row.
void PlatformGetCursorPosition(uint8_t* column, uint8_t* row);
void PlatformSetCursorPosition(uint8_t column, uint8_t row);

// Keyboard. PlatformWaitForKey returns once a key code is queued or a
// Ctrl-Break is pending; PlatformTakeKey then hands out the next code (a key
// without a character queues 0 and then its scan code).
void PlatformWaitForKey();
uint8_t PlatformTakeKey();

// Ctrl-Break: true once the user has asked to break; stays true.
bool PlatformBreakPending();

// The applicant's last answer, the file stem, is in. A machine that can stop
// the run from outside (a hang-up, a signal) holds such stops from here until
// the application file is made, so a finished application is never lost.
void PlatformAnswersComplete();

// Speaker, timer and clock.
void PlatformStartTone(uint16_t hertz);
void PlatformStopTone();
void PlatformPause(uint16_t milliseconds);
void PlatformReadDate(uint16_t* year, uint16_t* month, uint16_t* day);
void PlatformReadTime(uint16_t* hour, uint16_t* minute);

// I/O ports (the VGA's CRT controller, input status and DAC).
uint8_t PlatformInPort(uint16_t port);
void PlatformOutPort(uint16_t port, uint8_t value);

// DOS file services on zero-terminated code page 437 names in the current
// directory. Each returns the error code: 0 on success, else 1..255.
// The file phase's work file, under this name in the current directory: the
// core writes the plain text there, and the host makes it as the runs' lock.
const char WorkFileName[] = "TEMP.$$$";
uint8_t PlatformCreateFile(const char* name, uint16_t* handle);
uint8_t PlatformOpenFile(const char* name, uint16_t* handle);
uint8_t PlatformReadFile(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* got);
uint8_t PlatformWriteFile(uint16_t handle, const uint8_t* buffer, uint16_t count,
                          uint16_t* written);
uint8_t PlatformCloseFile(uint16_t handle);
uint8_t PlatformDeleteFile(const char* name);

// Before the run-time error report: the screen as it stands is finished,
// so that the report comes after it and nothing is drawn over it (the
// host's last frame; nothing on DOS, where the console is the screen).
void PlatformFinishScreenForReport();
// Standard output through the operating system, bypassing the console.
void PlatformWriteStandardOutput(const char* bytes, uint16_t length);

// After a complete run the closing screen stays for the applicant to read
// until a key or its time is up (the host, whose caller's board would draw
// over it at once); on DOS the screen simply stays.
void PlatformHoldClosingScreen();

// Ends the program with the exit code: one of these, or a failed file
// operation's error code.
[[noreturn]] void PlatformExit(uint8_t code);
const uint8_t CompletedExitCode = 0;
const uint8_t BreakExitCode = 255;
// The ways out that the user did not choose, 128 + the host's signal: a
// hang-up (on DOS, the keys run out, as when a caller hangs up) and a
// SIGTERM; any other ending signal alike.
const uint8_t SignalExitCodeBase = 128;
const uint8_t HangUpExitCode = 129;
const uint8_t TerminateExitCode = 143;
// DOS: no VGA to draw on.
const uint8_t NoVgaExitCode = 131;
// A caller who typed nothing for eleven minutes: a code of its own, beyond
// every signal's and every file error's, so a log tells it from a hang-up.
const uint8_t IdleExitCode = 254;
// The host's command line, answered without a run: --help and --version
// end with CompletedExitCode, or with OutputFailedExitCode when their text
// could not be written; any other argument but a drop file's path with
// UsageExitCode.
const uint8_t OutputFailedExitCode = 1;
const uint8_t UsageExitCode = 2;
// A door's run bounded by the caller's time left on the board (its drop
// file's): the time ran out, and the run ended as at a hang-up.
const uint8_t TimeUpExitCode = 253;
// A door's drop file refused before the run, each refusal its own code:
// the file cannot be read; it is short or malformed; the handle it names
// is not open; it names a serial line, which the program cannot drive.
const uint8_t DropFileUnreadableExitCode = 249;
const uint8_t DropFileMalformedExitCode = 250;
const uint8_t DropFileHandleClosedExitCode = 251;
const uint8_t DropFileSerialExitCode = 252;

#endif
