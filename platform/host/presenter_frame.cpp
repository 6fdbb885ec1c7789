// The presenter's frames. See presenter_frame.h. A frame is built in one
// append buffer: the cursor hidden first when it goes, the clear after a
// start or resize, the colours that darken, the cells, the colours that
// brighten, the cursor. Only a frame that could tear is bracketed.
//
// Sequences sent from here, and why (the cells' and the palette's are
// listed in presenter_cells.h and presenter_palette.h):
//   CSI 2 H, CSI 0;8;30;40 m, "\xc3\xa4",  at start: the charset probe, where
//   CSI 6 n, CSI 2 H, CSI 0 m, CSI K       a two-byte UTF-8 character left
//                                          the cursor, its row then erased
//   OSC 4 ; i ; ? ST (16 of them), CSI c   at start: the terminal's colours,
//                                          and DA1, whose answer ends the wait
//   CSI 0 m, CSI 2 J                       a clear, after a start or resize
//   CSI 0 m                                the stop (and one from outside):
//                                          attributes reset
//   CSI H and text                         the notice on a terminal too small
//   CSI ? 2026 h / l                       a frame that changes more than one
//                                          run of cells, or colours, or
//                                          clears, is shown whole
#include "platform/host/presenter_frame.h"

#include "platform/host/presenter.h"
#include "platform/host/presenter_cells.h"
#include "platform/host/presenter_replies.h"
#include "platform/pc/pc.h"

namespace {

const int FewestRows = 24;  // row 25 is blank on every screen: clip it

struct PresenterState {
  bool QuerySent = false;
  bool Settled = false;
  bool Stopped = false;
  bool Cleared = false;  // since start or the last resize
  bool SmallNoticeShown = false;
  bool CursorYielded = false;  // bytes written past the presenter left the cursor elsewhere
};

PresenterState State;
TerminalReplies Replies;

char FrameStore[PresenterFrameCapacity];
PresenterBytes Frame = {FrameStore, sizeof FrameStore, PresenterBytesFront, PresenterBytesFront};

bool TooSmall(const TerminalFacts& facts) {
  return facts.Columns < ScreenColumns || facts.Rows < FewestRows;
}

int ShownRows(const TerminalFacts& facts) { return facts.Rows >= ScreenRows ? ScreenRows : FewestRows; }

// The notice wraps on a narrow terminal, so wrap goes back on for it.
void AppendSmallNotice(PresenterBytes& out, const TerminalFacts& facts) {
  WrapOn(out);
  PresenterAppend(out, "\x1b[0m\x1b[2J\x1b[Hzorvapp needs a terminal of at least 80x24; this one is ");
  PresenterAppendNumber(out, static_cast<unsigned>(facts.Columns));
  PresenterAppendChar(out, 'x');
  PresenterAppendNumber(out, static_cast<unsigned>(facts.Rows));
  PresenterAppendChar(out, '.');
  Shadow = TerminalShadow{};
}

// A terminal on only one side (keys piped in to a terminal, or a terminal's
// keys with the output piped away) cannot hand its replies back to us:
// asking would only leave them for the shell.
bool RepliesCanBeRead(const TerminalFacts& facts) { return facts.InputIsTerminal == facts.OutputIsTerminal; }

// The charset probe: "\xc3\xa4" is one character in UTF-8 (U+00E4, of
// neutral width, so one column also where ambiguous widths are wide) and
// two in a single-byte charset. It is concealed and black on black, and its
// row erased as soon as the report is asked for. The Linux console answers
// no palette query. DA1 comes last: its answer ends the wait.
void AppendQuery(PresenterBytes& out, bool askColours) {
  PresenterAppend(out, "\x1b[");
  PresenterAppendNumber(out, CharsetProbeRow);
  PresenterAppend(out, "H\x1b[0;8;30;40m\xc3\xa4\x1b[6n\x1b[");
  PresenterAppendNumber(out, CharsetProbeRow);
  PresenterAppend(out, "H\x1b[0m\x1b[K");
  for (unsigned index = 0; index < 16 && askColours; ++index) {
    PresenterAppend(out, "\x1b]4;");
    PresenterAppendNumber(out, index);
    PresenterAppend(out, ";?\x1b\\");
  }
  PresenterAppend(out, "\x1b[c");
}

// One frame into the buffer, after what is there.
void AppendFrame(PresenterBytes& out, const TerminalFacts& facts, bool resized) {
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
  if (!State.Cleared) {
    PresenterAppend(out, "\x1b[0m\x1b[2J");
    Shadow = TerminalShadow{};
    State.Cleared = true;
    whole = true;
  }
  if (!State.CursorYielded) WrapOff(out);
  if (PaletteTakeDrop(out, Replies)) {
    ShadowForgetColours();
    whole = true;
  }
  bool darkened = PaletteAppendDarkening(out);
  bool trueColour = Palette.Means == MeansTrueColour;
  CellColouring colouring = {trueColour, PaletteHidesScreen(), facts.Utf8, Replies.Cterm,
                             trueColour && State.Stopped};
  int runs = DrawCells(out, rows, colouring);
  bool brightened = PaletteAppendBrightening(out);
  PaletteAppendCheck(out, Replies);
  PlaceCursor(out, rows);
  if (whole || darkened || brightened || runs > 1) PresenterBracket(out);
}

}  // namespace

const PresenterBytes& PresenterQueryBytes(const TerminalFacts& facts) {
  State = PresenterState{};
  Replies = TerminalReplies{};
  Shadow = TerminalShadow{};
  Modes = TerminalModes{};
  PaletteBegin();
  PresenterBytesClear(Frame);
  if (!RepliesCanBeRead(facts)) return Frame;
  AppendQuery(Frame, !facts.LinuxConsole);
  State.QuerySent = true;
  return Frame;
}

bool PresenterAwaitingReplies() { return State.QuerySent && !Replies.DeviceAttributesSeen && !State.Settled; }

bool PresenterReplyAwaited() { return PresenterAwaitingReplies() || Palette.Check == CheckAsked; }

// After settle only the answer to the palette check counts; a late reply
// to the start's query never changes what was settled.
void PresenterTakeReply(const uint8_t* bytes, size_t length) {
  if (!State.QuerySent) return;
  if (State.Settled) {
    PaletteTakeCheckReply(bytes, length);
  } else {
    TakeReplyInto(Replies, bytes, length);
  }
}

bool PresenterTerminalUtf8(bool localeUtf8) {
  ProbedCharset charset = CharsetOf(Replies);
  return charset == CharsetNotAnswered ? localeUtf8 : charset == CharsetUtf8;
}

PresenterMeans PresenterSettleMeans(const TerminalFacts& facts) {
  if (State.Settled) return Palette.Means;
  State.Settled = true;
  return PaletteSettle(Replies, facts);
}

const PresenterBytes& PresenterFrameBytes(const TerminalFacts& facts, bool resized) {
  PresenterBytesClear(Frame);
  if (State.Settled && !State.Stopped) AppendFrame(Frame, facts, resized);
  return Frame;
}

const PresenterBytes& PresenterStopBytes(const TerminalFacts& facts, bool resized) {
  PresenterBytesClear(Frame);
  if (State.Stopped) return Frame;
  State.Stopped = true;
  if (State.Settled) AppendFrame(Frame, facts, resized);
  PaletteAppendRestore(Frame, Replies, false);
  PresenterAppend(Frame, "\x1b[0m");
  if (State.Settled && !TooSmall(facts) && !State.CursorYielded) {
    int rows = ShownRows(facts);
    int row = PcCursorRow < rows ? PcCursorRow : rows - 1;
    int column = PcCursorColumn < ScreenColumns ? PcCursorColumn : ScreenColumns - 1;
    MoveCursorTo(Frame, column, row);
  }
  PresenterAppend(Frame, "\x1b[?25h");
  WrapOn(Frame);
  return Frame;
}

const PresenterBytes& PresenterSuspendBytes() {
  PresenterBytesClear(Frame);
  if (!State.Settled || State.Stopped) return Frame;
  PaletteAppendRestore(Frame, Replies, false);
  PaletteForgetSent();
  PresenterAppend(Frame, "\x1b[0m\x1b[?25h");
  WrapOn(Frame);
  Modes = TerminalModes{};
  State.Cleared = false;
  State.SmallNoticeShown = false;
  return Frame;
}

const PresenterBytes& PresenterYieldBytes() {
  PresenterBytesClear(Frame);
  WrapOn(Frame);
  State.CursorYielded = true;
  return Frame;
}

void PresenterPutBackPaletteAndCursor() {
  if (!State.Settled) return;
  PalettePutBackSettled();
  PcCrtcRegisters[PcCrtcCursorStart] &= static_cast<uint8_t>(~PcCursorDisableBit);
}
