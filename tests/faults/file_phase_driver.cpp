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
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appfile/application_file.h"
#include "console/field_editor.h"
#include "tests/support/applicants.h"
#include "tests/support/scripted_platform.h"

namespace {

bool IsCount(const char* text) {
  size_t digits = std::strspn(text, "0123456789");
  return digits > 0 && digits <= 6 && text[digits] == 0;
}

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
  SetAnswer(EditBuffer, argv[2]);
  int code = RunUntilExit(MakeApplicationFile);
  std::fwrite(Machine.StandardOutput.data(), 1, Machine.StandardOutput.size(), stdout);
  return code < 0 ? 0 : code;
}
