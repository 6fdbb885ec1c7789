// Palette fades and cursor control. Placeholder bodies until the fades land.
#include "console/palette.h"

PaletteEntry SavedPalette[256];

void HideCursor() {}
void ShowCursor() {}
void WaitVerticalRetrace() {}
void ReadPaletteEntry(uint8_t, uint8_t*, uint8_t*, uint8_t*) {}
void WritePaletteEntry(uint8_t, uint8_t, uint8_t, uint8_t) {}
void SavePalette() {}
void FadeOut() {}
void FadeIn() {}
void RestorePalette() {}
