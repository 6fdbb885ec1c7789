// The host's start on a terminal, shared by main and the host's tests. See
// host_platform.h. Calls the emulated PC, the terminal, the input and the
// presenter.
#include "platform/host/host_platform.h"
#include "platform/host/presenter.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"

void StartHostOn(int input, int output) {
  PcReset();
  EnterTerminalOn(input, output);
  StartInput();
  PresenterStart();
}
