// What the host's file services tell the rest of the host: whether the file
// phase has failed (the run-time error stop is under way), whether its
// work file has been deleted again (the application file is complete), and
// the application file's name as the file system has it ("" before it is
// made), for the sysop's log.
#ifndef ZORVAPP_PLATFORM_HOST_FILES_H
#define ZORVAPP_PLATFORM_HOST_FILES_H

bool HostFileFailed();
bool HostWorkFileDeleted();
const char* HostApplicationFileName();

#endif
