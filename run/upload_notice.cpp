// The upload notice over the logo: the application file's name on row 21,
// centred on the name, and the headquarters board's advert on row 22. Calls
// the console services; upper-cases ApplicationFileName in place.
#include "run/upload_notice.h"

#include <stdint.h>

#include "appfile/application_file.h"
#include "console/console.h"

// Sweden's telecom regulator keeps 070-174 06 05 to 070-174 06 99 for use in
// fiction, so an applicant who dials this reaches no one.
const char BoardNumber[] = "+46-70-1740623";

namespace {

struct AdvertPiece {
  uint8_t Colour;
  const char* Words;
};

// The colours climb from blue to white at the number and fall back in
// mirror order.
const AdvertPiece BoardAdvert[] = {
    {1, "T"},    {9, "AR"},       {3, " Vi"}, {11, "NDAL"}, {15, " "},
    {15, BoardNumber}, {11, " USR"}, {3, " V."}, {9, "34"},  {1, "!"},
};
const uint8_t AdvertPieceCount = sizeof(BoardAdvert) / sizeof(BoardAdvert[0]);

const uint8_t NoticeRow = 21;
const uint8_t AdvertRow = 22;
const uint8_t AdvertColumn = 23;

// Only a-z change: the Swedish letters and everything else stay as typed.
void UpperCaseFileName() {
  for (uint8_t i = 0; i < ApplicationFileName.Length; ++i) {
    ApplicationFileName.Chars[i] = UpperCase(ApplicationFileName.Chars[i]);
  }
}

void WriteFileLine() {
  MoveCursor(static_cast<uint8_t>(29 - ApplicationFileName.Length / 2), NoticeRow);
  SetForeground(15);
  WriteText("N");
  SetForeground(7);
  WriteText("OW UPLOAD THE FiLE ");
  UpperCaseFileName();
  SetForeground(15);
  WriteText(ApplicationFileName);
  SetForeground(7);
  WriteText(" TO");
  NewLine();
}

void WriteBoardAdvert() {
  MoveCursor(AdvertColumn, AdvertRow);
  for (uint8_t i = 0; i < AdvertPieceCount; ++i) {
    SetForeground(BoardAdvert[i].Colour);
    WriteText(BoardAdvert[i].Words);
  }
  NewLine();
}

}  // namespace

void WriteUploadNotice() {
  WriteFileLine();
  WriteBoardAdvert();
}
