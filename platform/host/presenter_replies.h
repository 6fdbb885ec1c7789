// The terminal's replies to the presenter's questions, read by pure parsers
// that fill a record: which terminal answered the device-attributes request
// (DA1), and the colours it reported to OSC 4 queries. Nothing here sends
// or decides; presenter_palette.h chooses the means from the record.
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

struct TerminalReplies {
  bool DeviceAttributesSeen;
  bool Cterm;
  ReplyColour Colours[16];  // by OSC 4 (ANSI) index
};

// A DA1 answer: CSI ? ... c or CSI = ... c.
DeviceAnswer ParseDeviceAttributes(const uint8_t* bytes, size_t length);

// "ESC ] 4 ; i ; rgb:R/G/B" of 1 to 4 hex digits a component, i 0..15,
// ended by BEL, ESC \ or a lone ESC (as rxvt-unicode ends it). False for
// anything else, which then fills nothing.
bool ParseColourReply(const uint8_t* bytes, size_t length, unsigned* index, ReplyColour* colour);

// Takes one reply into the record: a DA1 answer, or a colour.
void TakeReplyInto(TerminalReplies& replies, const uint8_t* bytes, size_t length);

bool AnyColourRead(const TerminalReplies& replies);

#endif
