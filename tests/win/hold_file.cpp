// Stands for another run of the Windows door in the file tests: holds a
// file open as a run holds its TEMP.$$$ (shared with no one, made if need
// be), says "held" on standard output, and closes it and ends after the
// milliseconds given, or, without them, once its standard input ends (so
// that a test holds it for as long as a run of its own takes, however slow
// the machine).
//
//   hold_file.exe NAME [MILLISECONDS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

void AwaitEndOfInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char byte = 0;
  DWORD got = 0;
  while (ReadFile(input, &byte, 1, &got, nullptr) && got > 0) {
  }
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: hold_file NAME [MILLISECONDS]\n");
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: %s cannot be opened: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  if (argc == 3) {
    Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  } else {
    AwaitEndOfInput();
  }
  CloseHandle(file);
  return 0;
}
