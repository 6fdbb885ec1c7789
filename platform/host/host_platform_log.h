// The sysop's log: one line per run on standard error, written at exit,
// where standard error is kept apart from the caller (a file, a pipe, a
// superserver's or a BBS's log) and so neither the terminal nor the
// caller's own stream. No answer goes into it but the file's stem.
// Called by host_platform.cpp; calls terminal.h, presenter.h, files.h and
// the OS.
#ifndef ZORVAPP_PLATFORM_HOST_HOST_PLATFORM_LOG_H
#define ZORVAPP_PLATFORM_HOST_HOST_PLATFORM_LOG_H

#include <cstdint>

// The line, for a run that ends with this exit code:
//   zorvapp[PID] 2026-12-24T18:30:05+0100 peer=127.0.0.1:50312
//     charset=utf-8 fades=palette stem=Zed exit=0 complete
// (one line of printable ASCII) with peer=- where standard input is no
// network socket (peer=local on a socket of this machine's own) and stem=
// empty before the application file is made.
void WriteRunLog(uint8_t code);

// At the start, while the caller is still connected: the peer's address is
// learned for the line (after a hang-up the socket no longer names it).
void NoteRunPeer();

// The line of a crash signal (exit=128+N signal N) made ahead with the run
// as it stands; called at the start and at every wait.
void PrepareCrashLog();

// From a crash signal's handler: the line made ahead, with the time and
// the signal, written with write(2) alone.
void WriteCrashLog(int number);

#endif
