// The sysop's log line's POSIX part: getpid, time and localtime_r's
// offset, fstat and isatty for where standard error goes, getpeername on
// the caller's input, write(2). See host_platform_log_os.h.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/host_platform_log_os.h"
#include "platform/host/host_platform_log_peer.h"
#include "platform/host/stream_posix.h"

namespace {

const int LogDescriptor = 2;

bool SameFile(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

unsigned long LogProcessId() { return static_cast<unsigned long>(getpid()); }

int64_t LogSecondsNow() { return static_cast<int64_t>(time(nullptr)); }

long LogUtcOffsetNow() {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

bool LogKeptApart() {
  if (isatty(LogDescriptor)) return false;
  return !SameFile(LogDescriptor, TerminalOutputDescriptor()) &&
         !SameFile(LogDescriptor, TerminalInputDescriptor());
}

LogPeerAddress LogPeerNow() {
  struct sockaddr_storage address = {};
  socklen_t length = sizeof address;
  if (getpeername(TerminalInputDescriptor(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return LogPeerOf(address);
}

void LogWrite(const char* bytes, size_t length) {
  ssize_t ignored = write(LogDescriptor, bytes, length);
  (void)ignored;
}
