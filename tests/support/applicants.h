// Two applicants whose application texts are written out by hand in
// tests/golden, one who runs no board and one who does, their answers read
// from the same files as the Python tests' (tests/support/applicants.py)
// and the clock from each text's stamp; and answers of chosen sizes for the
// length and full-disk tests. Used by the unit tests and the file-phase
// driver.
#ifndef ZORVAPP_TESTS_SUPPORT_APPLICANTS_H
#define ZORVAPP_TESTS_SUPPORT_APPLICANTS_H

#include <cstdio>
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

// The lines of a file in tests/golden, without their line ends.
inline std::vector<std::string> GoldenLines(const std::string& name) {
  std::ifstream in((std::filesystem::path(__FILE__).parent_path().parent_path() / "golden" / name).string(),
                   std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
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
    SetAnswer(*row.Answer, lines.at(next++));
  }
  for (Text& reason : ApplicationForm.Reasons) {
    if (next + 1 < lines.size()) SetAnswer(reason, lines[next++]);
  }
  std::string stamp = GoldenLines(name + ".txt").at(0);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::sscanf(stamp.c_str() + stamp.find('['), "[%d-%d-%d at %d:%d]", &year, &month, &day, &hour, &minute);
  Machine.Year = static_cast<uint16_t>(year), Machine.Month = static_cast<uint16_t>(month);
  Machine.Day = static_cast<uint16_t>(day), Machine.Hour = static_cast<uint16_t>(hour);
  Machine.Minute = static_cast<uint16_t>(minute);
  return lines.back();
}

inline std::string FillApplicantNotSysop() { return FillGoldenApplicant("applicant_not_sysop"); }
inline std::string FillApplicantSysop() { return FillGoldenApplicant("applicant_sysop"); }

// Every answer that has a line of one character ("a"), the reasons empty,
// and then characters added answer by answer, each up to its capacity
// (Limit + 1, a reason row 76), until `extra` have been added or all are full.
// The text of Sysop "N" is then 545 + extra bytes long, of Sysop "Y" 603 + extra.
inline void FillSizedApplicant(bool sysop, int extra) {
  ApplicationForm = ApplicationFormRecord();
  for (const FieldSpec& row : FormRows) {
    if (row.Group == GroupSysopsOnly && !sysop) continue;
    SetAnswer(*row.Answer, "a");
    while (extra > 0 && row.Answer->Length < row.Limit + 1) {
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
