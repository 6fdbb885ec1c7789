// The Windows door's crash line: what a crash signal's handler does for
// the log on the host, from an unhandled exception's filter. Offered by
// host_platform_log_win.cpp; called once by the Windows start.
#ifndef ZORVAPP_PLATFORM_WIN_HOST_PLATFORM_LOG_WIN_H
#define ZORVAPP_PLATFORM_WIN_HOST_PLATFORM_LOG_WIN_H

// From here on a crash (an exception no one handles, or abort) writes the
// line made ahead (WriteCrashLog) with the signal the C runtime names it
// by (11 an access violation or a stack overflow, 4 an illegal
// instruction, 8 arithmetic, 6 abort and anything else), hands the
// exception to the filter installed before, and ends the process with
// 128 + that signal, the code a shell gives a program that a crash signal
// ended.
void CatchCrashesForLog();

#endif
