// Code page 437 and Unicode: the glyph of every code as a terminal shows it,
// and the code of a typed character. A room of its own beside the core, for
// the host (presenter, keyboard decoder, file names) and the staff's reader;
// calls only the C++ library.
#ifndef ZORVAPP_CP437_CP437_H
#define ZORVAPP_CP437_CP437_H

#include <cstdint>
#include <string>

// The Unicode code point of the glyph that a PC shows for a code.
uint32_t Cp437ToUnicode(uint8_t code);

// The glyph of a code in UTF-8.
std::string Cp437ToUtf8(uint8_t code);

// The code 32..255 whose glyph is the code point, or -1 when there is none.
// Codes below 32 are never given: their glyphs would type control codes.
int UnicodeToCp437(uint32_t codePoint);

#endif
