// The application text. See application_text.h.
#include "appfile/application_text.h"

#include "appfile/runtime_error.h"
#include "console/console.h"
#include "run/form_definition.h"

namespace {

// Where each check stands in a report: segment 0001 holds the text's checks;
// a labelled line or reason line adds its number to its base.
const CheckLocation HeaderTextChecked = 0x00010010;
const CheckLocation StampChecked = 0x00010020;
const CheckLocation HeaderEndChecked = 0x00010030;
const CheckLocation FirstRuleCharChecked = 0x00010040;
const CheckLocation FirstRuleEndChecked = 0x00010050;
const CheckLocation EmptyLineChecked = 0x00010060;
const CheckLocation HeadingChecked = 0x00010070;
const CheckLocation SecondRuleCharChecked = 0x00010080;
const CheckLocation SecondRuleEndChecked = 0x00010090;
// The number added is the row's index in FormRows from 0, counted over skipped rows too: a failure
// on the fourth row is reported as 0001:0103 whether or not an earlier row was left out.
const CheckLocation LabelledLineChecked = 0x00010100;
const CheckLocation ReasonLineChecked = 0x00010200;

void AppendDecimal(Text& text, uint16_t n) {
  // Five digits hold the largest uint16_t, 65535.
  char digits[5];
  uint8_t count = 0;
  // Digits come out lowest first and are then taken from the back: 305 is stored as 5, 0, 3 and
  // appended as "305". The test stands at the end so that 0 still gives one digit.
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) TextAppendChar(text, static_cast<uint8_t>(digits[--count]));
}

void AppendTwoDigits(Text& text, uint16_t n) {
  Text digits = TwoDigits(n);
  for (uint8_t i = 0; i < digits.Length; ++i) TextAppendChar(text, digits.Chars[i]);
}

// "YYYY-MM-DD at HH:MM]", the clock read once with the date first.
void BuildStamp(Text& stamp) {
  uint16_t year, month, day, hour, minute;
  ReadDate(&year, &month, &day);
  ReadTime(&hour, &minute);
  TextClear(stamp);
  AppendDecimal(stamp, year);
  TextAppendChar(stamp, '-');
  AppendTwoDigits(stamp, month);
  TextAppendChar(stamp, '-');
  AppendTwoDigits(stamp, day);
  TextAppendLiteral(stamp, " at ");
  AppendTwoDigits(stamp, hour);
  TextAppendChar(stamp, ':');
  AppendTwoDigits(stamp, minute);
  TextAppendChar(stamp, ']');
}

void WriteHeader(TextFile& file) {
  TextFileWriteLiteral(file, ApplicationHeader);
  CheckFileResult(HeaderTextChecked);
  Text stamp;
  BuildStamp(stamp);
  TextFileWriteText(file, stamp);
  CheckFileResult(StampChecked);
  TextFileWriteLineEnd(file);
  CheckFileResult(HeaderEndChecked);
}

// The two rules pass different locations, so a report tells which one failed; the 80 characters of
// one rule share a location.
void WriteRule(TextFile& file, CheckLocation charChecked, CheckLocation endChecked) {
  for (uint8_t i = 0; i < RuleLength; ++i) {
    TextFileWriteByte(file, RuleChar);
    CheckFileResult(charChecked);
  }
  TextFileWriteLineEnd(file);
  CheckFileResult(endChecked);
}

// The three board lines stand only when Sysop is exactly "Y"; each is tested
// by itself.
bool LineWritten(const FieldSpec& row) {
  return row.Group != GroupSysopsOnly || TextEquals(ApplicationForm.Sysop, "Y");
}

void WriteLabelledLines(TextFile& file) {
  for (uint8_t i = 0; i < LabelledRowCount; ++i) {
    const FieldSpec& row = FormRows[i];
    if (!LineWritten(row)) continue;
    TextFileWriteLiteral(file, row.OutputLabel);
    TextFileWriteText(file, *row.Answer);
    TextFileWriteLineEnd(file);
    // One check serves all three writes: after a failure the later ones do nothing, so the first
    // error code is still there.
    CheckFileResult(LabelledLineChecked + i);
  }
}

void WriteReasons(TextFile& file) {
  TextFileWriteLiteral(file, ReasonsHeading);
  TextFileWriteLineEnd(file);
  CheckFileResult(HeadingChecked);
  WriteRule(file, SecondRuleCharChecked, SecondRuleEndChecked);
  for (uint8_t i = 0; i < ReasonRowCount; ++i) {
    TextFileWriteText(file, ApplicationForm.Reasons[i]);
    TextFileWriteLineEnd(file);
    CheckFileResult(ReasonLineChecked + i);
  }
}

}  // namespace

// 7 gives "07", 0 gives "00" and 12 stays "12"; a larger number is not cut, so 123 would give
// three digits.
Text TwoDigits(uint16_t n) {
  Text text;
  TextClear(text);
  if (n < 10) TextAppendChar(text, '0');
  AppendDecimal(text, n);
  return text;
}

// On return the last bytes may still be in the file's buffer; they reach the disk when the caller
// reopens the file for reading, which closes it first.
void WriteApplicationText(TextFile& file) {
  WriteHeader(file);
  WriteRule(file, FirstRuleCharChecked, FirstRuleEndChecked);
  WriteLabelledLines(file);
  TextFileWriteLineEnd(file);
  CheckFileResult(EmptyLineChecked);
  WriteReasons(file);
}
