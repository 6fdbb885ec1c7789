// What the application text and application file tests share: a fresh
// scripted machine in a temporary directory of their own, whole-file reads,
// and the hand-written golden texts.
#ifndef ZORVAPP_TESTS_UNIT_APPFILE_TEST_SUPPORT_H
#define ZORVAPP_TESTS_UNIT_APPFILE_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "appfile/runtime_error.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/test_helpers.h"

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Golden(const std::string& name) {
  std::filesystem::path here(__FILE__);
  std::string bytes = ReadBytes((here.parent_path().parent_path() / "golden" / name).string());
  EXPECT_FALSE(bytes.empty()) << "golden file " << name << " missing";
  return bytes;
}

// The names in the current directory.
inline std::set<std::string> DirectoryNames() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Each test runs on a fresh machine in an empty directory of its own.
class InTemporaryDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    FileErrorCode = 0;
  }

 private:
  TemporaryDirectory here_;
};

#endif
