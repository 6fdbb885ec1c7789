// The host program: the emulated PC on this terminal, then the run. Calls
// the host platform's start-up and RunApplication, which ends the program.
#include "platform/host/host_platform.h"
#include "platform/host/presenter.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"
#include "run/run_sequence.h"

int main() {
  PcReset();
  EnterTerminal();
  InstallSignalHandlers();
  StartInput();
  PresenterStart();
  AwaitPresenterReplies();
  PresenterSettle();
  RunApplication();
}
