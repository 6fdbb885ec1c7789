// The application file. See application_file.h.
#include "appfile/application_file.h"

#include "appfile/application_text.h"
#include "appfile/runtime_error.h"
#include "appfile/scramble.h"
#include "appfile/text_file.h"
#include "console/field_editor.h"
#include "platform/platform.h"

Text ApplicationFileName;
TextFile WorkFile;
TextFile ApplicationFile;

namespace {

// The name as the platform takes it, zero-terminated. A stem holds at most
// 8 characters, so the application file's name at most 12.
char ApplicationFileNameZ[TextCapacity + 1];

// Where each check stands in a report: segment 0002 holds the file phase's.
const CheckLocation WorkFileCreated = 0x00020010;
const CheckLocation WorkFileReopened = 0x00020020;
const CheckLocation ApplicationFileCreated = 0x00020030;
const CheckLocation WorkFileEndTested = 0x00020040;
const CheckLocation WorkFileByteRead = 0x00020050;
const CheckLocation ApplicationFileByteWritten = 0x00020060;
const CheckLocation WorkFileClosed = 0x00020070;
const CheckLocation ApplicationFileClosed = 0x00020080;
const CheckLocation WorkFileDeleted = 0x00020090;
const CheckLocation ApplicationFileMeasured = 0x000200A0;

void SetApplicationFileName() {
  TextCopy(ApplicationFileName, EditBuffer);
  TextAppendLiteral(ApplicationFileName, ".app");
  for (uint8_t i = 0; i < ApplicationFileName.Length; ++i) {
    ApplicationFileNameZ[i] = static_cast<char>(ApplicationFileName.Chars[i]);
  }
  ApplicationFileNameZ[ApplicationFileName.Length] = 0;
}

void CopyScrambled() {
  for (;;) {
    bool atEnd = TextFileAtEnd(WorkFile);
    CheckFileResult(WorkFileEndTested);
    if (atEnd) return;
    uint8_t byte = TextFileReadByte(WorkFile);
    CheckFileResult(WorkFileByteRead);
    TextFileWriteByte(ApplicationFile, ScrambleByte(byte));
    CheckFileResult(ApplicationFileByteWritten);
  }
}

// A disk may report every write as done and keep nothing (a full disk
// image in an emulator does): the application file, read back, has to
// hold as many bytes as the text had.
void CheckStoredLength() {
  const uint16_t stored = TextFileStoredLength(ApplicationFile);
  if (FileErrorCode == 0 && stored != WorkFile.Written) FileErrorCode = ShortWriteCode;
  CheckFileResult(ApplicationFileMeasured);
}

}  // namespace

void MakeApplicationFile() {
  SetApplicationFileName();
  TextFileAssign(WorkFile, WorkFileName);
  TextFileAssign(ApplicationFile, ApplicationFileNameZ);
  TextFileCreate(WorkFile);
  CheckFileResult(WorkFileCreated);
  WriteApplicationText(WorkFile);
  TextFileOpenForReading(WorkFile);
  CheckFileResult(WorkFileReopened);
  TextFileCreate(ApplicationFile);
  CheckFileResult(ApplicationFileCreated);
  CopyScrambled();
  TextFileClose(WorkFile);
  CheckFileResult(WorkFileClosed);
  TextFileClose(ApplicationFile);
  CheckFileResult(ApplicationFileClosed);
  CheckStoredLength();
  TextFileDelete(WorkFile);
  CheckFileResult(WorkFileDeleted);
}
