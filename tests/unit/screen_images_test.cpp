// The three stored screens as the program uses them: the stored format's
// header, the form's and the prompt's placeholders exactly where the form
// definition types each answer, and ShowScreenImage changing only the cells.
// Every other drawing rule is checked where the art is compiled
// (tools/compile-screen-image).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "images/screen_images.h"
#include "platform/pc/pc.h"
#include "run/form_definition.h"
#include "tests/support/scripted_platform.h"

namespace {

const uint8_t Placeholder = 0xF9;
const uint8_t DarkGrey = 8;

uint8_t CharAt(const uint8_t* image, int column, int row) {
  return image[ScreenImageHeaderSize + ((row - 1) * ScreenColumns + column - 1) * 2];
}
uint8_t AttributeAt(const uint8_t* image, int column, int row) {
  return image[ScreenImageHeaderSize + ((row - 1) * ScreenColumns + column - 1) * 2 + 1];
}

struct HeaderCase {
  const char* Name;
  const uint8_t* Image;
  int Height;
};
const HeaderCase Headers[] = {{"FormImage", FormImage, 50}, {"FileNameImage", FileNameImage, 25},
                              {"LogoImage", LogoImage, 25}};

TEST(ScreenImageHeaders, WidthHeightAndLengthLittleEndian) {
  for (const HeaderCase& h : Headers) {
    SCOPED_TRACE(h.Name);
    int length = ScreenColumns * h.Height * 2;
    const uint8_t expected[6] = {80, 0, static_cast<uint8_t>(h.Height), 0, static_cast<uint8_t>(length & 0xFF),
                                 static_cast<uint8_t>(length >> 8)};
    EXPECT_EQ(0, std::memcmp(h.Image, expected, 6));
  }
}

// As many dark grey placeholders as the field holds, from where the run
// types it, and none just before or after.
void ExpectPlaceholders(const uint8_t* image, const FieldSpec& field) {
  for (int column = field.X; column < field.X + field.Capacity; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    EXPECT_EQ(CharAt(image, column, field.Y), Placeholder);
    EXPECT_EQ(AttributeAt(image, column, field.Y), DarkGrey);
  }
  EXPECT_NE(CharAt(image, field.X - 1, field.Y), Placeholder);
  EXPECT_NE(CharAt(image, field.X + field.Capacity, field.Y), Placeholder);
}

TEST(FormFields, PlaceholdersWhereTheFormDefinitionTypes) {
  for (uint8_t i = 0; i < LabelledRowCount; ++i) {
    SCOPED_TRACE(FormRows[i].OutputLabel);
    ExpectPlaceholders(FormImage, FormRows[i]);
    EXPECT_EQ(CharAt(FormImage, FormRows[i].X + FormRows[i].Capacity, FormRows[i].Y), ']');
  }
  for (uint8_t i = 0; i < ReasonRowCount; ++i) {
    SCOPED_TRACE("reason row " + std::to_string(i + 1));
    FieldSpec row = ReasonRow;
    row.Y = static_cast<uint8_t>(ReasonRow.Y + i);
    ExpectPlaceholders(FormImage, row);
  }
  SCOPED_TRACE("file stem");
  ExpectPlaceholders(FileNameImage, FileNameRow);
  EXPECT_EQ(CharAt(FileNameImage, FileNameRow.X - 1, FileNameRow.Y), '[');
  EXPECT_EQ(CharAt(FileNameImage, FileNameRow.X + FileNameRow.Capacity, FileNameRow.Y), '.');
}

// ShowScreenImage in a colour and the monochrome mode: the screen becomes
// the image's first 25 rows; cursor, colour, palette and cursor shape stay.
TEST(ShowScreenImage, ReplacesTheCellsAndNothingElse) {
  for (uint8_t mode : {3, 7}) {
    for (const HeaderCase& h : Headers) {
      SCOPED_TRACE(std::string(h.Name) + " in mode " + std::to_string(mode));
      ResetMachine();
      Pc.VideoMode = mode;
      StartConsole();
      MoveCursor(7, 9);
      SetForeground(12);
      Pc.Dac[5][0] = 33;
      Pc.CrtcRegisters[PcCrtcCursorStart] |= PcCursorDisableBit;
      uint8_t dac[256][3];
      uint8_t crtc[sizeof Pc.CrtcRegisters];
      uint8_t map[16];
      std::memcpy(dac, Pc.Dac, sizeof dac);
      std::memcpy(crtc, Pc.CrtcRegisters, sizeof crtc);
      std::memcpy(map, Pc.AttributeMap, sizeof map);
      uint8_t attribute = CurrentAttribute();

      ShowScreenImage(h.Image + ScreenImageHeaderSize);

      EXPECT_EQ(0, std::memcmp(Pc.ScreenMemory, h.Image + ScreenImageHeaderSize, ScreenBytes));
      EXPECT_EQ(CursorColumn(), 7);
      EXPECT_EQ(CursorRow(), 9);
      EXPECT_EQ(Pc.CursorColumn, 6);
      EXPECT_EQ(Pc.CursorRow, 8);
      EXPECT_EQ(CurrentAttribute(), attribute);
      EXPECT_EQ(Pc.VideoMode, mode);
      EXPECT_EQ(0, std::memcmp(dac, Pc.Dac, sizeof dac));
      EXPECT_EQ(0, std::memcmp(crtc, Pc.CrtcRegisters, sizeof crtc));
      EXPECT_EQ(0, std::memcmp(map, Pc.AttributeMap, sizeof map));
    }
  }
}

}  // namespace
