// The presenter: shows the emulated PC (platform/pc) on the terminal. Keeps
// what the terminal shows apart from the machine's state and sends only the
// difference, in one write a frame: cells as code page 437 glyphs (UTF-8 or
// raw bytes), colours from the attribute, the attribute map and the DAC, the
// cursor's place and visibility. Makes the palette fades visible by the
// means the terminal allows, chosen at start and dropped for the next one
// when the terminal turns out to ignore palette changes. Writes through
// terminal.h. Its pieces: presenter_replies (the question at start, and the
// terminal's answers routed and read), presenter_palette (the means and the
// colours sent), presenter_colours (the PC's text colours as a terminal
// names them), presenter_cells (the shadow and the cursor),
// presenter_frame (one frame, and the stop), presenter_bytes (the append
// buffer they build it in).
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_H

#include <cstddef>
#include <cstdint>

// Starts presenting after EnterTerminal: sends the charset probe and the
// palette query where their answers can be read. The host then waits for
// the answers as presenter_replies.h says.
void PresenterStart();
// Called when the wait for replies has ended, answered or not: settles the
// charset (TerminalUtf8, which HostSettle then tells the keys), the means, and
// loads the emulated DAC's text colours from what was learned.
void PresenterSettle();

// Whether the terminal owes an answer now: to the start's query until the
// start's wait ends (DA1's answer, or the wait given up), or to the palette
// check after the first change until its own wait ends. The keyboard then
// takes an ESC that ended a read as a reply's first byte, not as the
// Escape key; once neither wait is on, a lone ESC is the Escape key.
bool PresenterReplyAwaited();

// A complete reply from the terminal (OSC 4 colour report, DA1 answer,
// XTVERSION answer or cursor position report), as the keyboard decoder
// found it in the input, introducer included. Taken at any time: after
// settle it answers the check of the palette.
void PresenterTakeReply(const uint8_t* bytes, size_t length);

// The fade means settled on, by name, for the sysop's log: "palette" (the
// terminal's own, by OSC 4), "cterm-palette", "linux-palette", "24-bit",
// "256-colour", "held-back", or "none" before settle.
const char* PresenterMeansName();

// Sends the difference since the last frame, unless the link could not
// carry it within a tenth of a second (then it is held, and a later call sends
// the newest state).
void PresenterShowFrame();
// The last frame due was held for the link.
bool PresenterFrameHeld();
// The screen's content (not only its colours) is still on its way to the
// caller, or held, on a link that moves: a fade then waits for it, so that
// it fades on the caller's screen and not on the way there.
bool PresenterScreenArriving();

// The first fade-out while nothing the terminal shows can fade (24-bit,
// 256 colours, held back: the screen is cleared at once): its time need not
// be spent on a blank screen.
bool PresenterFadeUnseen();

// Ctrl-L: the next frame clears and draws the whole screen, and puts the
// cursor back by an absolute move, whatever the terminal showed meanwhile
// (a client's own echo).
void PresenterRedraw();

// For a crash-signal handler: bytes prepared at settle that put back the
// terminal's palette, reset attributes, show the cursor and turn auto-wrap
// back on; handed out without allocating (null or length 0 before settle).
const char* PresenterEmergencyRestore(size_t* length);

// Says that bytes are about to be written to the terminal past the
// presenter: the last frame goes out first (the screen whole, its colours
// exact), auto-wrap goes back on for them, and the stop then draws nothing
// over them and leaves the terminal's cursor where those bytes left it.
void PresenterYieldCursor();

// For every way out: the emulated DAC's text colours back as they were at
// settle and the emulated cursor shown, so that the last frame shows the
// screen whole in its own colours, whatever fade it cut short. Nothing
// before settle.
void PresenterPutBackPaletteAndCursor();

// Before a stop from outside: the terminal's palette back as found, colours
// and attributes reset, auto-wrap on and the cursor shown, as at the stop;
// the next frame after it sends the colours and every cell again.
void PresenterSuspend();

// Last frame, then the terminal's palette back exactly as found, colours
// and attributes reset, auto-wrap on and the cursor shown; the screen's
// content stays.
void PresenterStop();

#endif
