// Two applicants whose application texts are written out by hand in
// tests/golden, one who runs no board and one who does, their answers read
// from the same files as the Python tests' (tests/support/applicants.py)
// and the clock from each text's stamp; and answers of chosen sizes for the
// length and full-disk tests. Used by the unit tests and the file-phase
// driver; a golden file that cannot be read or is short is reported and
// ends the program with TestInputUnreadable.
#ifndef ZORVAPP_TESTS_SUPPORT_APPLICANTS_H
#define ZORVAPP_TESTS_SUPPORT_APPLICANTS_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/text.h"
#include "run/form_definition.h"
#include "tests/support/scripted_platform.h"

inline void SetAnswer(Text& answer, const std::string& bytes) {
  TextClear(answer);
  for (unsigned char c : bytes) TextAppendChar(answer, c);
}

// What a test helper exits with when a golden file cannot be read or is
// short: a code no run of the program ends with (a file error's is its
// error number, a signal's 128 + N, the caller's 254 and 255).
constexpr int TestInputUnreadable = 200;

// tests/golden of this checkout, or the copy named in ZORVAPP_GOLDEN, which
// a test stages where another user may read it.
inline std::string GoldenDirectory() {
  const char* staged = std::getenv("ZORVAPP_GOLDEN");
  if (staged != nullptr) return staged;
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "golden").string();
}

[[noreturn]] inline void GoldenFault(const std::string& name, const std::string& fault) {
  std::fprintf(stderr, "golden file %s/%s: %s\n", GoldenDirectory().c_str(), name.c_str(), fault.c_str());
  std::exit(TestInputUnreadable);
}

// The lines of a golden file, without their line ends.
inline std::vector<std::string> GoldenLines(const std::string& name) {
  std::ifstream in(GoldenDirectory() + "/" + name, std::ios::binary);
  if (!in) GoldenFault(name, std::string("cannot be read: ") + std::strerror(errno));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (in.bad()) GoldenFault(name, "cannot be read to its end");
  return lines;
}

// The golden applicant NAME put in ApplicationForm from NAME.answers (the
// fields in the order asked, the board fields only after "Y", the reasons,
// the stem), and the clock set to the stamp of its text NAME.txt. Returns
// the stem.
inline std::string FillGoldenApplicant(const std::string& name) {
  std::vector<std::string> lines = GoldenLines(name + ".answers");
  ApplicationForm = ApplicationFormRecord();
  size_t next = 0;
  for (const FieldSpec& row : FormRows) {
    if (row.Group == GroupSysopsOnly && !TextEquals(ApplicationForm.Sysop, "Y")) continue;
    if (next + 1 >= lines.size()) GoldenFault(name + ".answers", "ends before the last field's answer and the stem");
    SetAnswer(*row.Answer, lines[next++]);
  }
  for (Text& reason : ApplicationForm.Reasons) {
    if (next + 1 < lines.size()) SetAnswer(reason, lines[next++]);
  }
  std::vector<std::string> text = GoldenLines(name + ".txt");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  size_t stamp = text.empty() ? std::string::npos : text[0].find('[');
  if (stamp == std::string::npos ||
      std::sscanf(text[0].c_str() + stamp, "[%d-%d-%d at %d:%d]", &year, &month, &day, &hour, &minute) != 5) {
    GoldenFault(name + ".txt", "has no stamp [YYYY-MM-DD at HH:MM] on its first line");
  }
  Machine.Year = static_cast<uint16_t>(year), Machine.Month = static_cast<uint16_t>(month);
  Machine.Day = static_cast<uint16_t>(day), Machine.Hour = static_cast<uint16_t>(hour);
  Machine.Minute = static_cast<uint16_t>(minute);
  return lines.back();
}

inline std::string FillApplicantNotSysop() { return FillGoldenApplicant("applicant_not_sysop"); }
inline std::string FillApplicantSysop() { return FillGoldenApplicant("applicant_sysop"); }

// Every answer that has a line of one character ("a"), the reasons empty,
// and then characters added answer by answer, each up to its capacity
// (a reason row 76), until `extra` have been added or all are full.
// The text of Sysop "N" is then 545 + extra bytes long, of Sysop "Y" 603 + extra.
inline void FillSizedApplicant(bool sysop, int extra) {
  ApplicationForm = ApplicationFormRecord();
  for (const FieldSpec& row : FormRows) {
    if (row.Group == GroupSysopsOnly && !sysop) continue;
    SetAnswer(*row.Answer, "a");
    while (extra > 0 && row.Answer->Length < row.Capacity) {
      TextAppendChar(*row.Answer, 'a');
      --extra;
    }
  }
  SetAnswer(ApplicationForm.Sysop, sysop ? "Y" : "N");
  for (Text& reason : ApplicationForm.Reasons) {
    while (extra > 0 && reason.Length < 76) {
      TextAppendChar(reason, 'r');
      --extra;
    }
  }
}

#endif
