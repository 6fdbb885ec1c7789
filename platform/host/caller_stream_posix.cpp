// The caller's stream on POSIX: standard input and output, or one inherited
// descriptor both ways. See caller_stream.h. Calls host_start_posix.h,
// signals.h and the OS.
#include "platform/host/caller_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/host/host_start_posix.h"
#include "platform/host/signals.h"

namespace {

// The caller's stream, one record: standard input and output until a
// handle is taken.
struct CallerStream {
  int Input = 0;
  int Output = 1;
};
CallerStream Caller;

bool OpenFor(int fd, int access) {
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return false;
  return (flags & O_ACCMODE) == O_RDWR || (flags & O_ACCMODE) == access;
}

// A standard stream that was closed is /dev/null, before anything else is
// opened: otherwise the program's own descriptors would take its number and
// it would read its own wake pipe or its output as keys. A closed standard
// input then reads as ended input, a hang-up.
void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

// An inherited descriptor. 0 or 1 is a BBS whose doors' standard streams
// are the caller's (Mystic writes 1, its standard output): the caller is
// read on standard input and written on standard output. Any other is one
// descriptor that the caller is read from and written to (the caller's
// socket, as Maximus passes it).
bool UseCallersHandle(uint64_t handle) {
  if (handle <= 1) return OpenFor(0, O_RDONLY) && OpenFor(1, O_WRONLY);
  if (handle > 0x7fffffff) return false;
  Caller.Input = Caller.Output = static_cast<int>(handle);
  return OpenFor(Caller.Input, O_RDWR);
}

void StartHostOnCallersStream() {
  OpenClosedStandardStreams();
  InstallSignalHandlers();
  StartHostOn(Caller.Input, Caller.Output);
}
