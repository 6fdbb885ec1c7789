// The host's start on the caller's stream, shared by main and the host's
// tests on every OS. See host_platform.h. Calls the emulated PC, the
// terminal, the input and the presenter.
#include "platform/host/host_platform.h"
#include "platform/host/presenter.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"

void StartHost() {
  PcReset();
  EnterTerminal();
  StartInput();
  PresenterStart();
}
