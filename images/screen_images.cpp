// Shows a stored screen. The images themselves are generated at build time
// from images/art/ (tools/compile-screen-image). Calls the platform's
// screen-memory copy only.
#include "images/screen_images.h"

#include "platform/platform.h"

void ShowScreenImage(const uint8_t* Cells) { PlatformCopyToScreen(Cells); }
