// The run sequence on the scripted machine: whole interviews typed as key
// scripts, the answers they leave in ApplicationForm and EditBuffer, where
// the echoes land, the sysop branch, the reason rows and the exit codes.
// Each test runs in a fresh temporary directory, since a complete run makes
// its application file in the current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/field_editor.h"
#include "images/screen_images.h"
#include "platform/pc/pc.h"
#include "run/form_definition.h"
#include "run/run_sequence.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/test_helpers.h"

namespace {

// Scripts hold key codes as ints, so 13 and 8 can sit beside letters, the 0 that begins an arrow
// key's pair and BreakKey.
const int Enter = 13;
const int Backspace = 8;

// The defaults make one complete, acceptable interview, so a test sets only the answers it is
// about. The expected values in the tests repeat these defaults as literals, so changing one here
// means changing them there too.
struct Interview {
  std::string Handle = "Zed", ApplyAs = "Coder", RealName = "Ann Bee", Age = "42", Affiliations = "none",
              Voice = "4612345", Email = "a@b.c", YearsBbsing = "5", ComputerType = "486DX", ModemSpeed = "14400",
              Sysop = "n", BoardName = "Moon", BoardAff = "Free", BoardPhone = "469999", Board1 = "Alpha",
              Number1 = "111", Board2 = "Beta", Number2 = "222";
  std::vector<std::string> Reasons = {"I code", "I draw"};
  std::string Stem = "Zed";
  // Typed before each required answer, to see it asked again.
  std::vector<int> Before;
};

// Appends the warm-up keys, then the text, then its Enter. The loop reads the text as unsigned
// char, so a code page 437 byte such as 0x8E becomes key 142 and not a negative number.
void Answer(std::vector<int>& keys, const std::vector<int>& before, const std::string& text) {
  keys.insert(keys.end(), before.begin(), before.end());
  for (unsigned char c : text) keys.push_back(c);
  keys.push_back(Enter);
}

// The keys of a whole interview; the reason list ends on an empty row unless
// all six are given.
std::vector<int> Keys(const Interview& v) {
  std::vector<int> keys;
  // The lists in this function must follow the order in which the run asks, since the keys carry
  // no field names: swap two entries and each answer lands in the other's field.
  for (const std::string* a : {&v.Handle, &v.ApplyAs, &v.RealName, &v.Age, &v.Affiliations, &v.Voice, &v.Email,
                               &v.YearsBbsing, &v.ComputerType, &v.ModemSpeed, &v.Sysop}) {
    Answer(keys, v.Before, *a);
  }
  // Mirrors the run's own branch. Typing the board answers after an "n" would push Moon, Free and
  // the phone into the questions that follow.
  if (v.Sysop == "y" || v.Sysop == "Y") {
    for (const std::string* a : {&v.BoardName, &v.BoardAff, &v.BoardPhone}) Answer(keys, v.Before, *a);
  }
  for (const std::string* a : {&v.Board1, &v.Number1, &v.Board2, &v.Number2}) Answer(keys, v.Before, *a);
  // No warm-up keys here: an Enter on an empty reason row ends the list instead of asking again,
  // so the remaining reasons would be typed into the file name field.
  for (const std::string& reason : v.Reasons) Answer(keys, {}, reason);
  if (v.Reasons.size() < 6) keys.push_back(Enter);
  Answer(keys, v.Before, v.Stem);
  return keys;
}


// The cells follow the header, two bytes each: the character first, its attribute in the next
// byte.
uint8_t ImageChar(const uint8_t* image, int column, int row) {
  return image[ScreenImageHeaderSize + CellOffset(column, row)];
}
uint8_t ImageAttribute(const uint8_t* image, int column, int row) {
  return image[ScreenImageHeaderSize + CellOffset(column, row) + 1];
}

class Run : public ::testing::Test {
 protected:
  // The form, the edit buffer and the machine are globals that outlive a test, so each test starts
  // by emptying them. Tests that run several interviews repeat the reset themselves, as this is
  // called once per test.
  void SetUp() override {
    ResetMachine();
    ApplicationForm = ApplicationFormRecord();
    TextClear(EditBuffer);
  }
  // Queues the whole script before the run starts. The result is the run's exit code, or OutOfKeys
  // when it asks for a key after the script is used up, which is how tests freeze the screen in
  // the middle of an interview.
  int RunWith(const std::vector<int>& keys) {
    for (int key : keys) TypeKey(key);
    return RunUntilExit(RunApplication);
  }
  // Must stay above Directory, which binds to its path: members are initialised in the order they
  // are declared.
  TemporaryDirectory Here;
  const std::filesystem::path& Directory = Here.Path();
};

TEST_F(Run, WholeInterviewLandsInTheForm) {
  Interview v;
  ASSERT_EQ(RunWith(Keys(v)), 0);
  // An empty queue shows that the run asked for the whole script. Exit code 0 alone would not
  // reveal keys left over because a question was skipped.
  EXPECT_TRUE(Machine.Keys.empty());
  const ApplicationFormRecord& f = ApplicationForm;
  EXPECT_EQ(TextString(f.Handle), "Zed");
  EXPECT_EQ(TextString(f.ApplyAs), "Coder");
  EXPECT_EQ(TextString(f.RealName), "Ann Bee");
  EXPECT_EQ(TextString(f.Age), "42");
  EXPECT_EQ(TextString(f.Affiliations), "none");
  EXPECT_EQ(TextString(f.Voice), "4612345");
  EXPECT_EQ(TextString(f.Email), "a@b.c");
  EXPECT_EQ(TextString(f.YearsBbsing), "5");
  EXPECT_EQ(TextString(f.ComputerType), "486DX");
  EXPECT_EQ(TextString(f.ModemSpeed), "14400");
  // The script types a small "n"; the form keeps the capital.
  EXPECT_EQ(TextString(f.Sysop), "N");
  EXPECT_EQ(TextString(f.BoardName), "");
  EXPECT_EQ(TextString(f.BoardAff), "");
  EXPECT_EQ(TextString(f.BoardPhone), "");
  EXPECT_EQ(TextString(f.Board1), "Alpha");
  EXPECT_EQ(TextString(f.Number1), "111");
  EXPECT_EQ(TextString(f.Board2), "Beta");
  EXPECT_EQ(TextString(f.Number2), "222");
  EXPECT_EQ(TextString(f.Reasons[0]), "I code");
  EXPECT_EQ(TextString(f.Reasons[1]), "I draw");
  for (int i = 2; i < 6; ++i) EXPECT_EQ(TextString(f.Reasons[i]), "") << i;
  // The file name is the last field read, so its text is what remains in the shared buffer.
  EXPECT_EQ(TextString(EditBuffer), "Zed");
  EXPECT_FALSE(PcCursorHidden());
}

TEST_F(Run, SysopAnswerDecidesTheBoardFields) {
  struct {
    const char* Typed;
    const char* Stored;
    bool Asked;
  } cases[] = {{"y", "Y", true}, {"Y", "Y", true}, {"n", "N", false}, {"N", "N", false}};
  for (const auto& c : cases) {
    // The machine and form start afresh for each case, but the directory does not: later cases run
    // with the application file of the earlier ones already present.
    ResetMachine();
    ApplicationForm = ApplicationFormRecord();
    Interview v;
    v.Sysop = c.Typed;
    ASSERT_EQ(RunWith(Keys(v)), 0) << c.Typed;
    EXPECT_TRUE(Machine.Keys.empty()) << c.Typed;
    EXPECT_EQ(TextString(ApplicationForm.Sysop), c.Stored);
    EXPECT_EQ(TextString(ApplicationForm.BoardName), c.Asked ? "Moon" : "") << c.Typed;
    EXPECT_EQ(TextString(ApplicationForm.BoardAff), c.Asked ? "Free" : "") << c.Typed;
    EXPECT_EQ(TextString(ApplicationForm.BoardPhone), c.Asked ? "469999" : "") << c.Typed;
    EXPECT_EQ(TextString(ApplicationForm.Board1), "Alpha") << c.Typed;
  }
}

// Stopped on the last reason row, the form shows every echo at its place.
TEST_F(Run, EchoesLandAtTheirFieldsInWhite) {
  Interview v;
  v.Sysop = "y";
  std::vector<int> keys = Keys(v);
  keys.resize(keys.size() - (v.Stem.size() + 1) - 1 - (v.Reasons.back().size() + 1));
  for (unsigned char c : v.Reasons.back()) keys.push_back(c);
  ASSERT_EQ(RunWith(keys), OutOfKeys);

  // In asking order: each row of FormRows, then the two reason rows.
  const char* const shown[] = {"Zed",   "Coder", "Ann Bee", "42",     "none",  "4612345", "a@b.c",
                               "5",     "486DX", "14400",   "y",      "Moon",  "Free",    "469999",
                               "Alpha", "111",   "Beta",    "222",    "I code", "I draw"};
  for (int i = 0; i < LabelledRowCount + 2; ++i) {
    const FieldSpec& field = i < LabelledRowCount ? FormRows[i] : ReasonRow;
    const int column = field.X;
    // Labelled rows have their own Y, while the reason rows share one spec and count down from it:
    // the first index past the labelled rows adds 0, the next adds 1.
    const int row = i < LabelledRowCount ? field.Y : field.Y + i - LabelledRowCount;
    const int length = static_cast<int>(std::string(shown[i]).size());
    EXPECT_EQ(ScreenText(row, column, column + length - 1), shown[i]) << column << "," << row;
    for (int x = column; x < column + length; ++x) {
      // The low four bits of the attribute are the foreground colour, and 15 is white. The
      // background is left out of the comparison.
      EXPECT_EQ(ScreenAttribute(x, row) & 0x0F, 15) << x << "," << row;
    }
  }
  EXPECT_EQ(CursorColumn(), 3 + 6);
  EXPECT_EQ(CursorRow(), 18);
}

TEST_F(Run, NonSysopLeavesTheBoardFieldsAsDrawn) {
  Interview v;
  std::vector<int> keys = Keys(v);
  // The same cut as in the echo test, but with nothing typed on the second reason row. Going on to
  // the file name would replace the form before it could be compared.
  keys.resize(keys.size() - (v.Stem.size() + 1) - 1 - (v.Reasons.back().size() + 1));
  ASSERT_EQ(RunWith(keys), OutOfKeys);
  for (const FieldSpec& f : FormRows) {
    if (f.Group != GroupSysopsOnly) continue;
    // Checks the field's full capacity, so a stray echo or a cleared cell shows up anywhere in it.
    for (int column = f.X; column < f.X + f.Capacity; ++column) {
      EXPECT_EQ(ScreenChar(column, f.Y), ImageChar(FormImage, column, f.Y)) << column << "," << f.Y;
      EXPECT_EQ(ScreenAttribute(column, f.Y), ImageAttribute(FormImage, column, f.Y)) << column << "," << f.Y;
    }
  }
}

TEST_F(Run, EmptyAnswersAreAskedAgain) {
  // In the arrow case 0 and 75 are one key. Were 75 taken as a letter, it would be "K", and the
  // Enter after it would store that as the answer.
  struct {
    const char* Name;
    std::vector<int> Before;
  } cases[] = {{"Enter", {Enter}},
               {"ErasedThenEnter", {'x', 'y', Backspace, Backspace, Enter}},
               {"ArrowThenEnter", {0, 75, Enter, Enter}}};
  for (const auto& c : cases) {
    ResetMachine();
    ApplicationForm = ApplicationFormRecord();
    Interview v;
    // A sysop's interview puts the three board questions through the repeated asking as well.
    v.Sysop = "y";
    v.Before = c.Before;
    ASSERT_EQ(RunWith(Keys(v)), 0) << c.Name;
    EXPECT_TRUE(Machine.Keys.empty()) << c.Name;
    EXPECT_EQ(TextString(ApplicationForm.Handle), "Zed") << c.Name;
    EXPECT_EQ(TextString(ApplicationForm.Age), "42") << c.Name;
    EXPECT_EQ(TextString(ApplicationForm.Sysop), "Y") << c.Name;
    EXPECT_EQ(TextString(ApplicationForm.BoardPhone), "469999") << c.Name;
    EXPECT_EQ(TextString(ApplicationForm.Number2), "222") << c.Name;
    EXPECT_EQ(TextString(ApplicationForm.Reasons[1]), "I draw") << c.Name;
    EXPECT_EQ(TextString(EditBuffer), "Zed") << c.Name;
  }
}

TEST_F(Run, AnAnswerAskedAgainStartsAtItsFirstColumn) {
  // The final Q has no Enter, so the run stops with the second attempt at the handle still open
  // and its first echo visible.
  std::vector<int> keys = {'a', 'b', Backspace, Backspace, Enter, 'Q'};
  ASSERT_EQ(RunWith(keys), OutOfKeys);
  EXPECT_EQ(ScreenChar(FormRows[0].X, FormRows[0].Y), 'Q');
  EXPECT_EQ(CursorColumn(), FormRows[0].X + 1);
  EXPECT_EQ(CursorRow(), FormRows[0].Y);
}

TEST_F(Run, SixReasonsOnRows17To22AndNoSeventhRead) {
  Interview v;
  v.Reasons = {"one", "two", "three", "four", "five", "six"};
  std::vector<int> keys = Keys(v);
  ASSERT_EQ(RunWith(keys), 0);
  EXPECT_TRUE(Machine.Keys.empty());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TextString(ApplicationForm.Reasons[i]), v.Reasons[i]) << i;
  EXPECT_EQ(TextString(EditBuffer), "Zed");

  // Once more, stopped on the sixth row before its Enter.
  ResetMachine();
  ApplicationForm = ApplicationFormRecord();
  // Six reasons have no closing empty row, so only the stem with its Enter and the sixth reason's
  // Enter are cut.
  keys.resize(keys.size() - (v.Stem.size() + 1) - 1);
  ASSERT_EQ(RunWith(keys), OutOfKeys);
  for (int i = 0; i < 6; ++i) {
    const int row = 17 + i;
    // Last column of the text: "three" starts at column 3 and ends at 3 + 5 - 1 = 7. The cells on
    // both sides must still hold the form's own characters.
    const int end = 3 + static_cast<int>(v.Reasons[i].size()) - 1;
    EXPECT_EQ(ScreenText(row, 3, end), v.Reasons[i]) << row;
    EXPECT_EQ(ScreenChar(2, row), ImageChar(FormImage, 2, row)) << row;
    EXPECT_EQ(ScreenChar(end + 1, row), ImageChar(FormImage, end + 1, row)) << row;
  }
  EXPECT_EQ(CursorRow(), 22);
}

TEST_F(Run, AFullReasonRowEndsAtColumn78) {
  Interview v;
  v.Reasons = {std::string(80, 'r')};
  std::vector<int> keys = Keys(v);
  // Drops the stem with its Enter, the empty row's Enter and the reason's own Enter, leaving the
  // cursor on the full row.
  keys.resize(keys.size() - (v.Stem.size() + 1) - 1 - 1);
  ASSERT_EQ(RunWith(keys), OutOfKeys);
  EXPECT_EQ(ScreenText(17, 3, 78), std::string(76, 'r'));
  EXPECT_EQ(ScreenChar(79, 17), ImageChar(FormImage, 79, 17));
  // The row holds 76 characters, columns 3 to 78. The other 80 - 76 = 4 keys are refused with one
  // tone each.
  EXPECT_EQ(Machine.Tones.size(), 4u);
}

TEST_F(Run, AnEmptyReasonEndsTheList) {
  struct {
    const char* Name;
    std::vector<int> FirstReason;
  } cases[] = {{"Enter", {Enter}}, {"ErasedThenEnter", {'a', 'b', Backspace, Backspace, Enter}}};
  for (const auto& c : cases) {
    ResetMachine();
    ApplicationForm = ApplicationFormRecord();
    // Planted beyond the end of the list, to tell a row left alone from a row cleared.
    TextAssign(ApplicationForm.Reasons[3], "old");
    Interview v;
    v.Reasons = {};
    std::vector<int> keys = Keys(v);
    // Keys() ends the empty list with one Enter; type this case's row instead.
    std::vector<int> stem(keys.end() - static_cast<long>(v.Stem.size() + 1), keys.end());
    // Removes the stem and the single Enter before it; the case's own keys go in that place and
    // the stem goes back on the end.
    keys.resize(keys.size() - stem.size() - 1);
    keys.insert(keys.end(), c.FirstReason.begin(), c.FirstReason.end());
    keys.insert(keys.end(), stem.begin(), stem.end());
    ASSERT_EQ(RunWith(keys), 0) << c.Name;
    EXPECT_TRUE(Machine.Keys.empty()) << c.Name;
    EXPECT_EQ(TextString(ApplicationForm.Reasons[0]), "") << c.Name;
    EXPECT_EQ(TextString(ApplicationForm.Reasons[3]), "old") << c.Name << ": rows after the end are not touched";
    EXPECT_EQ(TextString(EditBuffer), "Zed") << c.Name;
  }
}

TEST_F(Run, FileNameFieldTakesOnlyItsSetAtColumn61OfRow2) {
  Interview v;
  std::vector<int> keys = Keys(v);
  keys.resize(keys.size() - (v.Stem.size() + 1));
  // The dot, the space, the asterisk and the arrow pair must leave no trace, so ten keys show five
  // characters. A 75 read as a letter would appear as "K" between "i" and "X".
  for (int key : std::vector<int>{'M', '.', ' ', 'i', 0, 75, 'X', '*', 0x8E, 'd'}) keys.push_back(key);
  ASSERT_EQ(RunWith(keys), OutOfKeys);
  // The literal is split because "d" is a hex digit and would otherwise become part of the \x8E
  // escape.
  EXPECT_EQ(ScreenText(2, 61, 65), "MiX\x8E" "d");
  for (int column = 61; column <= 65; ++column) EXPECT_EQ(ScreenAttribute(column, 2) & 0x0F, 15) << column;
  EXPECT_EQ(CursorColumn(), 66);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(Run, StemKeepsItsCaseAndIsAskedUntilNotEmpty) {
  Interview v;
  v.Stem = "MiXed_9";
  std::vector<int> keys = Keys(v);
  // Goes in just before the stem. The first Enter meets an empty field, and so does the second,
  // since the dot is refused; both times the name must be asked for again.
  keys.insert(keys.end() - static_cast<long>(v.Stem.size() + 1), {Enter, '.', Enter});
  ASSERT_EQ(RunWith(keys), 0);
  EXPECT_TRUE(Machine.Keys.empty());
  EXPECT_EQ(TextString(EditBuffer), "MiXed_9");
}

TEST_F(Run, BreakEndsTheRunWith255AndNoFile) {
  std::vector<int> keys = {'Z', 'e', BreakKey, 'd', Enter};
  ASSERT_EQ(RunWith(keys), 255);
  // The handle's echo starts at column 13 of row 5. The break is shown straight after the two
  // letters, and the cursor then moves to the start of the next row.
  EXPECT_EQ(ScreenText(5, 13, 16), "Ze^C");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_TRUE(std::filesystem::is_empty(Directory));
}

// A break after the file name's Enter is noticed at the notice's first write:
// the file is complete, the logo is up, "^C" stands where the notice begins.
TEST_F(Run, BreakAfterTheFileNameStopsAtTheNotice) {
  Interview v;
  v.Stem = "zz";
  std::vector<int> keys = Keys(v);
  // The break arrives once the last key, the stem's Enter, has been taken, so no question is left
  // to notice it.
  Machine.BreakAfterKeysTaken = keys.size();
  ASSERT_EQ(RunWith(keys), 255);
  EXPECT_TRUE(std::filesystem::is_regular_file(Directory / "zz.app"));
  EXPECT_FALSE(std::filesystem::exists(Directory / "TEMP.$$$"));
  // "zz.app" has six characters, so the notice would begin at 29 - 3 = 26.
  EXPECT_EQ(ScreenText(21, 26, 28), "^C ");  // 29 - (6 div 2)
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 22);
  // Stops above row 21, where "^C" has overwritten the logo. The assertion ends the test at the
  // first wrong cell instead of reporting up to 1600.
  for (int row = 1; row <= 20; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(ScreenChar(column, row), ImageChar(LogoImage, column, row)) << column << "," << row;
    }
  }
}

}  // namespace
