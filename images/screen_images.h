// The three stored screens and their display. Each image is a header of
// three little-endian 16-bit words (Width, Height, Length) and then its
// Cells, character and attribute byte per cell. Calls the platform's
// screen-memory copy only.
#ifndef ZORVAPP_IMAGES_SCREEN_IMAGES_H
#define ZORVAPP_IMAGES_SCREEN_IMAGES_H

#include <stdint.h>

const uint16_t ScreenImageHeaderSize = 6;

extern const uint8_t FormImage[];
extern const uint8_t FileNameImage[];
extern const uint8_t LogoImage[];

// Puts the first 4000 bytes of Cells on the screen; nothing else changes.
void ShowScreenImage(const uint8_t* Cells);

#endif
