// The Windows stream's ends: the handles the caller is read from and
// written to. Offered by stream.cpp, named by the Windows start
// (caller_stream.cpp) and read by the Windows log.
#ifndef ZORVAPP_PLATFORM_WIN_STREAM_WIN_H
#define ZORVAPP_PLATFORM_WIN_STREAM_WIN_H

#include <windows.h>

// Takes effect when the stream is not entered (StreamEnter) already.
// 'telnet': the caller is on a telnet link (a drop file's comm type 2), so
// telnet is spoken whatever the handle is.
void StreamUseHandles(HANDLE input, HANDLE output, bool telnet);
HANDLE TerminalInputHandle();
HANDLE TerminalOutputHandle();

#endif
