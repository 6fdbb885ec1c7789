// Host file services: the platform's DOS-style file calls over POSIX, on
// names in the current directory. The error code is errno, kept within
// 1..255. A disk that fills during a write gives a short count, as DOS does,
// so that the core reports it as a full disk. The file system sees the code
// page 437 letters of a name (the stem's å ä ö Å Ä Ö) in UTF-8, so the
// applicant finds the file under the name that the screen shows.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "cp437/cp437.h"
#include "platform/platform.h"

namespace {

const mode_t CreatedFileMode = 0644;

uint8_t ErrorCode() {
  if (errno <= 0) return 255;
  if (errno > 255) return 255;
  return static_cast<uint8_t>(errno);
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

uint8_t OpenWith(const char* name, int flags, uint16_t* handle) {
  int fd;
  do {
    fd = open(HostName(name).c_str(), flags | O_CLOEXEC, CreatedFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrorCode();
  *handle = static_cast<uint16_t>(fd);
  return 0;
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

uint8_t PlatformCreateFile(const char* name, uint16_t* handle) {
  return OpenWith(name, O_WRONLY | O_CREAT | O_TRUNC, handle);
}

uint8_t PlatformOpenFile(const char* name, uint16_t* handle) { return OpenWith(name, O_RDONLY, handle); }

uint8_t PlatformReadFile(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t* got) {
  ssize_t n;
  do {
    n = read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ErrorCode();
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
    if (n < 0 && !DiskFull(errno)) return ErrorCode();
    if (n <= 0) break;
    stored = static_cast<uint16_t>(stored + n);
  }
  *written = stored;
  return 0;
}

uint8_t PlatformCloseFile(uint16_t handle) { return close(handle) == 0 ? 0 : ErrorCode(); }

uint8_t PlatformDeleteFile(const char* name) { return unlink(HostName(name).c_str()) == 0 ? 0 : ErrorCode(); }
