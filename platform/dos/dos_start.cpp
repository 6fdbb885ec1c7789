// The DOS program's entry, called by the start-up file once .bss is zeroed:
// the machine made ready, then the run, which ends the program. Calls
// dos_platform.h and RunApplication.
#include "platform/dos/dos_platform.h"
#include "run/run_sequence.h"

extern "C" [[noreturn]] void DosStart() {
  StartDosMachine();
  RunApplication();
}
