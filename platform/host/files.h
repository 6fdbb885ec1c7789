// What the host's file services tell the rest of the host: whether the file
// phase has begun (the stem is in), whether it holds stops from outside,
// and the application file's name as the file system has it ("" before it
// is made), for the sysop's log.
#ifndef ZORVAPP_PLATFORM_HOST_FILES_H
#define ZORVAPP_PLATFORM_HOST_FILES_H

// The stem is in (PlatformAnswersComplete): the file phase begins.
void HostFilePhaseBegins();
bool HostFilePhaseBegun();
// From the stem's acceptance until the application file is made (its work
// file deleted again), and on a failed phase's way to its report: a
// finished application and the report of a failed one are never lost.
bool HostFilePhaseHoldsStops();
const char* HostApplicationFileName();

#endif
