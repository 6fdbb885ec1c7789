// Text operations. See text.h.
#include "console/text.h"

// Texts are edited and compared through Length alone: clearing leaves the old bytes in Chars, no
// terminator is stored, and every append goes through TextAppendChar, which drops what exceeds 255
// characters.
void TextClear(Text& text) { text.Length = 0; }

void TextAssign(Text& text, const char* literal) {
  TextClear(text);
  TextAppendLiteral(text, literal);
}

void TextCopy(Text& to, const Text& from) {
  to.Length = from.Length;
  // Length is at most 255, so the 8-bit index reaches it and stops before it could wrap.
  for (uint8_t i = 0; i < from.Length; ++i) to.Chars[i] = from.Chars[i];
}

// A full text takes nothing more, as a Pascal string would.
void TextAppendChar(Text& text, uint8_t code) {
  if (text.Length < TextCapacity) text.Chars[text.Length++] = code;
}

void TextAppendLiteral(Text& text, const char* literal) {
  for (; *literal != 0; ++literal) TextAppendChar(text, static_cast<uint8_t>(*literal));
}

bool TextContains(const Text& text, uint8_t code) {
  for (uint8_t i = 0; i < text.Length; ++i) {
    if (text.Chars[i] == code) return true;
  }
  return false;
}

bool TextEquals(const Text& text, const char* literal) {
  uint8_t i = 0;
  for (; literal[i] != 0; ++i) {
    // The length test comes first, so stale bytes past Length are never compared.
    if (i >= text.Length || text.Chars[i] != static_cast<uint8_t>(literal[i])) return false;
  }
  // Rejects a longer text: "ABC" against "AB" leaves i at 2, not 3.
  return i == text.Length;
}

uint8_t UpperCase(uint8_t code) {
  return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 'a' + 'A') : code;
}
