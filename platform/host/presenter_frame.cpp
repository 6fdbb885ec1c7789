// The presenter's frames. See presenter_frame.h. A frame is built in one
// append buffer: the cursor hidden first when it goes, the clear after a
// start or resize, the colours that darken, the cells, the colours that
// brighten, the cursor. Only a frame that could tear is bracketed.
//
// Sequences sent from here, and why (the start's question, the cells' and
// the palette's are listed in presenter_replies.h, presenter_cells.h and
// presenter_palette.h):
//   (presenter_cells.h) a clear            after a start or resize
//   CSI 0 m                                the stop (and one from outside):
//                                          attributes reset
//   CSI H and text                         the notice on a terminal too small
//   CSI ? 2026 h / l                       a frame that changes more than one
//                                          run of cells, or colours, or
//                                          clears, is shown whole
#include "platform/host/presenter_frame.h"

#include <cstring>

#include "platform/host/presenter_cells.h"
#include "platform/host/presenter_colours.h"
#include "platform/host/presenter_replies.h"
#include "platform/pc/pc.h"

namespace {

const int FewestRows = 24;  // row 25 is blank on every screen: clip it

struct PresenterState {
  bool Stopped = false;
  bool Cleared = false;  // since start or the last resize
  bool SmallNoticeShown = false;
  bool CursorYielded = false;  // bytes written past the presenter left the cursor elsewhere
  // The screen memory, colouring and (in 24-bit or 256 colours, where the
  // DAC colours the cells) text colours that the cells were last drawn
  // from: with none changed, the cells need no comparing. Valid while the
  // shadow is.
  bool DrawnKnown = false;
  uint8_t DrawnScreen[ScreenBytes] = {};
  CellColouring DrawnColouring = {};
  int DrawnRows = 0;
  uint8_t DrawnRgb[16][3] = {};  // the text colours then, as the DAC had them
  bool DrewScreen = false;  // the last frame drew changed content
};

PresenterState State;

// What this piece sends beside presenter_bytes.h's.
const char CursorHome[] = "\x1b[H";  // CSI H
const char SmallTerminalNotice[] = "zorvapp needs a terminal of at least 80x24; this one is ";

// The frame's append buffer with its storage, one record.
struct FrameBuffer {
  char Store[PresenterFrameCapacity];
  PresenterBytes Bytes;
};
FrameBuffer Frame;

// The frame's buffer, emptied, over the record's own storage.
PresenterBytes& NewFrame() {
  Frame.Bytes = PresenterBytes{Frame.Store, sizeof Frame.Store, 0, 0};
  PresenterBytesClear(Frame.Bytes);
  return Frame.Bytes;
}

bool TooSmall(const TerminalFacts& facts) {
  return facts.Columns < ScreenColumns || facts.Rows < FewestRows;
}

int ShownRows(const TerminalFacts& facts) { return facts.Rows >= ScreenRows ? ScreenRows : FewestRows; }

bool SameColouring(const CellColouring& a, const CellColouring& b) {
  return a.TrueColour == b.TrueColour && a.Settled256 == b.Settled256 && a.Hidden == b.Hidden &&
         a.Utf8 == b.Utf8 && a.BrightAsBold == b.BrightAsBold && a.ExactBlanks == b.ExactBlanks;
}

bool ScreenChangedSinceDrawn() {
  return !State.DrawnKnown || std::memcmp(PcScreenMemory(), State.DrawnScreen, ScreenBytes) != 0;
}

bool TextColoursChangedSinceDrawn() {
  for (uint8_t colour = 0; colour < 16; ++colour) {
    if (std::memcmp(TextColourRgb(colour), State.DrawnRgb[colour], 3) != 0) return true;
  }
  return false;
}

// The cells that differ from the shadow, compared only when something they
// are drawn from changed. The number of runs drawn.
int DrawChangedCells(PresenterBytes& out, int rows, const CellColouring& colouring, bool whole) {
  bool changed = whole || ScreenChangedSinceDrawn();
  bool fromDac = colouring.TrueColour || colouring.Settled256 != nullptr;
  bool unchanged = !changed && (!fromDac || !TextColoursChangedSinceDrawn()) && rows == State.DrawnRows &&
                   SameColouring(colouring, State.DrawnColouring);
  int runs = unchanged ? 0 : DrawCells(out, rows, colouring);
  State.DrewScreen = changed && runs > 0;
  State.DrawnKnown = true;
  std::memcpy(State.DrawnScreen, PcScreenMemory(), ScreenBytes);
  State.DrawnColouring = colouring;
  State.DrawnRows = rows;
  for (uint8_t colour = 0; colour < 16; ++colour) std::memcpy(State.DrawnRgb[colour], TextColourRgb(colour), 3);
  return runs;
}

// The notice wraps on a narrow terminal, so wrap goes back on for it.
void AppendSmallNotice(PresenterBytes& out, const TerminalFacts& facts) {
  WrapOn(out);
  PresenterAppend(out, SgrReset);
  PresenterAppend(out, EraseScreen);
  PresenterAppend(out, CursorHome);
  PresenterAppend(out, SmallTerminalNotice);
  PresenterAppendNumber(out, static_cast<unsigned>(facts.Columns));
  PresenterAppendChar(out, 'x');
  PresenterAppendNumber(out, static_cast<unsigned>(facts.Rows));
  PresenterAppendChar(out, '.');
  ShownForgetScreen();
  State.DrawnKnown = false;
}

// How the cells are coloured now; the last frame sets every colour exactly.
CellColouring ColouringNow(const TerminalFacts& facts, bool last) {
  bool trueColour = PaletteMeans() == MeansTrueColour;
  bool colours256 = PaletteMeans() == MeansColours256;
  return {trueColour, colours256 ? PaletteSettledRgb() : nullptr, PaletteHidesScreen(),
          facts.Utf8, RepliesLearned().Cterm, (trueColour || colours256) && last};
}

// Until the display is first black, what the terminal showed before the
// run stays, to fade with its colours where the means sets them; where it
// cannot fade, it is cleared at once.
bool KeepsTheirScreen() { return !PaletteFirstBlackSeen() && PaletteFadesTheirScreen(); }

// One frame into the buffer, after what is there; the last one before the
// terminal is given back sets every colour exactly.
void AppendFrame(PresenterBytes& out, const TerminalFacts& facts, bool resized, bool last) {
  if (resized) {
    State.Cleared = false;
    State.SmallNoticeShown = false;
  }
  if (TooSmall(facts)) {
    if (State.SmallNoticeShown) return;
    State.SmallNoticeShown = true;
    State.Cleared = false;
    AppendSmallNotice(out, facts);
    PresenterBracket(out);
    return;
  }
  int rows = ShownRows(facts);
  bool whole = false;
  HideCursorFirst(out, rows);
  if (KeepsTheirScreen()) {
    bool changed = PaletteAppendDarkening(out) | PaletteAppendDefaultColours(out, RepliesLearned());
    PaletteAppendCheck(out, RepliesLearned());
    if (!PaletteFirstFadeOutOver()) {
      if (changed) PresenterBracket(out);
      return;
    }
  }
  bool dropped = PaletteTakeDrop(out, RepliesLearned());
  // What darkens goes before the clear and the cells: the terminal's own
  // screen reaches black before it is cleared.
  bool darkened = PaletteAppendDarkening(out) | PaletteAppendDefaultColours(out, RepliesLearned());
  if (!State.Cleared) {
    ClearCells(out, ColouringNow(facts, last));
    State.Cleared = true;
    whole = true;
  }
  if (!State.CursorYielded) WrapOff(out);
  if (dropped) {
    ShadowForgetColours();
    whole = true;
  }
  CellColouring colouring = ColouringNow(facts, last);
  int runs = DrawChangedCells(out, rows, colouring, whole);
  bool brightened = PaletteAppendBrightening(out);
  PaletteAppendCheck(out, RepliesLearned());
  PlaceCursor(out, rows);
  if (whole || darkened || brightened || runs > 1) PresenterBracket(out);
}

}  // namespace

const PresenterBytes& PresenterStartBytes(const TerminalFacts& facts) {
  State = PresenterState{};
  ShownForgetAll();
  PaletteBegin();
  PresenterBytes& frame = NewFrame();
  AppendQuery(frame, facts);
  return frame;
}

PresenterMeans PresenterSettle(const TerminalFacts& facts) {
  if (RepliesSettled()) return PaletteMeans();
  RepliesSettle();
  return PaletteSettle(RepliesLearned(), facts);
}

const PresenterBytes& PresenterFrameBytes(const TerminalFacts& facts, bool resized) {
  PresenterBytes& frame = NewFrame();
  State.DrewScreen = false;
  if (RepliesSettled() && !State.Stopped) AppendFrame(frame, facts, resized, false);
  return frame;
}

const PresenterBytes& PresenterStopBytes(const TerminalFacts& facts, bool resized) {
  PresenterBytes& frame = NewFrame();
  if (State.Stopped) return frame;
  State.Stopped = true;
  // After bytes past the presenter (the report) its last frame is out, and
  // another would draw over them.
  if (RepliesSettled() && !State.CursorYielded) AppendFrame(frame, facts, resized, true);
  PaletteAppendRestore(frame, RepliesLearned(), false);
  PresenterAppend(frame, SgrReset);
  if (RepliesSettled() && !TooSmall(facts) && !State.CursorYielded && !KeepsTheirScreen()) {
    int rows = ShownRows(facts);
    int row = PcCursorRow() < rows ? PcCursorRow() : rows - 1;
    int column = PcCursorColumn() < ScreenColumns ? PcCursorColumn() : ScreenColumns - 1;
    MoveCursorTo(frame, column, row);
  }
  PresenterAppend(frame, CursorShown);
  WrapOn(frame);
  return frame;
}

const PresenterBytes& PresenterSuspendBytes() {
  PresenterBytes& frame = NewFrame();
  if (!RepliesSettled() || State.Stopped) return frame;
  PaletteAppendRestore(frame, RepliesLearned(), false);
  PaletteForgetSent();
  PresenterAppend(frame, SgrReset);
  PresenterAppend(frame, CursorShown);
  WrapOn(frame);
  ShownForgetModes();
  State.Cleared = false;
  State.SmallNoticeShown = false;
  return frame;
}

const PresenterBytes& PresenterYieldBytes(const TerminalFacts& facts, bool resized) {
  PresenterBytes& frame = NewFrame();
  if (RepliesSettled() && !State.Stopped && !State.CursorYielded) AppendFrame(frame, facts, resized, true);
  WrapOn(frame);
  State.CursorYielded = true;
  return frame;
}

bool PresenterFrameDrewScreen() { return State.DrewScreen; }

// While the first fade-out fades the caller's own screen no cell is drawn,
// so none waits to be.
bool PresenterScreenChanged() {
  if (KeepsTheirScreen() && !PaletteFirstFadeOutOver()) return false;
  return ScreenChangedSinceDrawn();
}
