// The PC's text colours as a terminal names them. See presenter_colours.h.
#include "platform/host/presenter_colours.h"

#include "platform/pc/pc.h"

uint8_t AnsiIndex(uint8_t colour) {
  return static_cast<uint8_t>((colour & 0x0A) | ((colour & 1) << 2) | ((colour >> 2) & 1));
}

uint8_t* TextColourRgb(uint8_t colour) { return Pc.Dac[Pc.AttributeMap[colour]]; }

uint32_t TrueColourOf(uint8_t colour) {
  const uint8_t* rgb = TextColourRgb(colour);
  return (uint32_t(EightBits(rgb[0])) << 16) | (uint32_t(EightBits(rgb[1])) << 8) | EightBits(rgb[2]);
}

uint8_t EightBits(uint8_t sixBits) { return static_cast<uint8_t>((sixBits * 255 + 31) / 63); }
