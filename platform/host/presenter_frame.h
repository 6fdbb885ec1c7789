// The presenter's frames apart from the stream: the question it asks the
// terminal at start, the choice of means at settle, what goes out for one
// frame and at the stop. Each returns its bytes in the presenter's one
// append buffer, valid until the next call. presenter.cpp carries them
// through terminal.h; tests call them with facts of their own.
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_FRAME_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_FRAME_H

#include "platform/host/presenter_bytes.h"
#include "platform/host/presenter_palette.h"
#include "platform/host/presenter_replies.h"
#include "platform/host/terminal.h"

// The presenter's start: forgets every shown cell, mode, colour and reply,
// then gives the question to send (presenter_replies.h; empty where its
// answers could not be read).
const PresenterBytes& PresenterStartBytes(const TerminalFacts& facts);

// The presenter's settle on these facts (PresenterSettle() gives the
// terminal's): ends the wait for replies, settles the means and loads the
// emulated DAC's text colours from what was learned.
PresenterMeans PresenterSettle(const TerminalFacts& facts);

// The bytes of one frame: empty when nothing changed. 'resized' says the
// window changed size, so everything is drawn again.
const PresenterBytes& PresenterFrameBytes(const TerminalFacts& facts, bool resized);

// Whether the last frame drew changed content of the screen (not only
// colours that a fade moved).
bool PresenterFrameDrewScreen();
// Whether the screen memory changed since the cells were last drawn.
bool PresenterScreenChanged();

// The last frame (in 24-bit colour every blank's foreground set too), then the
// terminal's palette back, attributes reset, auto-wrap on and the cursor
// shown at the emulated cursor's place. Empty once given.
const PresenterBytes& PresenterStopBytes(const TerminalFacts& facts, bool resized);

// Before a stop from outside: the palette back, attributes reset, the
// cursor shown and auto-wrap on, with the shadow's colours, cells and modes
// forgotten so that the next frame draws everything again. Empty before
// settle and after the stop.
const PresenterBytes& PresenterSuspendBytes();

// Bytes are about to go to the terminal past the presenter (the run-time
// error report): the last frame goes first, its colours exact as at the
// stop, auto-wrap goes back on for them, and the stop then draws nothing
// over them and leaves the cursor where they end.
const PresenterBytes& PresenterYieldBytes(const TerminalFacts& facts, bool resized);

#endif
