// Text: the program's string, at most 255 characters of one byte each in
// code page 437, with its length in front. Every answer, label and allowed
// set is one. Literals with bytes above 127 are written as "\x92" escapes.
// Calls nothing.
#ifndef ZORVAPP_CONSOLE_TEXT_H
#define ZORVAPP_CONSOLE_TEXT_H

#include <stdint.h>

const uint8_t TextCapacity = 255;

struct Text {
  uint8_t Length;
  uint8_t Chars[TextCapacity];
};

void TextClear(Text& text);
void TextAssign(Text& text, const char* literal);
void TextCopy(Text& to, const Text& from);
void TextAppendChar(Text& text, uint8_t code);
void TextAppendLiteral(Text& text, const char* literal);
bool TextContains(const Text& text, uint8_t code);
bool TextEquals(const Text& text, const char* literal);

// The upper-case form of a letter a-z; every other code, the code page 437
// letters such as "\x86" (å) included, stays as it is.
uint8_t UpperCase(uint8_t code);

#endif
