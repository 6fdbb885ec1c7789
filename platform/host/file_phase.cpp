// The file services' OS-neutral part. See file_phase.h.
#include "platform/host/file_phase.h"

#include <cstring>

#include "cp437/cp437.h"
#include "platform/host/files.h"
#include "platform/platform.h"

namespace {

const uint8_t DiskFullCode = 101;  // the core's code of a full disk

struct FilePhase {
  bool Begun = false;
  bool Failed = false;
  bool WorkFileDeleted = false;
  std::string ApplicationFileName;
};
// No function here sets a flag back to false, so a failure once noted holds for the rest of the
// process.
FilePhase Phase;

}  // namespace

bool IsWorkFile(const char* name) { return std::strcmp(name, WorkFileName) == 0; }

bool IsApplicationFile(const char* name) {
  size_t length = std::strlen(name);
  // The length test keeps the pointer inside the name and turns away a bare ".app", which has no
  // stem.
  return length > 4 && std::strcmp(name + length - 4, ".app") == 0;
}

std::string FileNameUtf8(const char* name) {
  std::string utf8;
  // Read as unsigned: where char is signed, a byte above 127 would be negative and pass for ASCII.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
    utf8 += *c < 0x80 ? std::string(1, static_cast<char>(*c)) : Cp437ToUtf8(*c);
  }
  return utf8;
}

std::string OwnFileName(const std::string& name, unsigned long processId, int attempt) {
  // For STEM.app and process 812, attempt 0 gives STEM.app.812 and attempt 1 gives STEM.app.812.1.
  std::string own = name + "." + std::to_string(processId);
  return attempt == 0 ? own : own + "." + std::to_string(attempt);
}

uint8_t FileErrorCodeOf(long error, bool diskFull) {
  if (diskFull) return DiskFullCode;
  // Without this the cast would turn 256 into 0, which callers take as success.
  if (error <= 0 || error > 255) return 255;
  return static_cast<uint8_t>(error);
}

uint8_t FilePhaseResult(uint8_t code) {
  if (code != 0) Phase.Failed = true;
  return code;
}

void FilePhaseFails() { Phase.Failed = true; }
void FilePhaseNamesApplicationFile(const std::string& name) { Phase.ApplicationFileName = name; }
void FilePhaseDeletedWorkFile() { Phase.WorkFileDeleted = true; }

void HostFilePhaseBegins() { Phase.Begun = true; }
bool HostFilePhaseBegun() { return Phase.Begun; }
// A failure holds stops by itself, even once the work file is deleted.
bool HostFilePhaseHoldsStops() { return Phase.Failed || (Phase.Begun && !Phase.WorkFileDeleted); }
const char* HostApplicationFileName() { return Phase.ApplicationFileName.c_str(); }
