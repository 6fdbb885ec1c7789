// What the C++ tests share beyond their machines: a text as a string, a
// cell's offset in screen memory and a cell set there, a fresh temporary working directory,
// whether two terminal modes are the same, and reading what a descriptor
// holds. Header only.
#ifndef ZORVAPP_TESTS_SUPPORT_TEST_HELPERS_H
#define ZORVAPP_TESTS_SUPPORT_TEST_HELPERS_H

#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/text.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"

inline std::string TextString(const Text& text) {
  return std::string(reinterpret_cast<const char*>(text.Chars), text.Length);
}

// The offset of a cell's character in screen memory (its attribute follows);
// column and row 1-based.
inline int CellOffset(int column, int row) { return ((row - 1) * ScreenColumns + column - 1) * 2; }

inline void SetCell(int column, int row, uint8_t code, uint8_t attribute) {
  int offset = CellOffset(column, row);
  Pc.ScreenMemory[offset] = code;
  Pc.ScreenMemory[offset + 1] = attribute;
}

// A fresh directory, made the working one for the holder's life, then left
// and removed.
class TemporaryDirectory {
 public:
  TemporaryDirectory() : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/zorvapp-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr) directory_ = pattern;
    std::filesystem::current_path(directory_);
  }
  ~TemporaryDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& Path() const { return directory_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

// The parts of a terminal mode that raw mode changes.
inline bool SameMode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Whatever the descriptor holds now, without waiting.
inline std::string ReadWaiting(int fd) {
  std::string got;
  char buffer[65536];
  struct pollfd in = {fd, POLLIN, 0};
  while (poll(&in, 1, 0) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Reads until 'expected' bytes have come, or nothing has for five seconds.
inline std::string ReadUntil(int fd, size_t expected) {
  std::string got;
  char buffer[65536];
  while (got.size() < expected) {
    struct pollfd in = {fd, POLLIN, 0};
    if (poll(&in, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

#endif
