// Palette fades and cursor control, straight on the VGA registers through
// the platform's ports: the cursor-disable bit, the retrace bit and the DAC.
// Calls the console's Pause, the timer watch (the retrace wait's bound) and
// the platform's ports.
#ifndef ZORVAPP_CONSOLE_PALETTE_H
#define ZORVAPP_CONSOLE_PALETTE_H

#include <stdint.h>

struct PaletteEntry {
  uint8_t Red;
  uint8_t Green;
  uint8_t Blue;
};

extern PaletteEntry SavedPalette[256];

void HideCursor();
void ShowCursor();
void WaitVerticalRetrace();
void ReadPaletteEntry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue);
void WritePaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void SavePalette();
void FadeOut();
void FadeIn();
void RestorePalette();

#endif
