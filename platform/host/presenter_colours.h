// The PC's text colours as a terminal names them: the emulated DAC entry
// that a text colour shows, its SGR and OSC 4 index, its 24-bit value, its
// nearest of the 256 colours, and a six-bit DAC component as eight bits. Used by presenter_cells (the cells'
// colours) and presenter_palette (the colours it sets). Reads the emulated
// PC's attribute map and DAC.
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_COLOURS_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_COLOURS_H

#include <cstdint>

// PC colours are in CGA order (1 blue, 4 red), SGR and OSC 4 indices in
// ANSI order (1 red, 4 blue): bits 0 and 2 swap, both ways.
uint8_t AnsiIndex(uint8_t colour);
// The emulated DAC entry that a text colour shows.
uint8_t* TextColourRgb(uint8_t colour);
// That entry as 0xRRGGBB.
uint32_t TrueColourOf(uint8_t colour);
uint8_t EightBits(uint8_t sixBits);
// In 256 colours a text colour is its SGR index (ANSI order) while it
// shows its colour of settle, so that a screen ends in the terminal's own
// colours, and Colours256Base + the nearest of the fixed 256 colours (the
// cube and the grey ramp) while a fade has moved it.
const uint32_t Colours256Base = 0x100;
uint32_t Colour256Of(uint8_t colour, const uint8_t (*settled)[3]);

#endif
