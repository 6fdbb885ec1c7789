// DOOR32.SYS, the drop file a BBS writes for a door: what the program takes
// from it (line 1 the comm type, line 2 the caller's handle, line 9 the
// caller's minutes left), checked before the run, and the one line that
// refuses a file it cannot use. The other lines are the BBS's own and are
// not read. Plain text and the C library alone, so that every platform
// that runs as such a door reads it the same way. Used by main.
#ifndef ZORVAPP_PLATFORM_HOST_DROP_FILE_H
#define ZORVAPP_PLATFORM_HOST_DROP_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

enum class DropFileVerdict : uint8_t { Taken, Unreadable, Short, Malformed, Serial };

const uint8_t LocalCommType = 0;
const uint8_t SerialCommType = 1;
const uint8_t TelnetCommType = 2;

struct DropFile {
  DropFileVerdict Verdict = DropFileVerdict::Unreadable;
  int FaultyLine = 0;  // the line that is missing or malformed
  int Error = 0;       // the system's error number, for Unreadable
  uint8_t CommType = 0;
  uint64_t Handle = 0;
  uint32_t MinutesLeft = 0;
};

// The file's text, however its lines end (CR LF or LF); blanks around a
// number are allowed.
DropFile ParseDropFile(const std::string& text);

// The file at the path, read whole.
DropFile ReadDropFile(const char* path);

// The one line, ended by a line end, that refuses a file not Taken, naming
// the path; and the exit code of that refusal.
std::string DropFileRefusal(const char* path, const DropFile& file);
uint8_t DropFileExitCode(const DropFile& file);

#endif
