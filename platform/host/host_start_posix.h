// The host's start on POSIX descriptors, for main's POSIX part and the
// host's tests. Offered by host_start_posix.cpp.
#ifndef ZORVAPP_PLATFORM_HOST_HOST_START_POSIX_H
#define ZORVAPP_PLATFORM_HOST_HOST_START_POSIX_H

// The host's start (StartHost, host_platform.h) on the terminal at these
// descriptors, the crash signals' restore set first.
void StartHostOn(int input, int output);

// The terminal alone entered (EnterTerminal, terminal.h) with input read
// from 'input' and output written to 'output' (pipes and pseudo-terminals
// for the tests).
void EnterTerminalOn(int input, int output);

#endif
