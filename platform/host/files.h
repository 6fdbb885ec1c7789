// What the host's file services tell the rest of the host: whether the file
// phase has failed (the run-time error stop is under way) and whether its
// work file has been deleted again (the application file is complete).
#ifndef ZORVAPP_PLATFORM_HOST_FILES_H
#define ZORVAPP_PLATFORM_HOST_FILES_H

bool HostFileFailed();
bool HostWorkFileDeleted();

#endif
