// The presenter's question at start and the terminal's replies: the query
// (the charset probe, one two-byte UTF-8 character written at column 1 of
// row 2 and the cursor's place asked; the 16 colours by OSC 4;
// DA1), the wait for its answers, the taking of every reply the presenter
// routes here, and pure parsers that fill its record (RepliesLearned): which terminal
// answered DA1, the colours it reported, and where the probe left its
// cursor. The charset is decided here; presenter_palette.h chooses the
// means from the record and answers its own check.
//
// Sequences sent from here, and why:
//   CSI 2 H, CSI 0;8;30;40 m, "\xc3\xa4",  the charset probe, where a
//   CSI 6 n, CSI 2 H, CSI 0 m, CSI K       two-byte UTF-8 character left the
//                                          cursor, its row then erased
//   OSC 4 ; i ; ? ST (16 of them),         the terminal's colours, its
//   OSC 10 ; ? ST, OSC 11 ; ? ST,          default foreground and background,
//   CSI > q, CSI c                         its name and version (XTVERSION,
//                                          where it answers: tmux does), and
//                                          DA1, whose answer ends the wait
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_REPLIES_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_REPLIES_H

#include <cstddef>
#include <cstdint>

#include "platform/host/presenter_bytes.h"
#include "platform/host/terminal.h"

enum DeviceAnswer {
  NotDeviceAttributes,
  OtherDevice,  // any terminal's DA1 answer
  CtermDevice,  // CSI = 67;84;101;114;109;... c: "CTerm", SyncTERM and its kin
  Vt100Device,  // CSI ? 1 ; 2 c: a VT100 with advanced video, as GNU screen
                // and tmux answer (and rxvt-unicode)
  MoshDevice,   // CSI ? 62 c: a VT220 with nothing more, as mosh answers
};

// One colour of the terminal's own palette, as its reply gave it.
struct ReplyColour {
  bool Read;
  uint8_t Rgb[3];  // scaled to six bits
  char Text[20];   // "rgb:R/G/B", sent back at the end exactly as read
};

struct TerminalReplies {
  bool DeviceAttributesSeen;
  bool Cterm;
  DeviceAnswer Device;  // the kind of the DA1 answer, once seen
  bool Tmux;            // XTVERSION named tmux
  ReplyColour Colours[16];  // by OSC 4 (ANSI) index
  ReplyColour Defaults[2];  // by DefaultForeground, DefaultBackground (OSC 10, 11)
  int ProbeColumn;          // 1-based, 0 until the probe's report came
  // Where the question stands: asked, its wait over, DA1's answer come.
  bool QuerySent;
  bool Settled;
  bool LastAnswerCame;
};

// What the terminal answered: for the palette's steps and the cells'
// colouring.
const TerminalReplies& RepliesLearned();

// Forgets every reply and where the question stood, then appends the question where its answers can be
// read (the terminal on both sides, or a door's stream on both).
void AppendQuery(PresenterBytes& out, const TerminalFacts& facts);

// While this is true the host keeps reading input and hands recognised
// replies to PresenterTakeReply; it gives up after
// PresenterReplyTimeoutMilliseconds.
bool PresenterAwaitingReplies();
const int PresenterReplyTimeoutMilliseconds = 1000;

// Whether the terminal still owes an answer to the start's query: until
// DA1's answer has come or the start's wait has ended.
bool RepliesQueryAwaited();

// A complete reply (see PresenterTakeReply) after the query: taken into
// Replies while the start's wait is on. True when it is for the palette's
// check instead: the wait is over.
bool RepliesTake(const uint8_t* bytes, size_t length);

// The wait for replies is over, answered or not: from now on a reply only
// answers the palette check. RepliesSettled says so.
void RepliesSettle();
bool RepliesSettled();

// Whether the terminal decodes UTF-8: as the charset probe showed, else
// (no answer) as the locale says.
bool PresenterTerminalUtf8(bool localeUtf8);

// A DA1 answer: CSI ? ... c or CSI = ... c.
DeviceAnswer ParseDeviceAttributes(const uint8_t* bytes, size_t length);

// "ESC ] 4 ; i ; rgb:R/G/B" of 1 to 4 hex digits a component, i 0..15,
// ended by BEL, ESC \ or a lone ESC (as rxvt-unicode ends it). False for
// anything else, which then fills nothing. tmux answers a query of a colour
// it was given without the number, "ESC ] 4 ; rgb:R/G/B": the index is then
// NumberlessColour.
bool ParseColourReply(const uint8_t* bytes, size_t length, unsigned* index, ReplyColour* colour);
const unsigned NumberlessColour = 16;

// The terminal's default foreground and background, as OSC 10 and 11
// report them.
enum DefaultColour : unsigned { DefaultForeground, DefaultBackground };

bool AnyColourRead(const TerminalReplies& replies);

#endif
