// Host file services: the platform's DOS-style file calls over POSIX, on
// names in the current directory. The error code is errno, kept within
// 1..255. A disk that fills during a write gives a short count, as DOS does,
// so that the core reports it as a full disk. The file system sees the code
// page 437 letters of a name (the stem's å ä ö Å Ä Ö) in UTF-8, so the
// applicant finds the file under the name that the screen shows.
//
// A file is opened only if it is a regular file: a symbolic link under the
// name is not followed, and a FIFO or device is refused without blocking in
// the open. Runs side by side in one directory (a door on several lines)
// share the work file's name, so the first create takes an exclusive lock
// on the directory and the delete that ends the phase gives it back: a
// second run waits for the first one's milliseconds.
#include "platform/host/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cp437/cp437.h"
#include "platform/platform.h"

namespace {

const mode_t CreatedFileMode = 0644;

bool Failed = false;
bool WorkFileDeleted = false;
int DirectoryLock = -1;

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

// Without a readable directory or working locks the run goes on unlocked:
// a lone run needs no lock, and refusing the file would lose the answers.
void LockDirectory() {
  if (DirectoryLock >= 0) return;
  DirectoryLock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirectoryLock < 0) return;
  while (flock(DirectoryLock, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void UnlockDirectory() {
  if (DirectoryLock < 0) return;
  close(DirectoryLock);
  DirectoryLock = -1;
}

// A regular file opened, or the error: ELOOP for a symbolic link, ENXIO for
// a FIFO without a reader, EISDIR for a directory, EINVAL for anything else
// that is not a regular file.
uint8_t OpenRegular(const char* name, int flags, uint16_t* handle) {
  int fd;
  do {
    fd = open(HostName(name).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, CreatedFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrorCode(errno);
  struct stat found = {};
  if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    int error = S_ISDIR(found.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return ErrorCode(error);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *handle = static_cast<uint16_t>(fd);
  return 0;
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

bool HostFileFailed() { return Failed; }
bool HostWorkFileDeleted() { return WorkFileDeleted; }

uint8_t PlatformCreateFile(const char* name, uint16_t* handle) {
  LockDirectory();
  return Result(OpenRegular(name, O_WRONLY | O_CREAT | O_TRUNC, handle));
}

uint8_t PlatformOpenFile(const char* name, uint16_t* handle) {
  return Result(OpenRegular(name, O_RDONLY, handle));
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

uint8_t PlatformDeleteFile(const char* name) {
  if (unlink(HostName(name).c_str()) != 0) return Result(ErrorCode(errno));
  WorkFileDeleted = true;
  UnlockDirectory();
  return 0;
}
