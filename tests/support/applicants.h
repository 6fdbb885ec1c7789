// Two applicants whose application texts are written out by hand in
// tests/golden, one who runs no board and one who does, with the clock each
// text was stamped with; and answers of chosen sizes for the length and
// full-disk tests. Used by the unit tests and the file-phase driver.
#ifndef ZORVAPP_TESTS_SUPPORT_APPLICANTS_H
#define ZORVAPP_TESTS_SUPPORT_APPLICANTS_H

#include <string>

#include "console/text.h"
#include "run/form_definition.h"
#include "tests/support/scripted_platform.h"

inline void SetAnswer(Text& answer, const std::string& bytes) {
  TextClear(answer);
  for (unsigned char c : bytes) TextAppendChar(answer, c);
}

// tests/golden/applicant_not_sysop.txt, stamped 1996-03-07 at 09:05.
inline void FillApplicantNotSysop() {
  ApplicationForm = ApplicationFormRecord();
  ApplicationFormRecord& f = ApplicationForm;
  SetAnswer(f.Handle, "Zorro");
  SetAnswer(f.ApplyAs, "Courier");
  SetAnswer(f.RealName, "Kalle Anka");
  SetAnswer(f.Age, "17");
  SetAnswer(f.Affiliations, "None yet");
  SetAnswer(f.Voice, "46-8-123456");
  SetAnswer(f.Email, "kalle@example.se");
  SetAnswer(f.YearsBbsing, "4");
  SetAnswer(f.ComputerType, "486DX2");
  SetAnswer(f.ModemSpeed, "28800");
  SetAnswer(f.Sysop, "N");
  SetAnswer(f.Board1, "The \x84" "ngen BBS");
  SetAnswer(f.Number1, "+46-8-555");
  SetAnswer(f.Board2, "Blue Moon");
  SetAnswer(f.Number2, "46-31-777");
  SetAnswer(f.Reasons[0], "I draw ANSI \xC4\xC4 and code.");
  SetAnswer(f.Reasons[1], "I never leech.");
  SetAnswer(f.Reasons[2], "Sysops trust me.");
  Machine.Year = 1996, Machine.Month = 3, Machine.Day = 7, Machine.Hour = 9, Machine.Minute = 5;
}

// tests/golden/applicant_sysop.txt, stamped 2001-11-09 at 00:00.
inline void FillApplicantSysop() {
  ApplicationForm = ApplicationFormRecord();
  ApplicationFormRecord& f = ApplicationForm;
  SetAnswer(f.Handle, "N\x94rd");
  SetAnswer(f.ApplyAs, "Sysop");
  SetAnswer(f.RealName, "Sven Svensson");
  SetAnswer(f.Age, "24");
  SetAnswer(f.Affiliations, "\x92QVZ\x92 friend");
  SetAnswer(f.Voice, "46-40-1234");
  SetAnswer(f.Email, "sven@example.org");
  SetAnswer(f.YearsBbsing, "10");
  SetAnswer(f.ComputerType, "Amiga");
  SetAnswer(f.ModemSpeed, "14400");
  SetAnswer(f.Sysop, "Y");
  SetAnswer(f.BoardName, "Night Owl");
  SetAnswer(f.BoardAff, "\x92QVZ\x92");
  SetAnswer(f.BoardPhone, "46-40-9999");
  SetAnswer(f.Board1, "Night Owl");
  SetAnswer(f.Number1, "46-40-9999");
  SetAnswer(f.Board2, "\xB0\xB1\xB2 Dungeon");
  SetAnswer(f.Number2, "1-555-0199");
  SetAnswer(f.Reasons[0], "Row one.");
  SetAnswer(f.Reasons[1], "Row two, \xE1 and \xFF.");
  SetAnswer(f.Reasons[2], "Row three.");
  SetAnswer(f.Reasons[3], "Row four.");
  SetAnswer(f.Reasons[4], "Row five.");
  SetAnswer(f.Reasons[5], std::string(76, 'x'));
  Machine.Year = 2001, Machine.Month = 11, Machine.Day = 9, Machine.Hour = 0, Machine.Minute = 0;
}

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
