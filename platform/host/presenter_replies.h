// The terminal's replies to the presenter's questions, read by pure parsers
// that fill a record: which terminal answered the device-attributes request
// (DA1), the colours it reported to OSC 4 queries, and where the charset
// probe (one two-byte UTF-8 character written at column 1 of
// CharsetProbeRow) left its cursor. Nothing here sends or decides;
// presenter_palette.h chooses the means from the record.
#ifndef ZORVAPP_PLATFORM_HOST_PRESENTER_REPLIES_H
#define ZORVAPP_PLATFORM_HOST_PRESENTER_REPLIES_H

#include <cstddef>
#include <cstdint>

enum DeviceAnswer {
  NotDeviceAttributes,
  OtherDevice,  // any terminal's DA1 answer
  CtermDevice,  // CSI = 67;84;101;114;109;... c: "CTerm", SyncTERM and its kin
};

// One colour of the terminal's own palette, as its reply gave it.
struct ReplyColour {
  bool Read;
  uint8_t Rgb[3];  // scaled to six bits
  char Text[20];   // "rgb:R/G/B", sent back at the end exactly as read
};

// Row 1 is avoided: its position report would read as a modified F3 key.
const int CharsetProbeRow = 2;

// What the probe showed.
enum ProbedCharset {
  CharsetNotAnswered,
  CharsetUtf8,         // the character took one column
  CharsetSingleBytes,  // each byte took a column of its own
};

struct TerminalReplies {
  bool DeviceAttributesSeen;
  bool Cterm;
  ReplyColour Colours[16];  // by OSC 4 (ANSI) index
  int ProbeColumn;          // 1-based, 0 until the probe's report came
};

// A DA1 answer: CSI ? ... c or CSI = ... c.
DeviceAnswer ParseDeviceAttributes(const uint8_t* bytes, size_t length);

// "ESC ] 4 ; i ; rgb:R/G/B" of 1 to 4 hex digits a component, i 0..15,
// ended by BEL, ESC \ or a lone ESC (as rxvt-unicode ends it). False for
// anything else, which then fills nothing.
bool ParseColourReply(const uint8_t* bytes, size_t length, unsigned* index, ReplyColour* colour);

// A cursor position report: "ESC [ row ; column R".
bool ParsePositionReport(const uint8_t* bytes, size_t length, int* row, int* column);

// Takes one reply into the record: a DA1 answer, a colour, or the probe's
// position.
void TakeReplyInto(TerminalReplies& replies, const uint8_t* bytes, size_t length);

bool AnyColourRead(const TerminalReplies& replies);

ProbedCharset CharsetOf(const TerminalReplies& replies);

#endif
