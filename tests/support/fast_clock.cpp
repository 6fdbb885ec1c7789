// A preloaded library for the end-to-end tests of long waits: the monotonic
// clock runs ZORVAPP_CLOCK_FACTOR times as fast (from the moment of the
// first reading), and every timed poll sleeps that many times shorter, so
// that a wait of eleven minutes takes about a second. A factor below 1 slows
// the clock instead, so that a wait that runs out takes far longer than one
// that ends on what it waits for.
//
// To put a deadline at a moment of the run, the clock may also jump ahead
// once, to ZORVAPP_CLOCK_JUMP_TO seconds after its first reading, with the
// first write to the caller (to anything but a regular file) after the cue
// that ZORVAPP_CLOCK_JUMP_AT names: "enter:N", the Nth carriage return read
// from the caller, and then a write that hides the cursor (the answer
// taken); "removal", the first rename or removal of the work file,
// TEMP.$$$, the file phase's last step. It runs on at its pace from there.
#include <dlfcn.h>
#include <math.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

double Factor() {
  static double factor = 0;
  if (factor == 0) {
    const char* text = getenv("ZORVAPP_CLOCK_FACTOR");
    factor = text != nullptr && atof(text) > 0 ? atof(text) : 1;
  }
  return factor;
}

const char* JumpAt() {
  const char* at = getenv("ZORVAPP_CLOCK_JUMP_AT");
  return at != nullptr ? at : "";
}

long long Nanoseconds(const struct timespec& t) { return t.tv_sec * 1000000000ll + t.tv_nsec; }

long long Start = -1;
long long Jumped = 0;
bool JumpMade = false;

// The clock as the program reads it, from the real one.
long long Fast(long long real) {
  if (Start < 0) Start = real;
  return Start + static_cast<long long>((real - Start) * Factor()) + Jumped;
}

void Jump() {
  if (JumpMade) return;
  JumpMade = true;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* seconds = getenv("ZORVAPP_CLOCK_JUMP_TO");
  long long to = Start + static_cast<long long>((seconds != nullptr ? atof(seconds) : 0) * 1e9);
  if (to > Nanoseconds(now)) Jumped += to - Nanoseconds(now);
}

bool ToCaller(int fd) {
  struct stat file;
  return fstat(fd, &file) != 0 || !S_ISREG(file.st_mode);
}

bool Cued = false;

void SeeInput(int fd, const void* bytes, ssize_t count) {
  static long seen = 0;
  if (count <= 0 || strncmp(JumpAt(), "enter:", 6) != 0 || !ToCaller(fd)) return;
  for (ssize_t i = 0; i < count; ++i) {
    if (static_cast<const char*>(bytes)[i] == '\r' && ++seen == atol(JumpAt() + 6)) Cued = true;
  }
}

void SeeRemoval(const char* path) {
  if (strcmp(JumpAt(), "removal") == 0 && strstr(path, "TEMP.$$$") != nullptr) Cued = true;
}

void SeeOutput(int fd, const void* bytes, size_t count) {
  if (!Cued || JumpMade || count == 0 || !ToCaller(fd)) return;
  const char hidden[] = "\x1b[?25l";
  if (strcmp(JumpAt(), "removal") == 0 || memmem(bytes, count, hidden, sizeof hidden - 1) != nullptr) Jump();
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) {
  static auto next = Next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
  int result = next(clock, now);
  if (result != 0 || clock != CLOCK_MONOTONIC) return result;
  long long fast = Fast(Nanoseconds(*now));
  now->tv_sec = fast / 1000000000ll;
  now->tv_nsec = fast % 1000000000ll;
  return 0;
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static auto next = Next<int (*)(struct pollfd*, nfds_t, int)>("poll");
  if (timeout > 0) timeout = static_cast<int>(ceil(timeout / Factor()));
  return next(fds, count, timeout);
}

extern "C" ssize_t read(int fd, void* bytes, size_t count) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  ssize_t got = next(fd, bytes, count);
  SeeInput(fd, bytes, got);
  return got;
}

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  SeeOutput(fd, bytes, count);
  return next(fd, bytes, count);
}

extern "C" int unlink(const char* path) {
  static auto next = Next<int (*)(const char*)>("unlink");
  SeeRemoval(path);
  return next(path);
}

extern "C" int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  SeeRemoval(from);
  return next(from, to);
}
