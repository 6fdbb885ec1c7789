// The host's terminal: raw mode entered and left through one guarded pair,
// the output stream with bounded buffering, and the window size, asked again
// when signals.h has seen a resize. Owned by the input side of the host; the
// presenter writes through it.
#ifndef ZORVAPP_PLATFORM_HOST_TERMINAL_H
#define ZORVAPP_PLATFORM_HOST_TERMINAL_H

#include <cstddef>
#include <string>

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

extern TerminalFacts Terminal;

// Enters raw mode (when the input is a terminal) and learns the facts:
// input read from 'input', output written to 'output' (standard input and
// output for the program, pipes and pseudo-terminals for the tests).
void EnterTerminalOn(int input, int output);
int TerminalInputDescriptor();
int TerminalOutputDescriptor();
// Gives the terminal back as it was found; safe to call more than once.
void LeaveTerminal();

// Queues bytes for the terminal and sends what the stream takes now.
void TerminalWrite(const char* bytes, size_t length);
void TerminalWrite(const std::string& bytes);
// True while an earlier write is still waiting for the stream.
bool TerminalOutputPending();
// Sends what the stream takes now of what is pending, without waiting.
void TerminalFlush();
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

#endif
