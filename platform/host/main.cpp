// The host program: the emulated PC on this terminal, then the run. Calls
// the host platform's start-up and RunApplication, which ends the program.
#include <fcntl.h>
#include <unistd.h>

#include "platform/host/host_platform.h"
#include "platform/host/presenter.h"
#include "platform/host/signals.h"
#include "run/run_sequence.h"

namespace {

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

int main() {
  OpenClosedStandardStreams();
  InstallSignalHandlers();
  StartHostOn(0, 1);
  AwaitPresenterReplies();
  PresenterSettle();
  RunApplication();
}
