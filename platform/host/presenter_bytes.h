// The presenter's one append buffer: a frame (or the stop) is built in
// place and handed to the stream whole, with room kept in front for the
// synchronized-update opener so that adding it copies nothing. Sized for
// the largest frame there is: every cell of 80x25 redrawn in 24-bit colour.
// Pure; used by the presenter's pieces.
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_BYTES_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_BYTES_H

#include <cstddef>
#include <cstdint>

// The introducers and the sequences that more than one piece sends, named
// once; each piece names the rest it sends at its top.
const char Csi[] = "\x1b[";                  // ESC [
const char StringTerminator[] = "\x1b\\";    // ST, ESC backslash
const char OscColour[] = "\x1b]4;";          // OSC 4 ;
const char OscForeground[] = "\x1b]10;";     // OSC 10 ; the default foreground
const char OscBackground[] = "\x1b]11;";     // OSC 11 ; the default background
const char SgrReset[] = "\x1b[0m";           // CSI 0 m
const char EraseScreen[] = "\x1b[2J";        // CSI 2 J
const char CursorShown[] = "\x1b[?25h";      // CSI ? 25 h
const char CursorHidden[] = "\x1b[?25l";     // CSI ? 25 l
const char AutoWrapOn[] = "\x1b[?7h";        // CSI ? 7 h
const char AutoWrapOff[] = "\x1b[?7l";       // CSI ? 7 l
const char SynchronizedUpdateOn[] = "\x1b[?2026h";   // CSI ? 2026 h
const char SynchronizedUpdateOff[] = "\x1b[?2026l";  // CSI ? 2026 l

const size_t PresenterFrameCapacity = 160 * 1024;
// Room kept in front of a frame: "ESC [ ? 2026 h".
const size_t PresenterBytesFront = 8;

// Bytes appended into storage of the owner's: the frame's own, or the
// small store of the crash-restore bytes.
struct PresenterBytes {
  char* Data;
  size_t Capacity;
  size_t Start;   // where the bytes to send begin
  size_t End;    // where they end, from Data
};

// Empties the buffer, keeping the front room.
void PresenterBytesClear(PresenterBytes& out);
// True when nothing was appended since the clear.
bool PresenterBytesEmpty(const PresenterBytes& out);
void PresenterAppend(PresenterBytes& out, const char* text);
void PresenterAppendChar(PresenterBytes& out, char c);
void PresenterAppendNumber(PresenterBytes& out, unsigned number);
void PresenterAppendHexByte(PresenterBytes& out, uint8_t value);
void PresenterAppendUtf8(PresenterBytes& out, uint32_t codePoint);
// Puts the bytes between the synchronized-update brackets: the opener goes
// into the front room, the closer at the end.
void PresenterBracket(PresenterBytes& out);

#endif
