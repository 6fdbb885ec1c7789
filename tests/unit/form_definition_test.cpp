// The form definition's data against the rules it must keep: the four
// allowed sets, the labels' shape, the groups, and fields that never wrap.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "run/form_definition.h"
#include "tests/support/test_helpers.h"

namespace {


// Codes 32 to 255 are 255 - 32 + 1 = 224 entries, with code 32 + i at index i.
TEST(FormDefinition, PrintableSetIsTheCodes32To255InOrder) {
  BuildPrintableSet();
  ASSERT_EQ(PrintableSet.Length, 224);
  for (int i = 0; i < 224; ++i) EXPECT_EQ(PrintableSet.Chars[i], 32 + i);
  for (uint8_t code : {0, 8, 9, 13, 27, 31}) EXPECT_FALSE(TextContains(PrintableSet, code)) << int(code);
  // The field editor's tests build the set anew for each case, so a second build has to give the
  // same result.
  BuildPrintableSet();
  EXPECT_EQ(PrintableSet.Length, 224) << "built again, not appended to";
}

TEST(FormDefinition, SmallSets) {
  EXPECT_EQ(TextString(DigitSet), "0123456789");
  EXPECT_EQ(TextString(YesNoSet), "YyNn");
  // The literal is split after the escapes on purpose: a hex escape takes every hex digit that
  // follows, so "\x99" joined to "abcdef" would be read as one number.
  EXPECT_EQ(TextString(FileNameSet),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8F\x8E\x99"
            "abcdefghijklmnopqrstuvwxyz\x86\x84\x94"
            "_-1234567890");
  // Two alphabets of 26 + 3 letters and 12 other characters make 70.
  EXPECT_EQ(FileNameSet.Length, 70);
}

// Each label is the caption right-aligned in 13 columns, then " : ", and a
// "+" after it for the voice and number rows.
TEST(FormDefinition, OutputLabelsLineUpTheirColons) {
  // Each number is 13 less the caption's length: row 7, "YEARS BBS'iNG", fills all 13 columns and
  // so has 0.
  const int leadingSpaces[LabelledRowCount] = {7, 5, 4, 10, 1, 6, 7, 0, 0, 2, 7, 4, 4, 7, 5, 4, 5, 4};
  const std::set<int> plusRows = {5, 13, 15, 17};
  for (int i = 0; i < LabelledRowCount; ++i) {
    const std::string label = FormRows[i].OutputLabel;
    const bool plus = plusRows.count(i) > 0;
    // 13 columns and the 3 of " : " make 16, and the "+" makes 17.
    EXPECT_EQ(label.size(), plus ? 17u : 16u) << label;
    EXPECT_EQ(label.substr(13, 3), " : ") << label;
    EXPECT_EQ(label.find_first_not_of(' '), static_cast<size_t>(leadingSpaces[i])) << label;
    if (plus) {
      EXPECT_EQ(label[16], '+') << label;
    }
  }
  EXPECT_EQ(std::string(FormRows[7].OutputLabel), "YEARS BBS'iNG : ");
}

// Addresses are compared, not text, so two rows sharing one answer or standing in the wrong order
// fail even while the answers are empty.
TEST(FormDefinition, RowsFillDistinctAnswersInRecordOrder) {
  const Text* answers[LabelledRowCount] = {
      &ApplicationForm.Handle,       &ApplicationForm.ApplyAs,    &ApplicationForm.RealName,
      &ApplicationForm.Age,          &ApplicationForm.Affiliations, &ApplicationForm.Voice,
      &ApplicationForm.Email,        &ApplicationForm.YearsBbsing, &ApplicationForm.ComputerType,
      &ApplicationForm.ModemSpeed,   &ApplicationForm.Sysop,      &ApplicationForm.BoardName,
      &ApplicationForm.BoardAff,     &ApplicationForm.BoardPhone, &ApplicationForm.Board1,
      &ApplicationForm.Number1,      &ApplicationForm.Board2,     &ApplicationForm.Number2};
  for (int i = 0; i < LabelledRowCount; ++i) {
    EXPECT_EQ(FormRows[i].Answer, answers[i]) << i;
    // Rows 11 to 13, the board's name, affiliation and phone, are the only ones limited to sysops.
    EXPECT_EQ(FormRows[i].Group, (i >= 11 && i <= 13) ? GroupSysopsOnly : GroupAll) << i;
    // Row 3, the age, takes digits and row 10, the sysop question, takes Y or N.
    const Text* set = i == 3 ? &DigitSet : i == 10 ? &YesNoSet : &PrintableSet;
    EXPECT_EQ(FormRows[i].AllowedSet, set) << i;
  }
}

// A field's cells must end by column 78 so that echoing never wraps.
TEST(FormDefinition, NoFieldReachesPastColumn78) {
  for (int i = 0; i < LabelledRowCount; ++i) {
    // X is the first cell, so the last is X + Capacity - 1; a field of 8 cells starting at 61 ends
    // at 68.
    EXPECT_LE(FormRows[i].X + FormRows[i].Capacity - 1, 78) << i;
    EXPECT_GE(FormRows[i].Y, 5) << i;
    EXPECT_LE(FormRows[i].Y, 13) << i;
  }
  // The reason row must end exactly at the limit, so changing its X or its capacity means changing
  // the other too.
  EXPECT_EQ(ReasonRow.X + ReasonRow.Capacity - 1, 78);
  EXPECT_EQ(ReasonRow.AllowedSet, &PrintableSet);
  EXPECT_EQ(FileNameRow.X + FileNameRow.Capacity - 1, 68);
  EXPECT_EQ(FileNameRow.Capacity, 8);
  EXPECT_EQ(FileNameRow.AllowedSet, &FileNameSet);
}

}  // namespace
