// Screen images. Placeholder blank screens until the artwork lands.
#include "images/screen_images.h"

#include "platform/platform.h"


const uint8_t FormImage[ScreenImageHeaderSize + 4000] = {80, 0, 25, 0, 0xA0, 0x0F};
const uint8_t FileNameImage[ScreenImageHeaderSize + 4000] = {80, 0, 25, 0, 0xA0, 0x0F};
const uint8_t LogoImage[ScreenImageHeaderSize + 4000] = {80, 0, 25, 0, 0xA0, 0x0F};

void ShowScreenImage(const uint8_t* Cells) { PlatformCopyToScreen(Cells); }
