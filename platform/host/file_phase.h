// What the host's file services and the Windows ones share, whatever the
// OS: the file phase's state (what files.h answers), the two names the
// core gives (TEMP.$$$ and STEM.app), a name in code page 437 as the file
// system's Unicode in UTF-8, a name of the run's own beside a file, and
// the shape of an error code. Called by platform/host/files.cpp and
// platform/win/files.cpp; calls cp437/.
#ifndef ZORVAPP_PLATFORM_HOST_FILE_PHASE_H
#define ZORVAPP_PLATFORM_HOST_FILE_PHASE_H

#include <cstdint>
#include <string>

// Another run's TEMP.$$$ is waited for at most this long, looked at again
// after each pause; milliseconds.
const long WorkFileWait = 3000;  // thousands of file phases
const long WorkFileLook = 5;
// Names of this run's own tried for the unfinished application file.
const int OwnNameTries = 100;

bool IsWorkFile(const char* name);
// The core names its application file STEM.app; any other name is a plain
// file, made in place.
bool IsApplicationFile(const char* name);

// Bytes above 127 (in a stem only the letters å ä ö Å Ä Ö) become their
// glyph's UTF-8 form; ASCII stays as it is. So the applicant finds the file
// under the name that the screen shows.
std::string FileNameUtf8(const char* name);

// A name beside the file's that only this run uses: the name, the process
// id, and a count should an earlier run of that id have left one.
std::string OwnFileName(const std::string& name, unsigned long processId, int attempt);

// The code of an OS error: the core's 101 for a full disk, the error
// itself within 1..255, else 255.
uint8_t FileErrorCodeOf(long error, bool diskFull);

// The phase's state, kept here for both: a failed call's code noted (the
// code passed on), the application file's name as the file system has it,
// the work file's delete, the phase's last step, done.
uint8_t FilePhaseResult(uint8_t code);
void FilePhaseFails();
void FilePhaseNamesApplicationFile(const std::string& name);
void FilePhaseDeletedWorkFile();

#endif
