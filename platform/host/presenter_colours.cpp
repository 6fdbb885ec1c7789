// The PC's text colours as a terminal names them. See presenter_colours.h.
#include "platform/host/presenter_colours.h"

#include <cstring>

#include "platform/pc/pc.h"

// Maps a PC text colour to a terminal's index, DAC entry or 24-bit value; swapping bits 0 and 2
// turns 3 into 6.
uint8_t AnsiIndex(uint8_t colour) {
  return static_cast<uint8_t>((colour & 0x0A) | ((colour & 1) << 2) | ((colour >> 2) & 1));
}

uint8_t* TextColourRgb(uint8_t colour) { return PcTextColourRgb(colour); }

uint32_t TrueColourOf(uint8_t colour) {
  const uint8_t* rgb = TextColourRgb(colour);
  return (uint32_t(EightBits(rgb[0])) << 16) | (uint32_t(EightBits(rgb[1])) << 8) | EightBits(rgb[2]);
}

// Adding 31 rounds to nearest: 32 gives 8191 / 63 = 130.
uint8_t EightBits(uint8_t sixBits) { return static_cast<uint8_t>((sixBits * 255 + 31) / 63); }

namespace {

const int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Square(int value) { return value * value; }

int NearestCubeStep(int value) {
  int best = 0;
  for (int step = 1; step < 6; ++step) {
    if (Square(CubeLevels[step] - value) < Square(CubeLevels[best] - value)) best = step;
  }
  return best;
}

// The nearest to a DAC entry of the xterm 256-colour indices whose colour
// is fixed: the 6x6x6 cube (16-231) and the grey ramp (232-255); 0-15 are
// the terminal's own and could be anything.
uint8_t Nearest256(const uint8_t* rgb) {
  int wanted[3] = {EightBits(rgb[0]), EightBits(rgb[1]), EightBits(rgb[2])};
  int cube = 0;
  int cubeDistance = 0;
  for (int c = 0; c < 3; ++c) {
    int step = NearestCubeStep(wanted[c]);
    cube = cube * 6 + step;
    cubeDistance += Square(CubeLevels[step] - wanted[c]);
  }
  // Grey k (0-23) is 8 + 10k in every component.
  int best = 16 + cube;
  int bestDistance = cubeDistance;
  for (int k = 0; k < 24; ++k) {
    int level = 8 + 10 * k;
    int distance = Square(level - wanted[0]) + Square(level - wanted[1]) + Square(level - wanted[2]);
    if (distance < bestDistance) {
      best = 232 + k;
      bestDistance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

uint32_t Colour256Of(uint8_t colour, const uint8_t (*settled)[3]) {
  const uint8_t* rgb = TextColourRgb(colour);
  if (std::memcmp(rgb, settled[colour], 3) == 0) return AnsiIndex(colour);
  return Colours256Base + Nearest256(rgb);
}
