// Text basics that every room relies on.
#include <gtest/gtest.h>

#include "console/text.h"

// 300 is past what one byte can count: a length that wrapped would end at 44.
TEST(Text, AppendStopsAtCapacity) {
  Text text;
  TextClear(text);
  for (int i = 0; i < 300; ++i) TextAppendChar(text, 'x');
  EXPECT_EQ(text.Length, 255);
}

TEST(Text, EqualsComparesWholeText) {
  Text text;
  TextAssign(text, "Y");
  EXPECT_TRUE(TextEquals(text, "Y"));
  // A longer text with the same start must not match.
  TextAssign(text, "YY");
  EXPECT_FALSE(TextEquals(text, "Y"));
  TextClear(text);
  EXPECT_FALSE(TextEquals(text, "Y"));
}
