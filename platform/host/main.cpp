// The host program: the emulated PC on this terminal, then the run. Calls
// the host platform's start-up and RunApplication, which ends the program.
// The run takes no arguments; --help and --version answer a sysop who asks
// and touch neither the terminal nor the directory, and anything else is
// refused the same way, before the run could start.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/host/host_platform.h"
#include "platform/host/presenter.h"
#include "platform/host/signals.h"
#include "platform/platform.h"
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

const char UsageLine[] = "usage: zorvapp [--help | --version]\n";

const char HelpText[] =
    "Interviews an applicant to the group on this terminal, or a caller on a\n"
    "BBS door's standard input and output, and writes the answers as a\n"
    "scrambled STEM.app in the current directory. The interview takes no\n"
    "arguments. See zorvapp(1).\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the program's name and version and exit\n";

// What standard output could not take is an error, as for any tool.
int Printed(const char* first, const char* second) {
  std::fputs(first, stdout);
  std::fputs(second, stdout);
  if (std::fflush(stdout) == 0) return CompletedExitCode;
  std::fprintf(stderr, "zorvapp: cannot write the output: %s\n", std::strerror(errno));
  return OutputFailedExitCode;
}

// The exit code of a command line with arguments; -1 for none, the run.
int AnswerArguments(int argc, char** argv) {
  if (argc < 2) return -1;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Printed(UsageLine, HelpText);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return Printed("zorvapp " ZORVAPP_VERSION, "\n");
  std::fputs(UsageLine, stderr);
  return UsageExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  int answered = AnswerArguments(argc, argv);
  if (answered >= 0) return answered;
  OpenClosedStandardStreams();
  InstallSignalHandlers();
  StartHostOn(0, 1);
  AwaitPresenterReplies();
  PresenterSettle();
  RunApplication();
}
