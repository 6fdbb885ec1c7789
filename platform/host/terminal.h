// The host's terminal: raw mode entered and left through one guarded pair,
// the output stream with bounded buffering and the link's pace, and the
// window size, asked again when signals.h has seen a resize. Owned by the
// input side of the host; the presenter writes through it. The same on
// every OS: what differs is stream.h's.
#ifndef ZORVAPP_PLATFORM_HOST_TERMINAL_H
#define ZORVAPP_PLATFORM_HOST_TERMINAL_H

#include <cstddef>
#include <cstdint>
#include <string>

// A link that has taken nothing for this long has stalled: a drain gives
// up, and a fade no longer waits for its screen to arrive.
const uint64_t TerminalStalledMicroseconds = 1000000;

// Learned here, read by the rest of the host through the questions below.
struct TerminalFacts {
  bool InputIsTerminal;   // raw mode was entered on standard input
  bool OutputIsTerminal;  // the size can be asked
  bool Utf8;              // UTF-8 both ways: the locale's charset, until the
                          // terminal's answer to the presenter's probe settles it
  bool LinuxConsole;      // TERM=linux
  bool TrueColour;        // COLORTERM says truecolor or 24bit
  int Columns;            // 80 x 25 when the output is not a terminal and
                          // no telnet client has told its size
  int Rows;
  bool InputIsSocket;     // a door on a TCP link: telnet is spoken
  bool ScreenTerm;        // TERM begins with "screen": GNU screen's (and an
                          // older tmux's), whatever COLORTERM it inherited
  bool Term256;           // TERM names 256 colours (xterm-256color, ...)
};

// What was learned, whole: the presenter draws for it, tests check it.
const TerminalFacts& TerminalFactsLearned();
bool TerminalUtf8();
bool TerminalInputIsSocket();

// Enters raw mode (when the input is a terminal) and learns the facts, on
// the stream that the OS's start named (EnterTerminalOn on POSIX,
// host_start_posix.h).
void EnterTerminal();
// Gives the terminal back as it was found; safe to call more than once.
void LeaveTerminal();

// Queues bytes for the terminal and sends what the stream takes now; never
// waits. Beyond a bound (a caller who stopped reading long ago) the bytes
// are dropped.
void TerminalWrite(const char* bytes, size_t length);
void TerminalWrite(const std::string& bytes);
// True while an earlier write is still waiting for the stream.
bool TerminalOutputPending();
// Sends what the stream takes now of what is pending, without waiting.
void TerminalFlush();
// Whether a frame sent now would reach the caller within a tenth of a
// second, at the pace the link has been seen to drain; until a drain has
// been measured, only an empty link is.
bool TerminalLinkReady();
// Microseconds until the link is likely ready: 0 when it is.
uint64_t TerminalLinkReadyIn();
// How long the link takes to carry that many bytes at its pace (0 while
// the pace is unknown).
uint64_t TerminalCarryMicroseconds(size_t bytes);
// Bytes handed to the stream in all: a position in the stream.
uint64_t TerminalBytesWritten();
// Whether what the stream holds before that position would reach the
// caller within a tenth of a second.
bool TerminalReceivedUpTo(uint64_t position);
// How long the caller has received nothing while output waits for it;
// 0 while nothing waits.
uint64_t TerminalUnreadMicroseconds();
// The caller read that many bytes in that time (its answers to the start's
// question tell it): the link's pace until the drains have measured it.
void TerminalTellPace(uint64_t bytes, uint64_t microseconds);
// Sends whatever is pending, waiting while the stream takes it; a stalled
// stream (a second without progress) or an ending signal ends the wait and
// what is left is dropped.
void TerminalDrain();
// The way out has begun: from now on every drain ends at once once an
// ending signal has come since this call, not only one that comes during
// that drain.
void TerminalBeginLeaving();
// Before a stop from outside: the mode and the output's flags as found,
// for the shell; TerminalResume takes them again.
void TerminalSuspend();
// After SIGCONT: raw mode and the non-blocking output again.
void TerminalResume();
// The terminal in raw mode is the controlling one and another process
// group has it in the foreground (the run was continued by a shell's bg).
bool TerminalInBackground();
// For a crash-signal handler, async-signal-safe: the mode and descriptor
// flags back as found.
void TerminalEmergencyRestore();

// True once after a SIGWINCH or SIGCONT (signals.h), or a size told, with
// the size learned anew: the presenter then draws the whole screen again.
bool TerminalTakeResize();
// The window's size as a telnet client's NAWS tells it: from now on the
// terminal's size.
void TerminalTellSize(int columns, int rows);
// The charset as the presenter's probe settled it: from now on
// TerminalUtf8, which the keys are then read in.
void TerminalTellUtf8(bool utf8);

#endif
