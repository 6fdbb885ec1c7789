// A preloaded library for the side-by-side tests: a slow disk, so that two
// runs' file phases overlap unless they are kept apart. Every write to a
// file whose name holds SLOW_FILES (TEMP.$$$ when unset) takes SLOW_WRITE_MS
// more (200 when unset); the first rename or removal of a file of that name
// waits SLOW_REMOVAL_MS (none when unset) before it is made, as a stalled
// disk may hold a run at any step.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

const char* Setting(const char* name, const char* otherwise) {
  const char* value = getenv(name);
  return value != nullptr && *value != 0 ? value : otherwise;
}

bool SlowName(const char* path) {
  const char* name = strrchr(path, '/');
  name = name == nullptr ? path : name + 1;
  return strstr(name, Setting("SLOW_FILES", "TEMP.$$$")) != nullptr;
}

bool SlowFile(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, target, sizeof target - 1);
  if (length < 0) return false;
  target[length] = 0;
  return SlowName(target);
}

void Stall(const char* setting, const char* otherwise) {
  long milliseconds = atol(Setting(setting, otherwise));
  struct timespec slow = {milliseconds / 1000, (milliseconds % 1000) * 1000 * 1000};
  nanosleep(&slow, nullptr);
}

void StallFirstRemoval(const char* path) {
  static bool stalled = false;
  if (stalled || !SlowName(path)) return;
  stalled = true;
  Stall("SLOW_REMOVAL_MS", "0");
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (SlowFile(fd)) Stall("SLOW_WRITE_MS", "200");
  return next(fd, bytes, count);
}

extern "C" int unlink(const char* path) {
  static auto next = Next<int (*)(const char*)>("unlink");
  StallFirstRemoval(path);
  return next(path);
}

extern "C" int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  StallFirstRemoval(from);
  return next(from, to);
}
