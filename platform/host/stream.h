// The caller's stream as the OS has it: the part of the terminal and of the
// wait loop that differs between POSIX (stream_posix.cpp: descriptors,
// termios and poll) and Windows (platform/win/stream.cpp: handles, the
// console's modes, overlapped reads and writes and WaitForMultipleObjects).
// The OS's start names the stream's ends before terminal.h's EnterTerminal.
// Called by terminal.cpp and host_platform.cpp; calls signals.h and the OS.
#ifndef ZORVAPP_PLATFORM_HOST_STREAM_H
#define ZORVAPP_PLATFORM_HOST_STREAM_H

#include <cstddef>
#include <cstdint>

// Raw mode where the input is a terminal (bytes in and out untouched, no
// echo, Ctrl-C as byte 3), and output that never blocks a wait.
void StreamEnter();
// Everything as found; unread input dropped, so that a late reply from the
// terminal is not handed to the shell as typing.
void StreamLeave();
// Before a stop from outside: the mode and the output as found, input left
// for the run; StreamResume takes them again.
void StreamSuspend();
void StreamResume();
// The terminal in raw mode is the controlling one and another process
// group has it in the foreground.
bool StreamInBackground();
// For a crash-signal handler, async-signal-safe: the mode back as found.
void StreamEmergencyRestore();

// What the stream is: raw mode was entered on the input; the input is a
// socket (telnet is spoken on it); the output's window has a size, asked by
// StreamWindowSize (false when it cannot tell).
bool StreamInputIsTerminal();
bool StreamInputIsSocket();
bool StreamOutputIsTerminal();
bool StreamWindowSize(int* columns, int* rows);
// The charset the terminal's bytes are in from now on, as the presenter's
// probe settled it: the Windows console's code pages follow it.
void StreamTellUtf8(bool utf8);

// Hands the stream what it takes now of the bytes, never waiting: how many
// (0: none now), or -1 when it refuses for good.
int64_t StreamWrite(const char* bytes, size_t length);
// The bytes handed to the stream that the OS still holds for the caller
// (0 where it cannot tell).
size_t StreamOutputQueued();
// Sleeps until the stream takes bytes again, a signal comes or the time is
// up; false when the time ran out with neither.
bool StreamAwaitRoom(int milliseconds);

// Reads what has come: how many bytes (0: nothing now), or -1 when the input
// has ended (the caller hung up).
int64_t StreamRead(uint8_t* bytes, size_t size);
// Whether input (or its end) has come and a read would take it at once.
bool StreamInputArrived();

// What ended a sleep: a signal (or a sleep cut short), input, room for
// output.
struct StreamWakes {
  bool Signal = false;
  bool Input = false;
  bool Room = false;
};
// Sleeps until input (when 'input'), room for output (when 'room'), a
// signal, or the milliseconds (-1: no limit) have passed.
StreamWakes StreamSleep(bool input, bool room, int milliseconds);

#endif
