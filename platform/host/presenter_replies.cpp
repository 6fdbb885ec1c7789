// The question at start and the terminal's replies. See
// presenter_replies.h.
#include "platform/host/presenter_replies.h"

#include <cstring>

namespace {

TerminalReplies Replies;

// What this piece sends beside presenter_bytes.h's (presenter_replies.h
// says why), and the replies' introducers it knows them by.
const char ConcealedBlackOnBlack[] = "\x1b[0;8;30;40m";  // CSI 0;8;30;40 m
const char TwoByteUtf8Character[] = "\xc3\xa4";         // U+00E4
const char PositionQuestion[] = "\x1b[6n";              // CSI 6 n
// The cells the probe may have taken (two, in a single-byte charset),
// blanked again in the terminal's own colours; the rest of the caller's row
// stays as it was while the screen fades.
const char ProbeCellsBlanked[] = "  ";
const char VersionQuestion[] = "\x1b[>q";               // CSI > q, XTVERSION
const char DeviceAttributesQuestion[] = "\x1b[c";       // CSI c, DA1
const char CtermDeviceAnswer[] = "\x1b[=67;84;101;114;109";
const char Vt100DeviceAnswer[] = "\x1b[?1;2c";
const char MoshDeviceAnswer[] = "\x1b[?62c";
const char TmuxVersionAnswer[] = "\x1bP>|tmux ";

// Row 1 is avoided: its position report would read as a modified F3 key.
const int CharsetProbeRow = 2;

// What the probe showed.
enum ProbedCharset {
  CharsetNotAnswered,
  CharsetUtf8,         // the character took one column
  CharsetSingleBytes,  // each byte took a column of its own
};

// A terminal on only one side (keys piped in to a terminal, or a terminal's
// keys with the output piped away) cannot hand its replies back to us:
// asking would only leave them for the shell.
bool RepliesCanBeRead(const TerminalFacts& facts) { return facts.InputIsTerminal == facts.OutputIsTerminal; }

// The charset probe: "\xc3\xa4" is one character in UTF-8 (U+00E4, of
// neutral width, so one column also where ambiguous widths are wide) and
// two in a single-byte charset. It is concealed and black on black, and its
// cells blanked as soon as the report is asked for.
void AppendCharsetProbe(PresenterBytes& out) {
  PresenterAppend(out, Csi);
  PresenterAppendNumber(out, CharsetProbeRow);
  PresenterAppendChar(out, 'H');
  PresenterAppend(out, ConcealedBlackOnBlack);
  PresenterAppend(out, TwoByteUtf8Character);
  PresenterAppend(out, PositionQuestion);
  PresenterAppend(out, Csi);
  PresenterAppendNumber(out, CharsetProbeRow);
  PresenterAppendChar(out, 'H');
  PresenterAppend(out, SgrReset);
  PresenterAppend(out, ProbeCellsBlanked);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

int HexValue(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWith(const uint8_t* bytes, size_t length, const char* prefix) {
  size_t prefixLength = std::strlen(prefix);
  return length >= prefixLength && std::memcmp(bytes, prefix, prefixLength) == 0;
}

// One component of 1 to 4 hex digits, scaled to six bits.
bool ReadComponent(const uint8_t*& at, const uint8_t* end, uint8_t* sixBits) {
  unsigned value = 0;
  int digits = 0;
  while (at < end && HexValue(*at) >= 0 && digits < 5) {
    value = value * 16 + static_cast<unsigned>(HexValue(*at++));
    ++digits;
  }
  if (digits < 1 || digits > 4) return false;
  unsigned most = (1u << (4 * digits)) - 1;
  *sixBits = static_cast<uint8_t>((value * 63 + most / 2) / most);
  return true;
}

// "rgb:R/G/B" from 'at' to the body's end: its six-bit value and its text.
bool ReadColourText(const uint8_t* at, const uint8_t* end, ReplyColour* colour) {
  const uint8_t* text = at;
  if (!StartsWith(at, static_cast<size_t>(end - at), "rgb:")) return false;
  at += 4;
  uint8_t rgb[3];
  for (int c = 0; c < 3; ++c) {
    if (c > 0 && (at == end || *at++ != '/')) return false;
    if (!ReadComponent(at, end, &rgb[c])) return false;
  }
  if (at != end) return false;
  colour->Read = true;
  std::memcpy(colour->Rgb, rgb, 3);
  size_t textLength = static_cast<size_t>(end - text);
  std::memcpy(colour->Text, text, textLength);
  colour->Text[textLength] = 0;
  return true;
}

// The end of an OSC string's body, before its terminator; null when the
// bytes have none.
const uint8_t* BodyEnd(const uint8_t* bytes, size_t length) {
  const uint8_t* end = bytes + length;
  if (length >= 2 && end[-2] == 0x1B && end[-1] == '\\') return end - 2;
  if (length >= 1 && (end[-1] == 0x07 || end[-1] == 0x1B)) return end - 1;
  return nullptr;
}

}  // namespace

DeviceAnswer ParseDeviceAttributes(const uint8_t* bytes, size_t length) {
  if (length < 4 || bytes[0] != 0x1B || bytes[1] != '[') return NotDeviceAttributes;
  if ((bytes[2] != '?' && bytes[2] != '=') || bytes[length - 1] != 'c') return NotDeviceAttributes;
  for (size_t i = 3; i + 1 < length; ++i) {
    if (!IsDigit(bytes[i]) && bytes[i] != ';') return NotDeviceAttributes;
  }
  bool cterm = StartsWith(bytes, length, CtermDeviceAnswer) &&
               (bytes[sizeof CtermDeviceAnswer - 1] == ';' || bytes[sizeof CtermDeviceAnswer - 1] == 'c');
  if (cterm) return CtermDevice;
  if (length == sizeof Vt100DeviceAnswer - 1 && StartsWith(bytes, length, Vt100DeviceAnswer)) return Vt100Device;
  if (length == sizeof MoshDeviceAnswer - 1 && StartsWith(bytes, length, MoshDeviceAnswer)) return MoshDevice;
  return OtherDevice;
}

bool ParseColourReply(const uint8_t* bytes, size_t length, unsigned* index, ReplyColour* colour) {
  const uint8_t* end = BodyEnd(bytes, length);
  if (end == nullptr || !StartsWith(bytes, static_cast<size_t>(end - bytes), OscColour)) return false;
  const uint8_t* at = bytes + 4;
  unsigned number = 0;
  int digits = 0;
  while (at < end && IsDigit(*at) && digits < 3) {
    number = number * 10 + (*at++ - '0');
    ++digits;
  }
  if (digits == 0) {
    number = NumberlessColour;
  } else if (number > 15 || at == end || *at++ != ';') {
    return false;
  }
  if (!ReadColourText(at, end, colour)) return false;
  *index = number;
  return true;
}

bool AnyColourRead(const TerminalReplies& replies) {
  for (const ReplyColour& colour : replies.Colours) {
    if (colour.Read) return true;
  }
  return false;
}

namespace {

// An XTVERSION answer, "ESC P > | name version ESC \": whether it names tmux.
bool ParseVersionNamesTmux(const uint8_t* bytes, size_t length) {
  return length >= 2 && bytes[length - 2] == 0x1B && bytes[length - 1] == '\\' &&
         StartsWith(bytes, length, TmuxVersionAnswer);
}

// "ESC ] 10 ; rgb:R/G/B" or "ESC ] 11 ; ...", ended as ParseColourReply's: the
// default foreground (DefaultForeground) or background.
bool ParseDefaultColourReply(const uint8_t* bytes, size_t length, DefaultColour* which, ReplyColour* colour) {
  const uint8_t* end = BodyEnd(bytes, length);
  if (end == nullptr) return false;
  size_t body = static_cast<size_t>(end - bytes);
  bool foreground = StartsWith(bytes, body, OscForeground);
  if (!foreground && !StartsWith(bytes, body, OscBackground)) return false;
  if (!ReadColourText(bytes + 5, end, colour)) return false;
  *which = foreground ? DefaultForeground : DefaultBackground;
  return true;
}

// A cursor position report: "ESC [ row ; column R".
bool ParsePositionReport(const uint8_t* bytes, size_t length, int* row, int* column) {
  if (length < 6 || bytes[0] != 0x1B || bytes[1] != '[' || bytes[length - 1] != 'R') return false;
  int values[2] = {0, 0};
  int field = 0;
  for (size_t i = 2; i + 1 < length; ++i) {
    if (bytes[i] == ';' && field == 0 && values[0] > 0) {
      field = 1;
    } else if (IsDigit(bytes[i]) && values[field] < 10000) {
      values[field] = values[field] * 10 + (bytes[i] - '0');
    } else {
      return false;
    }
  }
  if (field != 1 || values[1] == 0) return false;
  *row = values[0];
  *column = values[1];
  return true;
}

// Takes one reply into the record: a DA1 answer, a colour, or the probe's
// position.
void TakeReplyInto(TerminalReplies& replies, const uint8_t* bytes, size_t length) {
  DeviceAnswer device = ParseDeviceAttributes(bytes, length);
  if (device != NotDeviceAttributes) {
    replies.DeviceAttributesSeen = true;
    replies.Cterm = device == CtermDevice;
    replies.Device = device;
    return;
  }
  if (ParseVersionNamesTmux(bytes, length)) {
    replies.Tmux = true;
    return;
  }
  int row = 0, column = 0;
  if (ParsePositionReport(bytes, length, &row, &column)) {
    if (row == CharsetProbeRow) replies.ProbeColumn = column;
    return;
  }
  unsigned index = 0;
  ReplyColour colour;
  if (ParseColourReply(bytes, length, &index, &colour) && index < 16) replies.Colours[index] = colour;
  DefaultColour which = DefaultForeground;
  if (ParseDefaultColourReply(bytes, length, &which, &colour)) replies.Defaults[which] = colour;
}

// The probe starts at column 1.
ProbedCharset CharsetOf(const TerminalReplies& replies) {
  if (replies.ProbeColumn == 2) return CharsetUtf8;
  if (replies.ProbeColumn == 3) return CharsetSingleBytes;
  return CharsetNotAnswered;
}

}  // namespace

// The Linux console answers no palette query. XTVERSION goes before DA1,
// which every terminal answers in order, last: its answer ends the wait.
void AppendQuery(PresenterBytes& out, const TerminalFacts& facts) {
  Replies = TerminalReplies{};
  if (!RepliesCanBeRead(facts)) return;
  AppendCharsetProbe(out);
  for (unsigned index = 0; index < 16 && !facts.LinuxConsole; ++index) {
    PresenterAppend(out, OscColour);
    PresenterAppendNumber(out, index);
    PresenterAppend(out, ";?");
    PresenterAppend(out, StringTerminator);
  }
  for (const char* osc : {OscForeground, OscBackground}) {
    if (facts.LinuxConsole) break;
    PresenterAppend(out, osc);
    PresenterAppendChar(out, '?');
    PresenterAppend(out, StringTerminator);
  }
  PresenterAppend(out, VersionQuestion);
  PresenterAppend(out, DeviceAttributesQuestion);
  Replies.QuerySent = true;
}

bool PresenterAwaitingReplies() { return Replies.QuerySent && !Replies.DeviceAttributesSeen && !Replies.Settled; }

bool RepliesQueryAwaited() { return Replies.QuerySent && !Replies.Settled && !Replies.LastAnswerCame; }

// A late reply to the start's query never changes what was settled.
bool RepliesTake(const uint8_t* bytes, size_t length) {
  if (!Replies.QuerySent) return false;
  if (ParseDeviceAttributes(bytes, length) != NotDeviceAttributes) Replies.LastAnswerCame = true;
  if (Replies.Settled) return true;
  TakeReplyInto(Replies, bytes, length);
  return false;
}

void RepliesSettle() { Replies.Settled = true; }

const TerminalReplies& RepliesLearned() { return Replies; }

bool RepliesSettled() { return Replies.Settled; }

bool PresenterTerminalUtf8(bool localeUtf8) {
  ProbedCharset charset = CharsetOf(Replies);
  return charset == CharsetNotAnswered ? localeUtf8 : charset == CharsetUtf8;
}
