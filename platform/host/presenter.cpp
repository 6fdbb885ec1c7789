// The presenter over the terminal's stream: carries the bytes of
// presenter_frame.h through terminal.h, one write a frame, and coalesces
// frames while the stream has not taken the last one; routes the
// terminal's replies to presenter_replies.h or, after settle, to the
// palette's check; hands on the crash restore of presenter_palette.h, and
// puts the emulated palette and cursor back for a way out. See
// presenter.h.
#include "platform/host/presenter.h"

#include "platform/host/presenter_frame.h"
#include "platform/host/presenter_palette.h"
#include "platform/host/presenter_replies.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"

namespace {

// Before any frame between a fade's ends was sent, a palette step's usual
// size: sixteen colour sets. A link that takes longer than StepBudget to
// carry such a frame gets a fade's ends alone: each step would add its own
// time to the fade on the caller's screen.
const size_t UsualStepBytes = 16 * 20;
const uint64_t StepBudgetMicroseconds = 500000;

// The frames' way to the stream, one record; PresenterStart begins a fresh
// one.
struct PresenterSending {
  bool RedrawAsked = false;
  // A frame was due but the link could not carry it yet.
  bool FrameHeld = false;
  // Where in the stream the last frame that drew the screen's content ends.
  uint64_t ScreenSentUpTo = 0;
  // The size of the last frame sent between a fade's ends.
  size_t StepBytes = UsualStepBytes;
};
PresenterSending Sending;

void Send(const PresenterBytes& bytes) {
  if (!PresenterBytesEmpty(bytes)) TerminalWrite(bytes.Data + bytes.Start, bytes.End - bytes.Start);
}

}  // namespace

void PresenterStart() {
  Sending = PresenterSending();
  Send(PresenterStartBytes(TerminalFactsLearned()));
}

// The charset first: the cells are drawn in it and the keys read in it.
void PresenterSettle() {
  TerminalTellUtf8(PresenterTerminalUtf8(TerminalUtf8()));
  PresenterSettle(TerminalFactsLearned());
}

// The shadow moves only with what is sent, so a skipped frame costs
// nothing: the next one sends the newest state. A frame waits while the
// link could not carry it within a tenth of a second: on a slow link a fade
// sends fewer steps, each the newest, and the last at its final colours;
// on a link too slow for a step in half a second, its ends alone.
void PresenterShowFrame() {
  // The first black is noted at every wait, also when the link holds the
  // frame, so that a slow link's skipped frames cannot miss it.
  PaletteFirstFadeOutOver();
  Sending.FrameHeld = !TerminalLinkReady();
  if (Sending.FrameHeld) return;
  bool between = PaletteBetweenEnds();
  if (between && TerminalCarryMicroseconds(Sending.StepBytes) > StepBudgetMicroseconds) return;
  bool whole = TerminalTakeResize() || Sending.RedrawAsked;
  Sending.RedrawAsked = false;
  uint64_t before = TerminalBytesWritten();
  Send(PresenterFrameBytes(TerminalFactsLearned(), whole));
  if (between) Sending.StepBytes = TerminalBytesWritten() - before;
  if (PresenterFrameDrewScreen()) Sending.ScreenSentUpTo = TerminalBytesWritten();
}

bool PresenterFrameHeld() { return Sending.FrameHeld; }

// A caller who has stopped reading is not waited for: keys typed ahead
// still make their application.
bool PresenterScreenArriving() {
  if (TerminalUnreadMicroseconds() >= TerminalStalledMicroseconds) return false;
  if (Sending.FrameHeld && PresenterScreenChanged()) return true;
  return !TerminalReceivedUpTo(Sending.ScreenSentUpTo);
}

void PresenterRedraw() { Sending.RedrawAsked = true; }

bool PresenterFadeUnseen() {
  return RepliesSettled() && !PaletteFadesTheirScreen() && !PaletteFirstFadeOutOver();
}

const char* PresenterMeansName() {
  switch (PaletteMeans()) {
    case MeansTerminalPalette: return "palette";
    case MeansCtermPalette: return "cterm-palette";
    case MeansLinuxPalette: return "linux-palette";
    case MeansTrueColour: return "24-bit";
    case MeansColours256: return "256-colour";
    case MeansHeldBack: return "held-back";
    case MeansUndecided: break;
  }
  return "none";
}

// Bounded by the waits: a terminal that answers nothing (a pipe, a client
// without DA1) must not keep the Escape key from being one for the rest of
// the run.
bool PresenterReplyAwaited() { return RepliesQueryAwaited() || PaletteCheckAwaited(); }

// The replies route a reply; after settle only the palette's check takes it.
void PresenterTakeReply(const uint8_t* bytes, size_t length) {
  if (RepliesTake(bytes, length)) PaletteTakeCheckReply(bytes, length);
}

void PresenterYieldCursor() {
  TerminalDrain();
  Send(PresenterYieldBytes(TerminalFactsLearned(), TerminalTakeResize()));
  TerminalDrain();
}

void PresenterSuspend() {
  TerminalDrain();
  Send(PresenterSuspendBytes());
}

void PresenterStop() {
  TerminalDrain();
  const PresenterBytes& bytes = PresenterStopBytes(TerminalFactsLearned(), TerminalTakeResize());
  if (PresenterBytesEmpty(bytes)) return;
  Send(bytes);
  TerminalDrain();
}

const char* PresenterEmergencyRestore(size_t* length) { return PaletteEmergencyBytes(length); }

void PresenterPutBackPaletteAndCursor() {
  if (!RepliesSettled()) return;
  PalettePutBackSettled();
  PcShowCursor();
}
