// The run sequence: start, form, file-name, file and notice phases, once
// each, then exit code 0. Walks the form definition's rows; calls the
// console, the field editor, the palette, the screen images, the
// application file, the upload notice and the platform's exit.
#include "run/run_sequence.h"

#include "appfile/application_file.h"
#include "console/console.h"
#include "console/field_editor.h"
#include "console/palette.h"
#include "images/screen_images.h"
#include "platform/platform.h"
#include "run/form_definition.h"
#include "run/upload_notice.h"

namespace {

const uint8_t ReasonHeadingRow = 16;

void StartPhase() {
  HideCursor();
  SavePalette();
  FadeOut();
  ClearScreen();
  BuildPrintableSet();
}

// Asked again until the answer is not empty.
void AskField(const FieldSpec& row) {
  do {
    MoveCursor(row.X, row.Y);
    EditField(row.Capacity, *row.AllowedSet);
    TextCopy(*row.Answer, EditBuffer);
  } while (row.Answer->Length == 0);
}

// Only a to z change, so "y" becomes "Y" and anything else stays as it is.
void UpperCaseFirst(Text& text) {
  if (text.Length > 0) text.Chars[0] = UpperCase(text.Chars[0]);
}

void AskLabelledRows() {
  bool sysop = false;
  for (uint8_t i = 0; i < LabelledRowCount; ++i) {
    const FieldSpec& row = FormRows[i];
    if (row.Group == GroupSysopsOnly && !sysop) continue;
    AskField(row);
    if (row.Answer == &ApplicationForm.Sysop) {
      UpperCaseFirst(ApplicationForm.Sysop);
      sysop = TextEquals(ApplicationForm.Sysop, "Y");
    }
  }
}

// Each reason row is one row below where the editor left the cursor; an
// empty row ends the list.
void AskReasons() {
  MoveCursor(1, ReasonHeadingRow);
  for (uint8_t i = 0; i < ReasonRowCount; ++i) {
    MoveCursor(ReasonRow.X, static_cast<uint8_t>(CursorRow() + 1));
    EditField(ReasonRow.Capacity, *ReasonRow.AllowedSet);
    TextCopy(ApplicationForm.Reasons[i], EditBuffer);
    if (EditBuffer.Length == 0) return;
  }
}

void FormPhase() {
  ShowScreenImage(FormImage + ScreenImageHeaderSize);
  SetForeground(AnswerColour);
  MoveCursor(FormRows[0].X, FormRows[0].Y);
  FadeIn();
  ShowCursor();
  AskLabelledRows();
  AskReasons();
}

// The stem stays in EditBuffer for the file phase. The cursor, hidden, is
// put at the field before the fade-in, as in the form: a break in the fade
// then writes its "^C" there, not over the art's corner.
void FileNamePhase() {
  HideCursor();
  FadeOut();
  ClearScreen();
  ShowScreenImage(FileNameImage + ScreenImageHeaderSize);
  SetForeground(AnswerColour);
  MoveCursor(FileNameRow.X, FileNameRow.Y);
  FadeIn();
  ShowCursor();
  do {
    MoveCursor(FileNameRow.X, FileNameRow.Y);
    EditField(FileNameRow.Capacity, *FileNameRow.AllowedSet);
  } while (EditBuffer.Length == 0);
  PlatformAnswersComplete();
  HideCursor();
  FadeOut();
}

[[noreturn]] void NoticePhase() {
  ClearScreen();
  ShowScreenImage(LogoImage + ScreenImageHeaderSize);
  WriteUploadNotice();
  FadeIn();
  RestorePalette();
  ShowCursor();
  PlatformHoldClosingScreen();
  PlatformExit(CompletedExitCode);
}

}  // namespace

void RunApplication() {
  StartConsole();
  StartPhase();
  FormPhase();
  FileNamePhase();
  MakeApplicationFile();
  NoticePhase();
}
