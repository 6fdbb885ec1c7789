// The presenter's palette: the means by which the fades reach the terminal,
// chosen from its replies and facts, the colours sent to it, the check that
// a change took, and the bytes that put its colours back (at the stop, and
// prepared for a crash-signal handler). Reads and, at settle, loads the
// emulated DAC entries of the 16 text colours (platform/pc).
//
// The colours in force: presenter_colours.h.
//
// Sequences sent from here, and why:
//   OSC 4 ; i ; rgb:rr/gg/bb ST   a terminal colour follows the DAC (a fade step)
//   OSC 4 ; i ; ? ST              after the first change: did it take?
//                                 (answered for at most a second)
//   OSC 4 ; i ; <as read> ST      the end: a colour back exactly as read
//   OSC 10 / 11 ; rgb:rr/gg/bb ST  the first fade-out: the default colours
//   OSC 10 / 11 ; <as read> ST     the end: the default colours back
//   OSC 104 ; i ST                the end: a colour set but never read, reset
//   OSC 104 ST                    the end on CTerm: its whole palette reset
//   ESC ] P i rrggbb              the Linux console's colour set
//   ESC ] R                       the end on the Linux console: its reset
//   CSI ? 2026 l, CSI 0 m,        the crash restore, before the colours'
//   CSI ? 25 h, CSI ? 7 h         and after: a frame cut short ended, then
//                                 attributes, cursor and auto-wrap back
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_PALETTE_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_PALETTE_H

#include <cstddef>
#include <cstdint>

#include "platform/host/presenter_bytes.h"
#include "platform/host/presenter_replies.h"
#include "platform/host/terminal.h"

// How the fades reach the terminal.
enum PresenterMeans {
  MeansUndecided,
  MeansTerminalPalette,  // the terminal reported its colours: they follow the DAC
  MeansCtermPalette,     // CTerm: its colours follow the DAC from the PC palette
  MeansLinuxPalette,     // the Linux console: its own palette sequences
  MeansTrueColour,       // cells redrawn in 24-bit colour from the DAC
  MeansColours256,       // cells redrawn in the nearest of the 256 colours from the DAC
  MeansHeldBack,         // 16 fixed colours: a new screen appears when the fade-in ends
};

enum PaletteCheck : uint8_t { CheckNotYet, CheckAsked, CheckDone };

struct PaletteState {
  PresenterMeans Means = MeansUndecided;
  // What comes next when the terminal's palette turns out to ignore changes.
  PresenterMeans Fallback = MeansHeldBack;
  bool Dropped = false;  // the palette means was just dropped: the frame redraws
  uint8_t SentRgb[16][3] = {};  // by PC text colour
  bool SentKnown[16] = {};
  bool Changed[16] = {};
  // Held back: the text colours at settle, and whether the machine's screen
  // is shown (false from a black display to the end of a fade-in).
  uint8_t SettledRgb[16][3] = {};
  bool Revealed = true;
  PaletteCheck Check = CheckNotYet;
  uint8_t CheckIndex = 0;  // OSC 4 index asked back
  uint8_t CheckRgb[3] = {};
  uint64_t CheckAskedAt = 0;  // microseconds, PcNowMicroseconds
  // The terminal's default foreground and background (OSC 10, 11), faded
  // with its palette in the first fade-out where they were read.
  uint8_t DefaultsSent[2][3] = {};
  bool DefaultsChanged[2] = {};
  // The display has been black since settle: the first fade-out is over.
  bool FirstBlack = false;
};

// Forgets every means and colour, and the crash-restore bytes.
void PaletteBegin();
PresenterMeans PaletteMeans();
// The text colours at settle, by PC text colour.
const uint8_t (*PaletteSettledRgb())[3];
// Whether the display has been seen black since settle (by
// PaletteFirstFadeOutOver, which looks at the DAC).
bool PaletteFirstBlackSeen();
// Chooses the means and loads the DAC's text colours from the replies.
PresenterMeans PaletteSettle(const TerminalReplies& replies, const TerminalFacts& facts);

// The colours whose DAC entry changed since they were sent: those that
// darken go before a frame's cells, those that brighten after, so that a
// terminal without synchronized updates never shows new cells in old
// colours on a fade's turn. True when anything was appended.
bool PaletteAppendDarkening(PresenterBytes& out);
bool PaletteAppendBrightening(PresenterBytes& out);
// After the first change that can be seen, one colour is asked back.
void PaletteAppendCheck(PresenterBytes& out, const TerminalReplies& replies);
// A reply to that question: a colour that did not take drops the means.
void PaletteTakeCheckReply(const uint8_t* bytes, size_t length);
// Whether that question was asked and its wait (a second) is not over.
bool PaletteCheckAwaited();
// Once the means was dropped: the colours sent are put back, and true says
// that every cell is to be drawn again.
bool PaletteTakeDrop(PresenterBytes& out, const TerminalReplies& replies);

// Whether the means sets the terminal's own colours, so that what it
// showed before the run (a shell, a board's menu) fades with them.
bool PaletteFadesTheirScreen();
// Whether the display has been black since settle (the first fade-out is
// over); looks at the DAC now.
bool PaletteFirstFadeOutOver();
// Where the means sets the terminal's colours: the default foreground and
// background that were read, darkened as far as the DAC's colours have
// come from settle in the first fade-out, black after it. True when
// anything was appended.
bool PaletteAppendDefaultColours(PresenterBytes& out, const TerminalReplies& replies);

// Held back: whether the machine's screen is hidden now.
bool PaletteHidesScreen();
// Whether a fade is between its ends: some text colour is neither black
// nor as it was at settle.
bool PaletteBetweenEnds();

// The colours that the run changed (or, for a crash, could have changed)
// back as the terminal had them.
void PaletteAppendRestore(PresenterBytes& out, const TerminalReplies& replies, bool everyColour);
// After the terminal's colours were put back for a while (a stop from
// outside): every colour the run changed goes again with the next frame.
void PaletteForgetSent();
// The crash-restore bytes, made again whenever the means changes, for a
// crash-signal handler: without allocating, null before
// they are complete.
const char* PaletteEmergencyBytes(size_t* length);

// The DAC's text colours back as they were at settle (a break in a fade).
void PalettePutBackSettled();

#endif
