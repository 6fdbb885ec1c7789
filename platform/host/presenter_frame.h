// The presenter's work apart from the stream: the shadow of what the
// terminal shows, the means chosen to make the palette visible, the colours
// learned from the terminal's replies, and the bytes that bring the terminal
// to the emulated machine's state. presenter.cpp carries these bytes through
// terminal.h; tests call them with facts of their own. Reads the emulated PC
// (platform/pc) and, at settle, loads the DAC entries of its text colours.
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_FRAME_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_FRAME_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/terminal.h"

// How the fades reach the terminal.
enum PresenterMeans {
  MeansUndecided,
  MeansTerminalPalette,  // the terminal answered OSC 4: its 16 colours follow the DAC
  MeansLinuxPalette,     // the Linux console: its own palette sequences
  MeansTrueColour,       // cells redrawn in 24-bit colour from the DAC
  MeansHeldBack,         // 16 fixed colours: a new screen appears when the fade-in ends
};

// Starts from nothing: forgets every shown cell, colour and reply. Returns
// the palette query to send (empty where none is worth asking).
std::string BeginPresenting(const TerminalFacts& facts);
bool RepliesAwaited();
void TakeTerminalReply(const uint8_t* bytes, size_t length);
PresenterMeans SettleMeans(const TerminalFacts& facts);

// The bytes of one frame: empty when nothing changed. 'resized' says the
// window changed size, so everything is drawn again.
std::string FrameBytes(const TerminalFacts& facts, bool resized);

// The last frame, then the terminal's palette back, attributes reset and
// the cursor shown at the emulated cursor's place. Empty once given.
std::string StopBytes(const TerminalFacts& facts, bool resized);

// Bytes went to the terminal past the presenter (the run-time error
// report): the stop leaves the cursor where they ended, below the report.
void YieldCursor();

// The palette, attributes and cursor back, for a crash-signal handler:
// prepared at settle, handed out without allocating; null before.
const char* EmergencyRestoreBytes(size_t* length);

#endif
