// Host file services: the platform's DOS-style file calls over POSIX, on
// names in the current directory. The error code is errno, kept within
// 1..255. A disk that fills during a write gives a short count, as DOS does,
// so that the core reports it as a full disk. The file system sees the code
// page 437 letters of a name (the stem's å ä ö Å Ä Ö) in UTF-8, so the
// applicant finds the file under the name that the screen shows.
//
// A file is opened only if it is a regular file with one name: a symbolic
// link under the name is not followed, a hard link is not written through,
// and a FIFO or device is refused without blocking in the open.
//
// The work file holds the applicant's plain text, so it is made new, readable
// by its owner only, and it is this run's own from its create to its delete:
// the reopening reads the file this run wrote, whatever stands under the name
// by then, and the delete removes only that file. Runs side by side in one
// directory (a door on several lines) share its name; its exclusive create is
// their lock, held by a lock on the file until the delete. A later run waits
// while a TEMP.$$$ that is locked or not this user's stands, at most
// WorkFileWait, then replaces it; one that no run holds is replaced at once.
// This needs no read right on the directory, so a drop box works too.
#include "platform/host/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cp437/cp437.h"
#include "platform/platform.h"

namespace {

const mode_t WorkFileMode = 0600;
const mode_t ApplicationFileMode = 0644;
const long WorkFileWait = 3000;   // milliseconds: thousands of file phases
const long WorkFileLook = 5;      // milliseconds between looks at the name

bool Failed = false;
bool WorkFileDeleted = false;
std::string ApplicationFileName;
int WorkFileKept = -1;  // the work file as created, locked, until its delete

uint8_t ErrorCode(int error) {
  if (error <= 0 || error > 255) return 255;
  return static_cast<uint8_t>(error);
}

uint8_t Result(uint8_t code) {
  if (code != 0) Failed = true;
  return code;
}

// Bytes above 127 (in a stem only the letters å ä ö Å Ä Ö) become their
// UTF-8 form; ASCII stays as it is.
std::string HostName(const char* name) {
  std::string host;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
    host += *c < 0x80 ? std::string(1, static_cast<char>(*c)) : Cp437ToUtf8(*c);
  }
  return host;
}

bool IsWorkFile(const char* name) { return std::strcmp(name, WorkFileName) == 0; }

// A regular file with one name, or the error: ELOOP for a symbolic link,
// ENXIO for a FIFO without a reader, EISDIR for a directory, EMLINK for a
// file with more than one name, EINVAL for anything else. The open
// truncates nothing, so a refused file is left as it was.
uint8_t OpenRegular(const std::string& path, int flags, mode_t mode, int* descriptor) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrorCode(errno);
  struct stat found = {};
  int error = 0;
  if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    error = S_ISDIR(found.st_mode) ? EISDIR : EINVAL;
  } else if (found.st_nlink > 1) {
    error = EMLINK;
  }
  if (error != 0) {
    close(fd);
    return ErrorCode(error);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *descriptor = fd;
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name still stands for the kept work file.
bool NameIsKeptWorkFile(const std::string& path) {
  struct stat named = {};
  struct stat kept = {};
  return lstat(path.c_str(), &named) == 0 && fstat(WorkFileKept, &kept) == 0 && SameFile(named, kept);
}

enum class Standing { Stale, Busy, Refused };

// What stands under the work file's name: a work file that no run holds,
// one held or not ours to judge (another user's), or something refused.
Standing LookAtStanding(const std::string& path, uint8_t* refusal) {
  int fd = -1;
  *refusal = OpenRegular(path, O_WRONLY, 0, &fd);
  if (*refusal == ENOENT) return Standing::Stale;
  if (*refusal == EACCES) return Standing::Busy;
  if (*refusal != 0) return Standing::Refused;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held ? Standing::Busy : Standing::Stale;
}

long MillisecondsNow() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

void PauseBeforeNextLook() {
  struct timespec look = {0, WorkFileLook * 1000000L};
  nanosleep(&look, nullptr);  // a signal only shortens it: the flag is taken after the phase
}

// Made new and exclusively, then locked; what stands under the name is
// waited for or replaced as the file's opening comment says.
uint8_t CreateWorkFile(const std::string& path, int* descriptor) {
  long giveUp = MillisecondsNow() + WorkFileWait;
  for (;;) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, WorkFileMode);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);
      *descriptor = fd;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return ErrorCode(errno);
    uint8_t refusal = 0;
    Standing standing = LookAtStanding(path, &refusal);
    if (standing == Standing::Refused) return refusal;
    if (standing == Standing::Busy && MillisecondsNow() < giveUp) {
      PauseBeforeNextLook();
    } else if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      return refusal != 0 ? refusal : ErrorCode(errno);
    }
  }
}

uint8_t CreateApplicationFile(const std::string& path, int* descriptor) {
  uint8_t code = OpenRegular(path, O_WRONLY | O_CREAT, ApplicationFileMode, descriptor);
  if (code == 0 && ftruncate(*descriptor, 0) != 0) {
    code = ErrorCode(errno);
    close(*descriptor);
  }
  return code;
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

bool HostFileFailed() { return Failed; }
bool HostWorkFileDeleted() { return WorkFileDeleted; }
const char* HostApplicationFileName() { return ApplicationFileName.c_str(); }

uint8_t PlatformCreateFile(const char* name, uint16_t* handle) {
  int fd = -1;
  uint8_t code = 0;
  if (IsWorkFile(name)) {
    code = CreateWorkFile(HostName(name), &fd);
    if (code == 0) WorkFileKept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  } else {
    ApplicationFileName = HostName(name);
    code = CreateApplicationFile(ApplicationFileName, &fd);
  }
  if (code == 0) *handle = static_cast<uint16_t>(fd);
  return Result(code);
}

// The work file is read back from the kept descriptor, at its first byte.
uint8_t PlatformOpenFile(const char* name, uint16_t* handle) {
  int fd = -1;
  uint8_t code = 0;
  if (IsWorkFile(name) && WorkFileKept >= 0) {
    fd = fcntl(WorkFileKept, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) code = ErrorCode(errno);
  } else {
    code = OpenRegular(HostName(name), O_RDONLY, 0, &fd);
  }
  if (code == 0) *handle = static_cast<uint16_t>(fd);
  return Result(code);
}
uint8_t PlatformReadFile(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* got) {
  ssize_t n;
  do {
    n = read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Result(ErrorCode(errno));
  *got = static_cast<uint16_t>(n);
  return 0;
}

// Writes until every byte is stored. When the disk fills, the bytes stored
// so far are the result and the caller sees that it got fewer than it gave.
uint8_t PlatformWriteFile(uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t* written) {
  uint16_t stored = 0;
  while (stored < count) {
    ssize_t n = write(handle, buffer + stored, count - stored);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !DiskFull(errno)) return Result(ErrorCode(errno));
    if (n <= 0) break;
    stored = static_cast<uint16_t>(stored + n);
  }
  *written = stored;
  if (stored < count) Failed = true;
  return 0;
}

uint8_t PlatformCloseFile(uint16_t handle) { return Result(close(handle) == 0 ? 0 : ErrorCode(errno)); }

// The kept work file is removed only if the name still stands for it: a
// later run may have replaced it, and then this run's file is gone already.
uint8_t PlatformDeleteFile(const char* name) {
  std::string path = HostName(name);
  bool kept = IsWorkFile(name) && WorkFileKept >= 0;
  if ((!kept || NameIsKeptWorkFile(path)) && unlink(path.c_str()) != 0) return Result(ErrorCode(errno));
  if (kept) {
    close(WorkFileKept);
    WorkFileKept = -1;
  }
  WorkFileDeleted = true;
  return 0;
}
