// The host's signals. Every signal whose default action would end the
// program, SIGCONT and SIGWINCH only set a flag and wake the wait loop,
// which does the work: SIGINT is the break, the others end the run with
// 128 + their number, the terminal given back. SIGPIPE is ignored so that a
// closed stream is an error to the writer, and SIGXFSZ so that a write past
// the file-size limit fails with EFBIG and the file phase reports it. A
// crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS)
// goes to the handler the start gives (it gives the terminal back by
// async-signal-safe means) and then ends the program by the signal's own
// default action. SIGTSTP, SIGTTIN and SIGTTOU are flagged too: the wait
// loop gives the terminal back, then stops the program by the signal's
// default action. On Windows the console's control events stand for them
// (platform/win/signals.cpp). signals.cpp keeps the one block of flags; the
// OS's part (signals_posix.cpp, platform/win/signals.cpp) installs the
// handlers, which set them through the Note functions, and wakes the wait.
// Calls only the OS: the host's other files call it.
#ifndef ZORVAPP_PLATFORM_HOST_SIGNALS_H
#define ZORVAPP_PLATFORM_HOST_SIGNALS_H

void InstallSignalHandlers();

// Sticky: true once SIGINT has come.
bool InterruptSignalled();
// The first signal that ends the run (SIGTERM, SIGHUP and the like), 0
// while none has come; sticky.
int EndingSignal();
// How many ending signals have come in all, so that a wait at exit can
// give up when another one comes.
int EndingSignalCount();
// SIGWINCH or SIGCONT since the last call: the screen is drawn again.
bool TakeResizeSignal();
// SIGCONT since the last call: the run was stopped from outside.
bool TakeContinueSignal();
// SIGTSTP, SIGTTIN or SIGTTOU since the last call (its number), or 0.
int TakeStopSignal();
// Stops the program as the signal's default action does (the kernel drops
// the stop of a job that no shell can continue); returns when continued.
void StopAsTheSignalSays(int number);
// The same for a run that reads its terminal from the background (SIGTTIN).
void StopInTheBackground();

// Empties the wait's wake (which any flagged signal sets, so that a wait
// wakes at once) and says whether a signal had come.
bool ClearSignalWake();

// For the OS's handlers (and a console's resize as the OS's stream reads
// it) alone: each sets its flag and nothing else.
void NoteInterrupt();
void NoteEnding(int number);
void NoteResize();
void NoteContinue();
void NoteStop(int number);

#endif
