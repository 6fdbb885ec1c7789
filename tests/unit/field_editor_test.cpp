// The field editor on the scripted machine: key sequences against the
// answer left in EditBuffer, the field's cells and colours, the tones and
// the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/field_editor.h"
#include "platform/pc/pc.h"
#include "run/form_definition.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/test_helpers.h"

namespace {

const int Enter = 13;
const int Backspace = 8;

// The field under test starts here; the fixture draws its dots.
const int FieldColumn = 10;
const int FieldRow = 5;

const uint8_t Dot = 0xF9;
const uint8_t DotAttribute = 0x08;
const uint8_t BlankAttribute = 0x07;
const uint8_t WhiteAttribute = 0x0F;

// RunUntilExit is handed EditTheField without arguments, so the capacity and the set reach the
// editor through these two variables. EditSet is only a pointer: the set it names must still exist
// when the editor runs.
uint8_t EditCapacity;
const Text* EditSet;

void EditTheField() { EditField(EditCapacity, *EditSet); }

// A fresh light-grey screen with the field's dark grey dots, one a cell, the
// cursor on its first cell and white typing, as the run sets it up.
void PrepareField(uint8_t capacity, const Text& set) {
  // The reset comes first because everything after it writes to the machine. The dots go straight
  // into screen memory, so neither the cursor nor the current colour is touched by drawing them.
  ResetMachine();
  StartConsole();
  BuildPrintableSet();
  for (int column = FieldColumn; column < FieldColumn + capacity; ++column) {
    int offset = CellOffset(column, FieldRow);
    // A cell is two bytes, the character and then its attribute.
    Pc.ScreenMemory[offset] = Dot;
    Pc.ScreenMemory[offset + 1] = DotAttribute;
  }
  MoveCursor(FieldColumn, FieldRow);
  SetForeground(15);
  EditCapacity = capacity;
  EditSet = &set;
}

void TypeScript(const std::vector<int>& keys) {
  for (int key : keys) TypeKey(key);
}

// Length decides how many bytes are taken, so no terminator is needed and codes above 127 come
// through unchanged.
std::string Answer() { return std::string(reinterpret_cast<const char*>(EditBuffer.Chars), EditBuffer.Length); }

// Cells holds Capacity + 1 characters, so "12~" belongs to a capacity of 2. Because '.' and '~'
// have meanings of their own there, a case cannot expect either of them as typed text.
struct EditCase {
  const char* Name;
  uint8_t Capacity;
  const Text* Set;
  std::vector<int> Keys;
  std::string Buffer;
  int Beeps;
  // The field's cells and the one after it: '.' a dark grey placeholder,
  // '~' the untouched blank after the field, any other byte typed in white.
  std::string Cells;
};

// The cases hold the sets' addresses, not their contents, so the table can be built before
// BuildPrintableSet has run; PrepareField fills the set for each case. A key of 0 announces a scan
// code and both are dropped: 0, '0', '5' leaves "5". A full field beeps for any character, allowed
// or not, while a refused one with room left is silent. In the last case 'y' fills the field, 'n'
// and 'N' beep once each, and the backspace makes room for the final 'n'.
const std::vector<EditCase>& EditCases() {
  static const std::vector<EditCase> cases = {
      {"EnterOnEmptyReturnsAtOnce", 4, &PrintableSet, {Enter}, "", 0, "....~"},
      {"BackspaceOnEmptyDoesNothing", 4, &PrintableSet, {Backspace, Backspace, Enter}, "", 0, "....~"},
      {"YesNoTakesOneLetter", 1, &YesNoSet, {'y', Enter}, "y", 0, "y~"},
      {"YesNoSecondLetterBeeps", 1, &YesNoSet, {'N', 'y', Enter}, "N", 1, "N~"},
      {"YesNoFullBeepsForRefusedCode", 1, &YesNoSet, {'n', 'x', Enter}, "n", 1, "n~"},
      {"YesNoRefusesOtherCodesSilently", 1, &YesNoSet, {'x', '1', ' ', Enter}, "", 0, ".~"},
      {"YesNoBackspaceThenRetype", 1, &YesNoSet, {'N', Backspace, 'y', Enter}, "y", 0, "y~"},
      {"DigitsThirdDigitBeeps", 2, &DigitSet, {'1', '2', '3', Enter}, "12", 1, "12~"},
      {"DigitsLetterIntoFullFieldBeeps", 2, &DigitSet, {'1', '2', 'a', Enter}, "12", 1, "12~"},
      {"DigitsLetterWithRoomIsSilent", 2, &DigitSet, {'a', '1', Enter}, "1", 0, "1.~"},
      {"FullFieldCoversItsDotsExactly", 4, &PrintableSet, {'a', 'b', 'c', 'd', Enter}, "abcd", 0, "abcd~"},
      {"BackspaceOnFullFieldTakesAgain", 4, &PrintableSet, {'a', 'b', 'c', 'd', Backspace, 'e', Enter}, "abce", 0,
       "abce~"},
      {"BackspacePutsTheDotBack", 4, &PrintableSet, {'a', 'b', Backspace, Enter}, "a", 0, "a...~"},
      {"BackspaceErasesEverything", 4, &PrintableSet, {'a', 'b', Backspace, Backspace, Backspace, Enter}, "", 0,
       "....~"},
      {"ArrowKeysAreDropped", 4, &PrintableSet, {0, 75, 0, 77, 'x', 0, 72, 0, 80, Enter}, "x", 0, "x...~"},
      {"ArrowKeysOnFullFieldDoNotBeep", 1, &PrintableSet, {'a', 0, 75, 0, 83, Enter}, "a", 0, "a~"},
      {"ScanCodeThatIsADigitIsDropped", 2, &DigitSet, {0, '0', '5', Enter}, "5", 0, "5.~"},
      {"ScanCodeOfEnterOrBackspaceIsDropped", 4, &PrintableSet, {'a', 0, Backspace, 'b', 0, Enter, Enter}, "ab", 0,
       "ab..~"},
      {"ControlCodesAreDropped", 4, &PrintableSet, {9, 27, 1, 31, 10, Enter}, "", 0, "....~"},
      {"HighCodesAndSpaceAreText", 4, &PrintableSet, {255, 249, 127, ' ', Enter}, "\xFF\xF9\x7F ", 0,
       "\xFF\xF9\x7F ~"},
      {"FileNameRefusesDotAndSpace", 8, &FileNameSet, {'a', '.', ' ', 0x8F, 'Z', '-', '9', '_', 0x94, 'x', Enter},
       "a\x8FZ-9_\x94x", 0, "a\x8FZ-9_\x94x~"},
      {"KeysDuringTheToneAreReadInOrder", 1, &YesNoSet, {'y', 'n', 'N', Backspace, 'n', Enter}, "n", 2, "n~"},
  };
  return cases;
}

class EditFieldCases : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditFieldCases, BufferCellsBeepsAndCursor) {
  const EditCase& c = GetParam();
  PrepareField(c.Capacity, *c.Set);
  TypeScript(c.Keys);
  // The result is -1 when the editor returns by itself; the break test below gets 255 instead.
  ASSERT_EQ(RunUntilExit(EditTheField), -1);
  // An editor that took the scan code 13 in {'b', 0, Enter, Enter} for the real Enter would stop
  // early and leave a key here.
  EXPECT_TRUE(Machine.Keys.empty()) << "every key up to Enter is read";
  EXPECT_EQ(Answer(), c.Buffer);

  for (size_t i = 0; i < c.Cells.size(); ++i) {
    const int column = FieldColumn + static_cast<int>(i);
    // Without the cast a code such as 0xF9 could turn negative where char is signed, and would
    // then never equal the screen's byte.
    const uint8_t expected = static_cast<uint8_t>(c.Cells[i]);
    if (expected == '.') {
      EXPECT_EQ(ScreenChar(column, FieldRow), Dot) << "column " << column;
      EXPECT_EQ(ScreenAttribute(column, FieldRow), DotAttribute) << "column " << column;
    } else if (expected == '~') {
      EXPECT_EQ(ScreenChar(column, FieldRow), ' ') << "column " << column;
      EXPECT_EQ(ScreenAttribute(column, FieldRow), BlankAttribute) << "column " << column;
    } else {
      EXPECT_EQ(ScreenChar(column, FieldRow), expected) << "column " << column;
      // The colour matters as much as the character: one case types 249, which is the dot's own
      // code 0xF9, and only the white attribute tells it from a placeholder.
      EXPECT_EQ(ScreenAttribute(column, FieldRow), WhiteAttribute) << "column " << column;
    }
  }

  ASSERT_EQ(Machine.Tones.size(), static_cast<size_t>(c.Beeps));
  for (const Tone& tone : Machine.Tones) {
    EXPECT_EQ(tone.Hertz, 220);
    // Each beep lasts 200,000 microseconds, a fifth of a second.
    EXPECT_EQ(tone.StopMicroseconds - tone.StartMicroseconds, 200000u);
  }

  // The cursor stands after the answer's last character, in the console and
  // in the BIOS cursor alike.
  EXPECT_EQ(CursorColumn(), FieldColumn + c.Buffer.size());
  EXPECT_EQ(CursorRow(), FieldRow);
  // The console counts columns and rows from 1 and the BIOS from 0. After "abcd" the console
  // column is 10 + 4 = 14 and the BIOS column 13.
  EXPECT_EQ(Pc.CursorColumn, FieldColumn - 1 + c.Buffer.size());
  EXPECT_EQ(Pc.CursorRow, FieldRow - 1);
}

// The generator makes Name part of the test's name, so each must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Keys, EditFieldCases, ::testing::ValuesIn(EditCases()),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.Name; });

// Enter is the only key, so anything left in the buffer could only be the old text.
TEST(EditField, EmptiesTheBufferOnEntry) {
  PrepareField(4, PrintableSet);
  TextAssign(EditBuffer, "old");
  TypeKey(Enter);
  ASSERT_EQ(RunUntilExit(EditTheField), -1);
  EXPECT_EQ(EditBuffer.Length, 0);
}

// The 'a' keeps the caller's yellow, 0x0E. Erasing 'b' leaves the foreground at 15, so 'c' and
// whatever is written after the field come out white.
TEST(EditField, EchoesInTheCallersColourUntilABackspace) {
  PrepareField(4, PrintableSet);
  SetForeground(14);
  TypeScript({'a', 'b', Backspace, 'c', Enter});
  ASSERT_EQ(RunUntilExit(EditTheField), -1);
  EXPECT_EQ(Answer(), "ac");
  EXPECT_EQ(ScreenAttribute(FieldColumn, FieldRow), 0x0E);
  EXPECT_EQ(ScreenChar(FieldColumn + 1, FieldRow), 'c');
  EXPECT_EQ(ScreenAttribute(FieldColumn + 1, FieldRow), 0x0F);
  EXPECT_EQ(CurrentAttribute(), 0x0F);
}

// With nothing to erase, the backspace must not switch the colour to white as it does in the test
// above.
TEST(EditField, BackspaceOnEmptyFieldLeavesTheColour) {
  PrepareField(4, PrintableSet);
  SetForeground(14);
  TypeScript({Backspace, 'a', Enter});
  ASSERT_EQ(RunUntilExit(EditTheField), -1);
  EXPECT_EQ(ScreenAttribute(FieldColumn, FieldRow), 0x0E);
  EXPECT_EQ(CurrentAttribute(), 0x0E);
}

// The dot goes back on the screen's own background, not on black.
TEST(EditField, PlaceholderKeepsTheBackground) {
  ResetMachine();
  // This must stand between the reset and StartConsole, as the console takes its background from
  // the screen it finds.
  Pc.ScreenMemory[1] = 0x97;  // blink, blue background, light grey
  StartConsole();
  BuildPrintableSet();
  MoveCursor(FieldColumn, FieldRow);
  SetForeground(15);
  EditCapacity = 4;
  EditSet = &PrintableSet;
  TypeScript({'a', Backspace, Enter});
  ASSERT_EQ(RunUntilExit(EditTheField), -1);
  // No dots were drawn in this test, so this one can only come from the backspace.
  EXPECT_EQ(ScreenChar(FieldColumn, FieldRow), Dot);
  // Background 1 from 0x97 is kept and its blink bit dropped: 1 * 16 + 8 gives 0x18 for the dot,
  // and 1 * 16 + 15 gives 0x1F for typing.
  EXPECT_EQ(ScreenAttribute(FieldColumn, FieldRow), 0x18);
  EXPECT_EQ(CurrentAttribute(), 0x1F);
}

// The break ends the run with exit code 255 instead of returning. What was typed before it stays
// in the buffer, "^C" is echoed right after it, and the 'b' never reaches the answer.
TEST(EditField, BreakWhileReadingEndsWith255) {
  PrepareField(4, PrintableSet);
  TypeScript({'a', BreakKey, 'b'});
  EXPECT_EQ(RunUntilExit(EditTheField), 255);
  EXPECT_EQ(Answer(), "a");
  EXPECT_EQ(ScreenText(FieldRow, FieldColumn, FieldColumn + 2), "a^C");
}

}  // namespace
