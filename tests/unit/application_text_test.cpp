// The application text: byte for byte against the hand-written golden texts,
// its lengths at the smallest and largest answers, the stamp, the board lines
// and the one reading of the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appfile/application_text.h"
#include "appfile/text_file.h"
#include "tests/support/applicants.h"
#include "tests/unit/appfile_test_support.h"
#include "tests/support/test_helpers.h"

namespace {

// Checks the application text by writing it to a real file and comparing the bytes read back. A
// test fills the form first, then WrittenText runs WriteTextFile under RunUntilExit, and Lines
// splits the result where single lines matter. The file variable is global because RunUntilExit
// takes a function without arguments. Cases within one test share the machine and directory, so
// each rewrites TEXT.TXT.
TextFile TextUnderTest;

void WriteTextFile() {
  TextFileAssign(TextUnderTest, "TEXT.TXT");
  TextFileCreate(TextUnderTest);
  CheckFileResult(0);
  WriteApplicationText(TextUnderTest);
  TextFileClose(TextUnderTest);
  CheckFileResult(0);
}

std::string WrittenText() {
  // -1 means the body returned by itself. EXPECT is used because ASSERT cannot stand in a function
  // that returns a value.
  EXPECT_EQ(RunUntilExit(WriteTextFile), -1) << Machine.StandardOutput;
  return ReadBytes("TEXT.TXT");
}


// Blank lines count: "a\r\n\r\n" gives "a" and "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // start is just past the last line end, so "a\r\nb" fails here with 3 against 4.
  EXPECT_EQ(start, text.size()) << "bytes after the last line end";
  return lines;
}

TEST(TwoDigits, PadsOnlyASingleDigit) {
  struct Case {
    uint16_t N;
    const char* Expected;
  } cases[] = {{0, "00"}, {5, "05"}, {9, "09"}, {10, "10"}, {59, "59"}, {100, "100"}, {1996, "1996"}, {65535, "65535"}};
  for (const Case& c : cases) EXPECT_EQ(TextString(TwoDigits(c.N)), c.Expected) << c.N;
}

class ApplicationText : public InTemporaryDirectory {};

// The golden text must carry the fresh machine's clock, 1996-03-07 at 09:05.
TEST_F(ApplicationText, NotSysopMatchesGolden) {
  FillApplicantNotSysop();
  EXPECT_EQ(WrittenText(), Golden("applicant_not_sysop.txt"));
}

TEST_F(ApplicationText, SysopMatchesGolden) {
  FillApplicantSysop();
  EXPECT_EQ(WrittenText(), Golden("applicant_sysop.txt"));
}

TEST_F(ApplicationText, LengthsAtSmallestAndLargestAnswers) {
  // Extra changes the length but not the line count: 749 bytes more without the board lines, 817
  // with them.
  struct Case {
    bool Sysop;
    int Extra;
    size_t Length;
    size_t LineCount;
  } cases[] = {{false, 0, 545, 26}, {false, 100000, 1294, 26}, {true, 0, 603, 29}, {true, 100000, 1420, 29}};
  for (const Case& c : cases) {
    FillSizedApplicant(c.Sysop, c.Extra);
    std::string text = WrittenText();
    EXPECT_EQ(text.size(), c.Length) << "sysop " << c.Sysop << " extra " << c.Extra;
    EXPECT_EQ(Lines(text).size(), c.LineCount);
  }
}

TEST_F(ApplicationText, NoReasonsEndInRuleAndSevenLineEnds) {
  FillSizedApplicant(false, 0);
  std::string text = WrittenText();
  // The first line end closes the rule's own line; the other six are blank lines.
  std::string ending = std::string("\xC4") + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  // A shorter text would make the subtraction below wrap around and substr throw.
  ASSERT_GE(text.size(), ending.size());
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
  EXPECT_EQ(text.find('\x1A'), std::string::npos);
}

// Only the exact text "Y" brings the three board lines.
TEST_F(ApplicationText, BoardLinesOnlyForSysopExactlyY) {
  struct Case {
    const char* Sysop;
    size_t LineCount;
  } cases[] = {{"Y", 29}, {"N", 26}, {"y", 26}};
  for (const Case& c : cases) {
    FillApplicantSysop();
    SetAnswer(ApplicationForm.Sysop, c.Sysop);
    std::vector<std::string> lines = Lines(WrittenText());
    ASSERT_EQ(lines.size(), c.LineCount) << c.Sysop;
    EXPECT_EQ(lines[12], std::string("       SYSOP? : ") + c.Sysop);
    EXPECT_EQ(lines[13], c.LineCount == 29 ? "    BOARDNAME : Night Owl" : "     BOARD #1 : Night Owl");
  }
}

TEST_F(ApplicationText, StampFromOneDateReadThenOneTimeRead) {
  // The year keeps its own length, as 999 and 10000 show, while the other parts are padded to two
  // digits.
  struct Case {
    uint16_t Year, Month, Day, Hour, Minute;
    const char* Stamp;
  } cases[] = {
      {1996, 3, 7, 9, 5, "1996-03-07 at 09:05]"},
      {2001, 11, 9, 0, 0, "2001-11-09 at 00:00]"},
      {999, 12, 31, 23, 59, "999-12-31 at 23:59]"},
      {10000, 1, 1, 10, 10, "10000-01-01 at 10:10]"},
  };
  for (const Case& c : cases) {
    FillApplicantNotSysop();
    // The machine is reset once per test, not per case; without this the second case would see
    // "DTDT".
    Machine.ClockReads.clear();
    Machine.Year = c.Year, Machine.Month = c.Month, Machine.Day = c.Day;
    Machine.Hour = c.Hour, Machine.Minute = c.Minute;
    std::vector<std::string> lines = Lines(WrittenText());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string(" \x92" "QVZ\x92" " ZORViK APPLiCATiON FORM [") + c.Stamp);
    // One date read, then one time read: further reads could fall on either side of a minute or
    // midnight.
    EXPECT_EQ(std::string(Machine.ClockReads.begin(), Machine.ClockReads.end()), "DT");
  }
}

}  // namespace
