// A preloaded library for the file fault tests: a disk that takes every
// write to an application file (a name with ".app" in it, also the one a
// run writes before the file takes its name) as done and keeps none of it,
// as a full disk image in an emulator may.
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

bool IsApplicationFile(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, target, sizeof target - 1);
  if (length < 0) return false;
  target[length] = 0;
  const char* name = strrchr(target, '/');
  return name != nullptr && strstr(name, ".app") != nullptr;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static Write next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (IsApplicationFile(fd)) return static_cast<ssize_t>(count);
  return next(fd, bytes, count);
}
