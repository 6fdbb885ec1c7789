// The application file: the scramble, the file phase against the golden
// texts, what a complete phase leaves on disk, the buffered text files, and
// the run-time error stop's report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "appfile/application_file.h"
#include "appfile/runtime_error.h"
#include "appfile/scramble.h"
#include "appfile/text_file.h"
#include "console/field_editor.h"
#include "console/palette.h"
#include "platform/pc/pc.h"
#include "tests/support/applicants.h"
#include "tests/unit/appfile_test_support.h"

namespace {

// The scramble written out from its rule: 0xA7 minus the byte, modulo 256.
std::string Scrambled(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += static_cast<char>((0xA7 - c) & 0xFF);
  return out;
}

int RunFilePhase(const std::string& stem) {
  SetAnswer(EditBuffer, stem);
  return RunUntilExit(MakeApplicationFile);
}

TEST(ScrambleByte, IsTheConstantMinusTheByteAndItsOwnInverse) {
  EXPECT_EQ(ScrambleConstant, 0xA7);
  struct Case {
    uint8_t In, Out;
  } cases[] = {{0x00, 0xA7}, {0xA7, 0x00}, {0xFF, 0xA8}, {0x0D, 0x9A}, {0x0A, 0x9D}, {0xC4, 0xE3}, {0x1A, 0x8D}};
  for (const Case& c : cases) EXPECT_EQ(ScrambleByte(c.In), c.Out) << int(c.In);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(ScrambleByte(ScrambleByte(static_cast<uint8_t>(b))), b);
}

class FilePhase : public InTemporaryDirectory {};

TEST_F(FilePhase, LeavesOnlyTheScrambledGoldenText) {
  for (const char* applicant : {"applicant_not_sysop", "applicant_sysop"}) {
    std::string stem = FillGoldenApplicant(applicant);
    EXPECT_EQ(RunFilePhase(stem), -1) << Machine.StandardOutput;
    std::string name = stem + ".app";
    EXPECT_EQ(ReadBytes(name), Scrambled(Golden(std::string(applicant) + ".txt"))) << name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ApplicationFileName.Chars), ApplicationFileName.Length), name);
    EXPECT_EQ(DirectoryNames(), std::set<std::string>{name});
    EXPECT_EQ(Machine.StandardOutput, "");
    std::filesystem::remove(name);
  }
}

TEST_F(FilePhase, ReplacesAnExistingWorkFileAndApplicationFile) {
  FillApplicantNotSysop();
  WriteBytes("TEMP.$$$", std::string(5000, 'w'));
  WriteBytes("Zorro.app", std::string(5000, 'a'));
  EXPECT_EQ(RunFilePhase("Zorro"), -1) << Machine.StandardOutput;
  EXPECT_EQ(ReadBytes("Zorro.app"), Scrambled(Golden("applicant_not_sysop.txt")));
  EXPECT_EQ(DirectoryNames(), std::set<std::string>{"Zorro.app"});
}

// The file system sees the stem's code page 437 letters in UTF-8; the name
// shown on screen keeps the typed bytes.
TEST_F(FilePhase, StemLettersReachTheFileSystemInUtf8) {
  FillApplicantNotSysop();
  EXPECT_EQ(RunFilePhase("\x86\x84\x94\x8F\x8E\x99" "_-"), -1) << Machine.StandardOutput;
  EXPECT_EQ(DirectoryNames(), std::set<std::string>{"\xC3\xA5\xC3\xA4\xC3\xB6\xC3\x85\xC3\x84\xC3\x96_-.app"});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ApplicationFileName.Chars), ApplicationFileName.Length),
            "\x86\x84\x94\x8F\x8E\x99" "_-.app");
}

TEST_F(FilePhase, CreatedFileIsReadableByAll) {
  FillApplicantNotSysop();
  mode_t previous = ::umask(0);
  int code = RunFilePhase("Zorro");
  ::umask(previous);
  EXPECT_EQ(code, -1);
  struct stat facts;
  ASSERT_EQ(stat("Zorro.app", &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0644u);
}

// A directory standing under the application file's name refuses the create
// of step 5: the stop names that check, and the work file stays complete.
TEST_F(FilePhase, RefusedCreateStopsWithReportAndKeepsWorkFile) {
  FillApplicantNotSysop();
  std::filesystem::create_directory("Zorro.app");
  EXPECT_EQ(RunFilePhase("Zorro"), 21);
  EXPECT_EQ(Machine.StandardOutput, "Runtime error 021 at 0002:0030.\r\n");
  EXPECT_EQ(ReadBytes("TEMP.$$$"), Golden("applicant_not_sysop.txt"));
  EXPECT_TRUE(std::filesystem::is_directory("Zorro.app"));
}

class BufferedTextFile : public InTemporaryDirectory {};

TextFile FileUnderTest;
int BytesToWrite;

void WriteSomeBytes() {
  TextFileAssign(FileUnderTest, "OUT.TXT");
  TextFileCreate(FileUnderTest);
  CheckFileResult(0);
  for (int i = 0; i < BytesToWrite; ++i) {
    TextFileWriteByte(FileUnderTest, static_cast<uint8_t>(i));
    CheckFileResult(0);
  }
}

void CloseFileUnderTest() {
  TextFileClose(FileUnderTest);
  CheckFileResult(0);
}

// Written bytes reach the disk a full buffer of 128 at a time, and the rest
// when the file is closed, with nothing added.
TEST_F(BufferedTextFile, BytesReachDiskPerFullBufferAndAtClose) {
  struct Case {
    int Written;
    size_t OnDiskBeforeClose;
  } cases[] = {{0, 0}, {1, 0}, {127, 0}, {128, 128}, {129, 128}, {300, 256}};
  for (const Case& c : cases) {
    BytesToWrite = c.Written;
    ASSERT_EQ(RunUntilExit(WriteSomeBytes), -1) << Machine.StandardOutput;
    EXPECT_EQ(ReadBytes("OUT.TXT").size(), c.OnDiskBeforeClose) << c.Written;
    ASSERT_EQ(RunUntilExit(CloseFileUnderTest), -1);
    std::string all = ReadBytes("OUT.TXT");
    ASSERT_EQ(all.size(), static_cast<size_t>(c.Written));
    for (int i = 0; i < c.Written; ++i) ASSERT_EQ(static_cast<uint8_t>(all[i]), i % 256);
  }
}

std::string BytesRead;

void ReadToEndTest() {
  TextFileAssign(FileUnderTest, "IN.TXT");
  TextFileOpenForReading(FileUnderTest);
  CheckFileResult(0);
  BytesRead.clear();
  while (!TextFileAtEnd(FileUnderTest)) {
    CheckFileResult(0);
    BytesRead += static_cast<char>(TextFileReadByte(FileUnderTest));
    CheckFileResult(0);
  }
}

// The end test stops before a 26 and leaves it unread; reading goes on
// across the 128-byte refills.
TEST_F(BufferedTextFile, EndTestStopsAtNoByteOrAt26) {
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += static_cast<char>(i % 26 == 25 ? 'z' : 27 + i % 200);
  struct Case {
    std::string Content;
    std::string Read;
  } cases[] = {{"", ""},
               {"AB\r\nC", "AB\r\nC"},
               {"AB\x1A" "CD", "AB"},
               {"\x1A", ""},
               {long_text, long_text},
               {std::string(128, 'q') + "\x1A" "x", std::string(128, 'q')}};
  for (const Case& c : cases) {
    WriteBytes("IN.TXT", c.Content);
    ASSERT_EQ(RunUntilExit(ReadToEndTest), -1) << Machine.StandardOutput;
    EXPECT_EQ(BytesRead, c.Read);
    if (c.Read.size() < c.Content.size()) {
      EXPECT_TRUE(TextFileAtEnd(FileUnderTest)) << "the 26 stays unread";
      EXPECT_EQ(TextFileReadByte(FileUnderTest), 26);
    }
    ASSERT_EQ(RunUntilExit(CloseFileUnderTest), -1);
  }
}

uint8_t StopCode;
CheckLocation StopLocation;

void StopNow() { RuntimeErrorStop(StopCode, StopLocation); }

TEST(RuntimeErrorStop, ReportsCodeInThreeDigitsAndLocationInHex) {
  struct Case {
    uint8_t Code;
    CheckLocation Location;
    const char* Report;
  } cases[] = {{5, 0x00020030, "Runtime error 005 at 0002:0030.\r\n"},
               {101, 0x00010040, "Runtime error 101 at 0001:0040.\r\n"},
               {28, 0x0001010A, "Runtime error 028 at 0001:010A.\r\n"},
               {255, 0xABCDEF01, "Runtime error 255 at ABCD:EF01.\r\n"}};
  for (const Case& c : cases) {
    ResetMachine();
    StopCode = c.Code;
    StopLocation = c.Location;
    EXPECT_EQ(RunUntilExit(StopNow), c.Code);
    EXPECT_EQ(Machine.StandardOutput, c.Report);
  }
}

// The stop comes with the display faded to black and the cursor hidden; the
// applicant must see the report and get a usable screen back.
TEST(RuntimeErrorStop, PutsSavedPaletteAndCursorBack) {
  ResetMachine();
  SavePalette();
  HideCursor();
  for (int i = 0; i < 256; ++i) WritePaletteEntry(static_cast<uint8_t>(i), 0, 0, 0);
  StopCode = 101;
  StopLocation = 0x00020060;
  EXPECT_EQ(RunUntilExit(StopNow), 101);
  EXPECT_FALSE(PcCursorHidden());
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    PcStandardPaletteEntry(static_cast<uint8_t>(i), rgb);
    ASSERT_EQ(Pc.Dac[i][0], rgb[0]) << i;
    ASSERT_EQ(Pc.Dac[i][1], rgb[1]) << i;
    ASSERT_EQ(Pc.Dac[i][2], rgb[2]) << i;
  }
}

}  // namespace
