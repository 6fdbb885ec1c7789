// The POSIX stream's ends: the descriptors the caller is read from and
// written to. Offered by stream_posix.cpp, named by the POSIX start
// (host_start_posix.cpp) and read by the POSIX log and crash restore.
#ifndef ZORVAPP_PLATFORM_HOST_STREAM_POSIX_H
#define ZORVAPP_PLATFORM_HOST_STREAM_POSIX_H

// Takes effect when the stream is not entered (StreamEnter) already.
void StreamUseDescriptors(int input, int output);
int TerminalInputDescriptor();
int TerminalOutputDescriptor();

#endif
