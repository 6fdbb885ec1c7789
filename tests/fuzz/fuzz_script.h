// The fuzz targets' input read as a script: one byte a choice, zeros once
// it has run out. Header only.
#ifndef ZORVAPP_TESTS_FUZZ_FUZZ_SCRIPT_H
#define ZORVAPP_TESTS_FUZZ_FUZZ_SCRIPT_H

#include <cstddef>
#include <cstdint>

struct Script {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  uint8_t Next() { return At < Size ? Data[At++] : 0; }
  bool Done() const { return At >= Size; }
};

#endif
