// The application text: the dated header, the rules, one labelled line per
// answer of ApplicationForm, the heading and the six reason lines, each
// ending in CR LF, written in one pass into a text file with a check after
// each write. Calls the console's clock, the form definition, the buffered
// text files and the run-time error stop.
#ifndef ZORVAPP_APPFILE_APPLICATION_TEXT_H
#define ZORVAPP_APPFILE_APPLICATION_TEXT_H

#include <stdint.h>

#include "appfile/text_file.h"
#include "console/text.h"

// The text's fixed lines, as the staff's reader also checks them: the
// header before its stamp, the heading of the reasons, and the rule of
// RuleLength RuleChars under the header and under the heading.
const char ApplicationHeader[] = " \x92" "QVZ\x92" " ZORViK APPLiCATiON FORM [";
const char ReasonsHeading[] = " REASONS TO ACCEPT ME..";
const uint8_t RuleLength = 80;
const uint8_t RuleChar = 0xC4;

// n in decimal, with a "0" in front of a single digit.
Text TwoDigits(uint16_t n);

// Writes the whole text into file, just created for writing. The clock is
// read once, the date before the time.
void WriteApplicationText(TextFile& file);

#endif
