// The presenter over the terminal's stream: carries the bytes of
// presenter_frame.h through terminal.h, one write a frame, and coalesces
// frames while the stream has not taken the last one; hands on the crash
// restore of presenter_palette.h, and puts the emulated palette and cursor
// back for a way out. See presenter.h.
#include "platform/host/presenter.h"

#include "platform/host/presenter_frame.h"
#include "platform/host/presenter_palette.h"
#include "platform/host/presenter_replies.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"

namespace {

bool RedrawAsked = false;

void Send(const PresenterBytes& bytes) {
  if (!PresenterBytesEmpty(bytes)) TerminalWrite(bytes.Data + bytes.Start, bytes.End - bytes.Start);
}

}  // namespace

void PresenterStart() { Send(PresenterQueryBytes(Terminal)); }

// The charset first: the cells are drawn in it and the keys read in it.
void PresenterSettle() {
  Terminal.Utf8 = PresenterTerminalUtf8(Terminal.Utf8);
  PresenterSettleMeans(Terminal);
}

// The shadow moves only with what is sent, so a skipped frame costs
// nothing: the next one sends the newest state.
void PresenterShowFrame() {
  if (TerminalOutputPending()) return;
  bool whole = TerminalTakeResize() || RedrawAsked;
  RedrawAsked = false;
  Send(PresenterFrameBytes(Terminal, whole));
}

void PresenterRedraw() { RedrawAsked = true; }

const char* PresenterMeansName() {
  switch (Palette.Means) {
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

void PresenterYieldCursor() {
  TerminalDrain();
  Send(PresenterYieldBytes(Terminal, TerminalTakeResize()));
  TerminalDrain();
}

void PresenterSuspend() {
  TerminalDrain();
  Send(PresenterSuspendBytes());
}

void PresenterStop() {
  TerminalDrain();
  const PresenterBytes& bytes = PresenterStopBytes(Terminal, TerminalTakeResize());
  if (PresenterBytesEmpty(bytes)) return;
  Send(bytes);
  TerminalDrain();
}

const char* PresenterEmergencyRestore(size_t* length) { return PaletteEmergencyBytes(length); }

void PresenterPutBackPaletteAndCursor() {
  if (!RepliesSettled()) return;
  PalettePutBackSettled();
  Pc.CrtcRegisters[PcCrtcCursorStart] &= static_cast<uint8_t>(~PcCursorDisableBit);
}
