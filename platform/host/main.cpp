// The host program: the emulated PC on this terminal, then the run. Calls
// the host platform's start-up, drop_file.h and RunApplication, which ends
// the program. Without arguments the run is on standard input and output.
// A door's DOOR32.SYS (its path alone, or after --door32) names the
// caller's stream and time left; a drop file that cannot be used is
// refused with one line on standard error before the terminal is touched.
// --help and --version answer a sysop who asks and touch neither the
// terminal nor the directory, and anything else is refused the same way,
// before the run could start. The same on every OS: the caller's stream is
// the OS's (caller_stream.h).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/caller_stream.h"
#include "platform/host/drop_file.h"
#include "platform/host/host_platform.h"
#include "platform/platform.h"
#include "run/run_sequence.h"

namespace {

const char UsageLine[] = "usage: zorvapp [--help | --version | [--door32] DOOR32.SYS]\n";

const char HelpText[] =
    "Interviews an applicant to the group on this terminal, or a caller on a\n"
    "BBS door's standard input and output, and writes the answers as a\n"
    "scrambled STEM.app in the current directory. See zorvapp(1).\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the program's name and version and exit\n"
    "  [--door32] DOOR32.SYS\n"
    "             run as a door from the BBS's drop file at that path: the\n"
    "             caller on the descriptor of its line 2, for the minutes\n"
    "             left of its line 9\n";

// What standard output could not take is an error, as for any tool.
int Printed(const char* first, const char* second) {
  std::fputs(first, stdout);
  std::fputs(second, stdout);
  if (std::fflush(stdout) == 0) return CompletedExitCode;
  std::fprintf(stderr, "zorvapp: cannot write the output: %s\n", std::strerror(errno));
  return OutputFailedExitCode;
}

// The exit code of a command line answered without a run; -1 for a run,
// with the drop file's path when one is given.
int AnswerArguments(int argc, char** argv, const char** dropFilePath) {
  if (argc < 2) return -1;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Printed(UsageLine, HelpText);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return Printed("zorvapp " ZORVAPP_VERSION, "\n");
  if (argc == 2 && argv[1][0] != '-' && argv[1][0] != 0) {
    *dropFilePath = argv[1];
    return -1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--door32") == 0 && argv[2][0] != 0) {
    *dropFilePath = argv[2];
    return -1;
  }
  std::fputs(UsageLine, stderr);
  return UsageExitCode;
}

// The drop file's stream and time, or the exit code of its refusal (-1:
// taken). A local run (comm type 0) is on the standard streams.
int TakeDropFile(const char* path, uint32_t& minutesLeft) {
  DropFile file = ReadDropFile(path);
  if (file.Verdict != DropFileVerdict::Taken) {
    std::fputs(DropFileRefusal(path, file).c_str(), stderr);
    return DropFileExitCode(file);
  }
  if (file.CommType == TelnetCommType && !UseCallersHandle(file.Handle)) {
    std::fprintf(stderr, "zorvapp: %s: line 2, the caller's handle %llu, is not a descriptor open for reading and writing\n",
                 path, static_cast<unsigned long long>(file.Handle));
    return DropFileHandleClosedExitCode;
  }
  if (file.MinutesLeft == 0) {
    std::fprintf(stderr, "zorvapp: %s: line 9 says the caller has no minutes left\n", path);
    return TimeUpExitCode;
  }
  minutesLeft = file.MinutesLeft;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dropFilePath = nullptr;
  int answered = AnswerArguments(argc, argv, &dropFilePath);
  if (answered >= 0) return answered;
  uint32_t minutesLeft = 0;
  if (dropFilePath != nullptr) {
    int refused = TakeDropFile(dropFilePath, minutesLeft);
    if (refused >= 0) return refused;
  }
  StartHostOnCallersStream();
  if (minutesLeft > 0) LimitRunToMinutes(minutesLeft);
  AwaitPresenterReplies();
  HostSettle();
  RunApplication();
}
