// Runs the file phase alone, in the current directory, for the fault tests:
// the core's MakeApplicationFile over the host's real file services, on the
// scripted machine for everything else. Its report goes to standard output
// and its code becomes the exit code, as in the program.
//
//   file_phase_driver not-sysop STEM   the applicant of tests/golden/applicant_not_sysop.txt
//   file_phase_driver N STEM           a non-sysop whose text is 545 + N bytes long
//
// The golden applicant comes from tests/golden, or from the copy named in
// ZORVAPP_GOLDEN. Arguments it cannot take and golden files it cannot read
// are reported on standard error, with the exit code TestInputUnreadable.
// Built for Windows too, over its file services; there the stem is taken
// from the Unicode command line, as the screen would show its letters,
// and the report written in binary.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "cp437/cp437.h"
#endif

#include "appfile/application_file.h"
#include "console/field_editor.h"
#include "tests/support/applicants.h"
#include "tests/support/scripted_platform.h"

namespace {

bool IsCount(const char* text) {
  size_t digits = std::strspn(text, "0123456789");
  return digits > 0 && digits <= 6 && text[digits] == 0;
}

#ifdef _WIN32
// Windows hands the arguments over in Unicode; the stem's letters become
// their code page 437 codes (one the code page lacks, '?').
std::string Stem(char**) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string stem;
  for (const wchar_t* c = count > 2 ? arguments[2] : L""; *c != 0; ++c) {
    int code = *c < 0x80 ? *c : UnicodeToCp437(*c);
    stem += static_cast<char>(code < 0 ? '?' : code);
  }
  LocalFree(arguments);
  return stem;
}
#else
std::string Stem(char** argv) { return argv[2]; }
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "not-sysop") != 0 && !IsCount(argv[1]))) {
    std::fprintf(stderr, "usage: file_phase_driver not-sysop|EXTRA STEM\n");
    return TestInputUnreadable;
  }
  ResetMachine();
  if (std::strcmp(argv[1], "not-sysop") == 0) {
    FillApplicantNotSysop();
  } else {
    FillSizedApplicant(false, std::atoi(argv[1]));
  }
  SetAnswer(EditBuffer, Stem(argv));
  int code = RunUntilExit(MakeApplicationFile);
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the report's CR LF as it is
#endif
  std::fwrite(Machine.StandardOutput.data(), 1, Machine.StandardOutput.size(), stdout);
  return code < 0 ? 0 : code;
}
