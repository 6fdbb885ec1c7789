// Host file services. Placeholder until the file phase lands.
#include "platform/platform.h"

uint8_t PlatformCreateFile(const char*, uint16_t*) { return 5; }
uint8_t PlatformOpenFile(const char*, uint16_t*) { return 2; }
uint8_t PlatformReadFile(uint16_t, uint8_t*, uint16_t, uint16_t*) { return 6; }
uint8_t PlatformWriteFile(uint16_t, const uint8_t*, uint16_t, uint16_t*) { return 6; }
uint8_t PlatformCloseFile(uint16_t) { return 6; }
uint8_t PlatformDeleteFile(const char*) { return 2; }
