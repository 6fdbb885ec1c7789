// The upload notice over the logo for stems of one to eight characters:
// where both lines stand, their colours, the name upper-cased in place, what
// stays untouched, and where the cursor and colour are left.
#include <gtest/gtest.h>

#include <string>

#include "appfile/application_file.h"
#include "console/console.h"
#include "images/screen_images.h"
#include "platform/pc/pc.h"
#include "run/upload_notice.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/test_helpers.h"

namespace {

struct NoticeCase {
  const char* Stem;       // as typed, code page 437
  const char* Shown;      // the whole name as the notice shows it
  int FirstColumn;
};

// Columns: 29 - (n div 2) for the name's length n, stem plus ".app".
const NoticeCase NoticeCases[] = {
    {"x", "X.APP", 27},
    {"Q7", "Q7.APP", 26},
    {"\x86sa", "\x86SA.APP", 26},              // å stays small
    {"MiXd", "MIXD.APP", 25},
    {"a_b-c", "A_B-C.APP", 25},
    {"\x84\x94z\x8E\x99" "9", "\x84\x94Z\x8E\x99" "9.APP", 24},  // ä ö kept, Ä Ö as typed
    {"ZORVIK1", "ZORVIK1.APP", 24},
    {"applicnt", "APPLICNT.APP", 23},
};

const char FirstLineStart[] = "NOW UPLOAD THE FiLE ";
const char FirstLineEnd[] = " TO";

// The advert at columns 23-57 of row 22, and each cell's colour in hex.
const char AdvertText[] = "TAR ViNDAL +46-70-1740623 USR V.34!";
const char AdvertColours[] = "199333BBBB" "FFFFFFFFFFFFFFF" "BBBB33399" "1";

const int NoticeRow = 21;
const int AdvertRow = 22;
const uint8_t LogoBlankAttribute = 0x08;

int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }


// The notice phase's screen: the logo, cursor at the top left, palette black.
void ShowLogoWithName(const char* stem) {
  ResetMachine();
  StartConsole();
  ClearScreen();
  ShowScreenImage(LogoImage + ScreenImageHeaderSize);
  TextAssign(ApplicationFileName, stem);
  TextAppendLiteral(ApplicationFileName, ".app");
}

class UploadNotice : public testing::TestWithParam<NoticeCase> {};

TEST_P(UploadNotice, FirstLineCentredOnTheCapitalisedName) {
  const NoticeCase& c = GetParam();
  ShowLogoWithName(c.Stem);
  WriteUploadNotice();

  std::string line = std::string(FirstLineStart) + c.Shown + FirstLineEnd;
  int lastColumn = c.FirstColumn + static_cast<int>(line.size()) - 1;
  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    if (column < c.FirstColumn || column > lastColumn) {
      EXPECT_EQ(ScreenChar(column, NoticeRow), ' ');
      EXPECT_EQ(ScreenAttribute(column, NoticeRow), LogoBlankAttribute);
      continue;
    }
    int at = column - c.FirstColumn;
    int nameStart = static_cast<int>(sizeof(FirstLineStart) - 1);
    int nameEnd = nameStart + static_cast<int>(std::string(c.Shown).size());
    bool white = at == 0 || (at >= nameStart && at < nameEnd);
    EXPECT_EQ(ScreenChar(column, NoticeRow), static_cast<uint8_t>(line[at]));
    EXPECT_EQ(ScreenAttribute(column, NoticeRow), white ? 15 : 7);
  }
  EXPECT_EQ(TextString(ApplicationFileName), c.Shown);
}

TEST_P(UploadNotice, AdvertOnRowTwentyTwoAndCursorBelowInBlue) {
  ShowLogoWithName(GetParam().Stem);
  WriteUploadNotice();

  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    int at = column - 23;
    if (at < 0 || at >= static_cast<int>(sizeof(AdvertText) - 1)) {
      EXPECT_EQ(ScreenChar(column, AdvertRow), ' ');
      EXPECT_EQ(ScreenAttribute(column, AdvertRow), LogoBlankAttribute);
      continue;
    }
    EXPECT_EQ(ScreenChar(column, AdvertRow), static_cast<uint8_t>(AdvertText[at]));
    EXPECT_EQ(ScreenAttribute(column, AdvertRow), HexDigit(AdvertColours[at]));
  }
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 23);
  EXPECT_EQ(Pc.CursorColumn, 0);
  EXPECT_EQ(Pc.CursorRow, 22);
  EXPECT_EQ(CurrentAttribute(), 0x01);
}

TEST_P(UploadNotice, TouchesNothingOutsideItsTwoRows) {
  ShowLogoWithName(GetParam().Stem);
  const uint8_t* logo = LogoImage + ScreenImageHeaderSize;
  WriteUploadNotice();
  for (int offset = 0; offset < ScreenBytes; ++offset) {
    int row = offset / 160 + 1;
    if (row == NoticeRow || row == AdvertRow) continue;
    ASSERT_EQ(Pc.ScreenMemory[offset], logo[offset]) << "row " << row << ", column " << offset % 160 / 2 + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(StemsOfOneToEight, UploadNotice, testing::ValuesIn(NoticeCases),
                         [](const testing::TestParamInfo<NoticeCase>& info) {
                           return "StemOf" + std::to_string(std::string(info.param.Stem).size());
                         });

// A plus sign, then the country code, the area code and the subscriber's
// number, each all digits, with a hyphen between them.
TEST(BoardNumber, FourteenCharactersInInternationalForm) {
  std::string number = BoardNumber;
  ASSERT_EQ(number.size(), 14u);
  EXPECT_EQ(number[0], '+');
  int hyphens = 0;
  for (size_t i = 1; i < number.size(); ++i) {
    if (number[i] == '-') {
      ++hyphens;
      EXPECT_NE(number[i - 1], '-');
    } else {
      EXPECT_TRUE(number[i] >= '0' && number[i] <= '9') << "character " << i;
    }
  }
  EXPECT_EQ(hyphens, 2);
  EXPECT_NE(number.back(), '-');
  EXPECT_EQ(number.substr(0, 4), "+46-");
}

}  // namespace
