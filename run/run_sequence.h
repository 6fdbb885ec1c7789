// The run sequence: the program's entry point. Goes once through the start,
// form, file-name, file and notice phases and ends the program with exit
// code 0. Calls every other room of the core.
#ifndef ZORVAPP_RUN_RUN_SEQUENCE_H
#define ZORVAPP_RUN_RUN_SEQUENCE_H

[[noreturn]] void RunApplication();

#endif
