// A preloaded library for the side-by-side tests: every write to a file
// named TEMP.$$$ takes 200 ms more, as on a slow disk, so that two runs'
// file phases overlap unless they are kept apart.
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

bool IsWorkFile(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, target, sizeof target - 1);
  if (length < 0) return false;
  target[length] = 0;
  const char* name = strrchr(target, '/');
  return name != nullptr && strcmp(name, "/TEMP.$$$") == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static Write next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (IsWorkFile(fd)) {
    struct timespec slow = {0, 200 * 1000 * 1000};
    nanosleep(&slow, nullptr);
  }
  return next(fd, bytes, count);
}
