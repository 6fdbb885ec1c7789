// The keyboard decoder. See keyboard.h. On a telnet link telnet commands
// are taken out of the stream before anything else; escape sequences then follow the ECMA-48
// byte classes, so that any sequence, known or not, ends where the terminal
// meant it to end and is never typed into a field.
#include "platform/host/keyboard.h"

#include "cp437/cp437.h"

namespace {

const uint8_t Esc = 0x1B;
const uint8_t Bel = 0x07;
const uint8_t Can = 0x18;
const uint8_t Sub = 0x1A;
// Telnet: Interpret As Command and the commands that matter here.
const uint8_t Iac = 255, TelnetSe = 240, TelnetBreak = 243, TelnetInterrupt = 244,
              TelnetSb = 250, TelnetWill = 251, TelnetWont = 252, TelnetDo = 253, TelnetDont = 254;
const uint8_t TelnetEcho = 1, TelnetSuppressGoAhead = 3, TelnetNaws = 31;
const size_t LongestSequence = 512;

// PC scan codes of the keys without a character.
const uint8_t ScanHome = 71, ScanUp = 72, ScanLeft = 75, ScanRight = 77, ScanEnd = 79,
              ScanDown = 80, ScanDelete = 83, ScanF1 = 59, ScanF6 = 64;

bool IsParameter(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

void Scan(KeyboardOutput& output, uint8_t scanCode) {
  output.Keys += '\0';
  output.Keys += static_cast<char>(scanCode);
}

void Key(KeyboardOutput& output, uint8_t code) { output.Keys += static_cast<char>(code); }

// The first break keeps its place among the keys.
void TakeBreak(KeyboardOutput& output) {
  if (!output.Break) output.KeysBeforeBreak = output.Keys.size();
  output.Break = true;
}

void Append(KeyboardDecoder& d, uint8_t b) {
  if (d.Sequence.size() < LongestSequence) {
    d.Sequence += static_cast<char>(b);
  } else {
    d.Overlong = true;
  }
}

void Open(KeyboardDecoder& d, KeyboardState state, uint8_t b) {
  d.State = state;
  Append(d, b);
}

void BackToGround(KeyboardDecoder& d) {
  d.State = KeyboardState::Ground;
  d.Sequence.clear();
  d.Overlong = false;
  d.AfterEscapeKey = false;
}

void BeginEscape(KeyboardDecoder& d) {
  BackToGround(d);
  d.State = KeyboardState::Escape;
  d.Sequence += static_cast<char>(Esc);
}

// The first parameter of a CSI or SS3 body: -1 when there is none.
int FirstParameter(const std::string& body) {
  int value = -1;
  for (char c : body) {
    if (c < '0' || c > '9') break;
    value = (value < 0 ? 0 : value * 10) + (c - '0');
    if (value > 9999) return 9999;
  }
  return value;
}

// CSI n ~ as xterm, the Linux console and BBS terminals send it.
void TildeKey(int parameter, KeyboardOutput& output) {
  switch (parameter) {
    case 1: case 7: Scan(output, ScanHome); return;
    case 4: case 8: Scan(output, ScanEnd); return;
    case 3: Scan(output, ScanDelete); return;
    default: break;
  }
  if (parameter >= 11 && parameter <= 15) Scan(output, ScanF1 + (parameter - 11));
  if (parameter >= 17 && parameter <= 21) Scan(output, ScanF6 + (parameter - 17));
}

// The final byte of a cursor, Home, End or F1-F4 key in CSI or SS3 form;
// false for any other.
bool LetterKey(uint8_t final, KeyboardOutput& output) {
  switch (final) {
    case 'A': Scan(output, ScanUp); return true;
    case 'B': Scan(output, ScanDown); return true;
    case 'C': Scan(output, ScanRight); return true;
    case 'D': Scan(output, ScanLeft); return true;
    case 'H': Scan(output, ScanHome); return true;
    case 'F': Scan(output, ScanEnd); return true;
    case 'P': case 'Q': case 'R': case 'S': Scan(output, ScanF1 + (final - 'P')); return true;
    default: return false;
  }
}

// A whole CSI sequence. Private-prefixed ones are the terminal's reports:
// a DA1 answer goes to the presenter, the rest are dropped.
void FinishCsi(KeyboardDecoder& d, uint8_t final, KeyboardOutput& output) {
  std::string body = d.Sequence.substr(2);
  bool overlong = d.Overlong;
  BackToGround(d);
  if (overlong) return;
  char prefix = body.empty() ? 0 : body[0];
  if (prefix == '?' || prefix == '=' || prefix == '<' || prefix == '>') {
    bool da1 = (prefix == '?' || prefix == '=') && final == 'c';
    if (da1) output.Replies.push_back("\x1b[" + body + static_cast<char>(final));
    return;
  }
  for (char c : body) {
    if (IsIntermediate(static_cast<uint8_t>(c))) return;
  }
  if (final == 'M' && body.empty()) {
    // An X10 mouse report: three coordinate characters follow, any bytes.
    d.State = KeyboardState::Mouse;
    d.MouseMissing = 3;
    d.MouseContinued = false;
    return;
  }
  int first = FirstParameter(body);
  if (final == '~') {
    TildeKey(first, output);
  } else if (final == 'K') {
    Scan(output, ScanEnd);
  } else if (final >= 'P' && final <= 'S') {
    // With a first parameter other than 1 this is a cursor position report,
    // the answer to the charset probe.
    if (first <= 1) {
      LetterKey(final, output);
    } else if (final == 'R') {
      output.Replies.push_back("\x1b[" + body + 'R');
    }
  } else {
    LetterKey(final, output);
  }
}

void FinishSs3(KeyboardDecoder& d, uint8_t final, KeyboardOutput& output) {
  BackToGround(d);
  // Keypad Enter in application mode.
  if (final == 'M') {
    Key(output, 13);
    return;
  }
  LetterKey(final, output);
}

// The reply is handed on ended by ESC \ when it was ended by ESC alone
// (rxvt-unicode ends its answer to an ESC \ ended query so).
void FinishOsc(KeyboardDecoder& d, KeyboardOutput& output) {
  if (!d.Overlong) {
    if (d.Sequence.back() == static_cast<char>(Esc)) d.Sequence += '\\';
    output.Replies.push_back(d.Sequence);
  }
  BackToGround(d);
}

// A UTF-8 continuation byte while a character is being put together.
void Utf8Continue(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  d.Utf8Code = (d.Utf8Code << 6) | (b & 0x3F);
  if (--d.Utf8Missing > 0) return;
  uint32_t c = d.Utf8Code;
  bool valid = c >= d.Utf8Least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  int code = valid ? UnicodeToCp437(c) : -1;
  if (code >= 0) Key(output, static_cast<uint8_t>(code));
}

// The first byte of a UTF-8 character above ASCII; stray and impossible
// bytes are dropped.
void Utf8Begin(KeyboardDecoder& d, uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) {
    d.Utf8Missing = 1;
    d.Utf8Code = b & 0x1F;
    d.Utf8Least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    d.Utf8Missing = 2;
    d.Utf8Code = b & 0x0F;
    d.Utf8Least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    d.Utf8Missing = 3;
    d.Utf8Code = b & 0x07;
    d.Utf8Least = 0x10000;
  }
}

void GroundByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (d.Utf8Missing > 0) {
    if (b >= 0x80 && b <= 0xBF) {
      Utf8Continue(d, b, output);
      return;
    }
    d.Utf8Missing = 0;
  }
  bool afterCr = d.AfterCr;
  d.AfterCr = false;
  if (b == 0) return;
  if (b == '\n') {
    if (!afterCr) Key(output, 13);
    return;
  }
  if (b == '\r') {
    Key(output, 13);
    d.AfterCr = true;
  } else if (b == Esc) {
    BeginEscape(d);
  } else if (b == 127 || b == 8) {
    Key(output, 8);
  } else if (b == 3) {
    TakeBreak(output);
  } else if (b == 12) {
    output.Redraw = true;
  } else if (b < 0x80 || !d.Utf8) {
    Key(output, b);
  } else {
    Utf8Begin(d, b);
  }
}

// DCS, SOS, PM and APC: strings that only a terminal sends, to their end.
bool OpensControlString(uint8_t b) { return b == 'P' || b == 'X' || b == '^' || b == '_'; }

// An Escape that no sequence follows is no key of ours and is dropped.
void EscapeByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (b == '[') {
    Open(d, KeyboardState::Csi, b);
  } else if (b == 'O') {
    Open(d, KeyboardState::Ss3, b);
  } else if (b == ']') {
    Open(d, KeyboardState::Osc, b);
  } else if (OpensControlString(b)) {
    Open(d, KeyboardState::ControlString, b);
  } else if (b == Esc) {
    BeginEscape(d);
  } else if (IsIntermediate(b)) {
    Open(d, KeyboardState::EscapeIntermediate, b);
  } else if (b >= 0x30 && b <= 0x7E) {
    // A two-byte escape, such as Alt with a letter: no key of ours.
    BackToGround(d);
  } else {
    BackToGround(d);
    GroundByte(d, b, output);
  }
}

// What followed the Escape key alone was typed, not a key's sequence: its
// bytes, ESC left out, are typed as they came.
void TypeSequence(KeyboardDecoder& d, KeyboardOutput& output) {
  std::string typed = d.Sequence.substr(1);
  BackToGround(d);
  for (char c : typed) GroundByte(d, static_cast<uint8_t>(c), output);
}

// The parameters (digits and ";" only) and final byte of a key's CSI or SS3
// sequence, as terminals send them for the keys, with or without modifiers.
bool EndsAsKey(const std::string& body, uint8_t final, const char* finals) {
  for (char c : body) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  for (const char* f = finals; *f != 0; ++f) {
    if (*f == static_cast<char>(final)) return true;
  }
  return false;
}

const char* const CsiKeyFinals = "ABCDEFGHKPQRSZ~";
// rxvt-unicode sends its Ctrl-arrows as SS3 a to d.
const char* const Ss3KeyFinals = "ABCDEFHMPQRSabcd";

// After the Escape key alone, a sequence that ends as no key was typed.
// The body is what follows the sequence's introducer ("[", "O" or "[[").
bool TypedAfterEscapeKey(KeyboardDecoder& d, size_t introducer, uint8_t final, const char* finals,
                         KeyboardOutput& output) {
  if (!d.AfterEscapeKey || EndsAsKey(d.Sequence.substr(1 + introducer), final, finals)) return false;
  Append(d, final);
  TypeSequence(d, output);
  return true;
}

// A byte that cannot belong to the sequence under way ends it unfinished:
// the sequence is dropped (typed, when it followed the Escape key alone) and
// the byte counts on its own.
void Abandon(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (d.AfterEscapeKey) {
    TypeSequence(d, output);
  } else {
    BackToGround(d);
  }
  if (b == Esc) {
    BeginEscape(d);
  } else {
    GroundByte(d, b, output);
  }
}

void CsiByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (b == '[' && d.Sequence.size() == 2) {
    Open(d, KeyboardState::CsiLinux, b);
  } else if (IsParameter(b) || IsIntermediate(b)) {
    Append(d, b);
  } else if (IsFinal(b)) {
    if (!TypedAfterEscapeKey(d, 1, b, CsiKeyFinals, output)) FinishCsi(d, b, output);
  } else {
    Abandon(d, b, output);
  }
}

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
void CsiLinuxByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (!IsFinal(b)) {
    Abandon(d, b, output);
    return;
  }
  if (TypedAfterEscapeKey(d, 2, b, "ABCDE", output)) return;
  BackToGround(d);
  if (b >= 'A' && b <= 'E') Scan(output, ScanF1 + (b - 'A'));
}

void Ss3Byte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (IsParameter(b)) {
    Append(d, b);
  } else if (IsFinal(b)) {
    if (!TypedAfterEscapeKey(d, 1, b, Ss3KeyFinals, output)) FinishSs3(d, b, output);
  } else {
    Abandon(d, b, output);
  }
}

// The ESC ended its read: it may have been the Escape key by itself.
void LoneEscapeByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  bool goesOn = b == '[' || b == 'O' || (d.RepliesAwaited && (b == ']' || OpensControlString(b)));
  if (goesOn) {
    d.State = KeyboardState::Escape;
    EscapeByte(d, b, output);
    d.AfterEscapeKey = !d.RepliesAwaited && (b == '[' || b == 'O');
    return;
  }
  BackToGround(d);
  GroundByte(d, b, output);
}

void IntermediateByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (IsIntermediate(b)) {
    Append(d, b);
  } else if (b >= 0x30 && b <= 0x7E) {
    BackToGround(d);
  } else {
    Abandon(d, b, output);
  }
}

// An OSC string ends at BEL or ESC \. CAN and SUB cancel it; any other
// control code means it was never a reply (Alt-] and then typing).
void OscByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (b == Bel) {
    Append(d, b);
    FinishOsc(d, output);
  } else if (b == Esc) {
    Open(d, KeyboardState::OscEscape, b);
  } else if (b == Can || b == Sub) {
    BackToGround(d);
  } else if (b < 0x20) {
    Abandon(d, b, output);
  } else {
    Append(d, b);
  }
}

bool OscIsReply(const KeyboardDecoder& d) {
  return d.Sequence.size() > 2 && d.Sequence[2] >= '0' && d.Sequence[2] <= '9';
}

// ESC \ ends the string; an ESC that something else follows ended it
// alone. After a reply (its body begins with a number) the next byte is
// the next input, typed or the next sequence's ESC; after a string that
// was no reply (Alt-] and typing) that ESC opened a key's sequence.
void OscEscapeByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (b == '\\') {
    Append(d, b);
    FinishOsc(d, output);
    return;
  }
  bool reply = OscIsReply(d);
  FinishOsc(d, output);
  if (reply) {
    GroundByte(d, b, output);
  } else {
    BeginEscape(d);
    EscapeByte(d, b, output);
  }
}

// A reply whose ESC came last in a read was taken as ended by that ESC;
// a "\\" that comes next was the rest of its ST.
void ReplyEscapeByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  BackToGround(d);
  if (b != '\\') GroundByte(d, b, output);
}

// A control string is counted through to its end (ST, or BEL as for OSC);
// only an XTVERSION answer (DCS > | ...) is handed on, ended by ESC \\,
// the rest dropped. CAN and SUB cancel it; another control code means it
// was never one (Alt-P and then typing).
void FinishControlString(KeyboardDecoder& d, KeyboardOutput& output) {
  if (!d.Overlong && d.Sequence.compare(0, 4, "\x1bP>|") == 0) output.Replies.push_back(d.Sequence + "\x1b\\");
  BackToGround(d);
}

void ControlStringByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (b == Bel) {
    FinishControlString(d, output);
  } else if (b == Can || b == Sub) {
    BackToGround(d);
  } else if (b == Esc) {
    d.State = KeyboardState::ControlStringEscape;
  } else if (b < 0x20) {
    Abandon(d, b, output);
  } else {
    Append(d, b);
  }
}

void ControlStringEscapeByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (b == '\\') {
    FinishControlString(d, output);
    return;
  }
  BeginEscape(d);
  EscapeByte(d, b, output);
}

// The coordinates of an X10 mouse report, three characters of any value; in
// UTF-8 a coordinate above 95 takes two bytes.
void MouseByte(KeyboardDecoder& d, uint8_t b) {
  if (d.MouseContinued) {
    d.MouseContinued = false;
  } else {
    d.MouseContinued = d.Utf8 && b >= 0xC2 && b <= 0xDF;
  }
  if (!d.MouseContinued && --d.MouseMissing == 0) BackToGround(d);
}

void DecodeByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  switch (d.State) {
    case KeyboardState::Ground: GroundByte(d, b, output); break;
    case KeyboardState::Escape: EscapeByte(d, b, output); break;
    case KeyboardState::LoneEscape: LoneEscapeByte(d, b, output); break;
    case KeyboardState::EscapeIntermediate: IntermediateByte(d, b, output); break;
    case KeyboardState::Csi: CsiByte(d, b, output); break;
    case KeyboardState::CsiLinux: CsiLinuxByte(d, b, output); break;
    case KeyboardState::Ss3: Ss3Byte(d, b, output); break;
    case KeyboardState::Osc: OscByte(d, b, output); break;
    case KeyboardState::OscEscape: OscEscapeByte(d, b, output); break;
    case KeyboardState::ReplyEscape: ReplyEscapeByte(d, b, output); break;
    case KeyboardState::ControlString: ControlStringByte(d, b, output); break;
    case KeyboardState::ControlStringEscape: ControlStringEscapeByte(d, b, output); break;
    case KeyboardState::Mouse: MouseByte(d, b); break;
  }
}

// Telnet, RFC 854: IAC and a command, IAC with an option negotiation, or IAC
// SB ... IAC SE, are taken out; IAC IAC is the byte 255. Interrupt Process
// and Break are what a telnet client sends for the caller's Ctrl-C and
// Break keys. An IAC before any other byte is no command: the byte 255
// typed in code page 437, and the byte after it.
void TelnetCommand(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  d.Telnet = TelnetState::Data;
  if (b == Iac || b < TelnetSe) {
    DecodeByte(d, Iac, output);
    if (b != Iac) DecodeByte(d, b, output);
  } else if (b == TelnetInterrupt || b == TelnetBreak) {
    TakeBreak(output);
  } else if (b == TelnetSb) {
    d.Telnet = TelnetState::Subnegotiation;
    d.Subnegotiation.clear();
  } else if (b >= TelnetWill) {
    d.Telnet = TelnetState::Option;
    d.TelnetVerb = b;
  }
}

void AppendTelnetAnswer(KeyboardOutput& output, uint8_t verb, uint8_t option) {
  output.TelnetAnswers += static_cast<char>(Iac);
  output.TelnetAnswers += static_cast<char>(verb);
  output.TelnetAnswers += static_cast<char>(option);
}

// A request to enable an option on one side, as RFC 1143 answers it: agreed
// to once (no answer when it was asked for or is on already), refused once.
void TelnetEnable(OptionState& state, bool wanted, uint8_t agree, uint8_t refuse, uint8_t option,
                  KeyboardOutput& output) {
  switch (state) {
    case OptionState::Yes:
    case OptionState::Refused: return;
    case OptionState::WantYes: state = OptionState::Yes; return;
    case OptionState::No:
      state = wanted ? OptionState::Yes : OptionState::Refused;
      AppendTelnetAnswer(output, wanted ? agree : refuse, option);
      return;
  }
}

// A request to disable one: an option that was on is acknowledged as off.
void TelnetDisable(OptionState& state, uint8_t acknowledge, uint8_t option, KeyboardOutput& output) {
  if (state == OptionState::Yes) AppendTelnetAnswer(output, acknowledge, option);
  if (state != OptionState::Refused) state = OptionState::No;
}

// The program offers ECHO and SUPPRESS-GO-AHEAD and asks for NAWS; any
// other option the client offers or asks for is refused.
void TelnetOption(KeyboardDecoder& d, uint8_t option, KeyboardOutput& output) {
  d.Telnet = TelnetState::Data;
  bool ours = option == TelnetEcho || option == TelnetSuppressGoAhead;
  switch (d.TelnetVerb) {
    case TelnetWill:
      if (option == TelnetNaws) output.WindowSizeOffered = true;
      TelnetEnable(d.Theirs[option], option == TelnetNaws, TelnetDo, TelnetDont, option, output);
      break;
    case TelnetDo: TelnetEnable(d.Ours[option], ours, TelnetWill, TelnetWont, option, output); break;
    case TelnetWont:
      if (option == TelnetNaws) output.WindowSizeSettled = true;
      TelnetDisable(d.Theirs[option], TelnetDont, option, output);
      break;
    case TelnetDont: TelnetDisable(d.Ours[option], TelnetWont, option, output); break;
  }
}

// NAWS: two bytes of width, two of height; 0 means the client does not know.
void SubnegotiationEnded(KeyboardDecoder& d, KeyboardOutput& output) {
  const std::string& s = d.Subnegotiation;
  if (s.size() != 5 || static_cast<uint8_t>(s[0]) != TelnetNaws) return;
  int columns = static_cast<uint8_t>(s[1]) << 8 | static_cast<uint8_t>(s[2]);
  int rows = static_cast<uint8_t>(s[3]) << 8 | static_cast<uint8_t>(s[4]);
  output.WindowSizeSettled = true;
  if (columns == 0 || rows == 0) return;
  output.WindowColumns = columns;
  output.WindowRows = rows;
}

// A subnegotiation grown past its bound lost its SE: the byte that does
// not fit is input again.
void SubnegotiationByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  if (d.Subnegotiation.size() < LongestSubnegotiation) {
    d.Subnegotiation += static_cast<char>(b);
    return;
  }
  d.Telnet = TelnetState::Data;
  d.Subnegotiation.clear();
  DecodeByte(d, b, output);
}

// Within a subnegotiation IAC SE ends it and IAC IAC is the byte 255; an
// IAC with any other command means the SE was lost, and the command counts.
void SubnegotiationCommandByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  d.Telnet = TelnetState::Subnegotiation;
  if (b == Iac) {
    SubnegotiationByte(d, b, output);
  } else if (b == TelnetSe) {
    d.Telnet = TelnetState::Data;
    SubnegotiationEnded(d, output);
  } else {
    TelnetCommand(d, b, output);
  }
}

void TelnetByte(KeyboardDecoder& d, uint8_t b, KeyboardOutput& output) {
  switch (d.Telnet) {
    case TelnetState::Data:
      if (b == Iac) {
        d.Telnet = TelnetState::Command;
      } else {
        DecodeByte(d, b, output);
      }
      break;
    case TelnetState::Command: TelnetCommand(d, b, output); break;
    case TelnetState::Option: TelnetOption(d, b, output); break;
    case TelnetState::Subnegotiation:
      if (b == Iac) {
        d.Telnet = TelnetState::SubnegotiationCommand;
      } else {
        SubnegotiationByte(d, b, output);
      }
      break;
    case TelnetState::SubnegotiationCommand: SubnegotiationCommandByte(d, b, output); break;
  }
}

// In code page 437, a UTF-8 character whose bytes came whole in one read is
// the key of a UTF-8 terminal behind a BBS that converts only what the door
// sends: it is taken as that character. A person at a code page 437
// terminal types one key a read, so a lead byte with its continuation bytes
// in one read is no typing of theirs. The bytes the character took, or 0.
// The lead byte and its continuation bytes go through the UTF-8 decoder's
// own steps, on a copy, so that nothing changes when they make no character.
size_t TakeUtf8InCp437(KeyboardDecoder& d, const uint8_t* bytes, size_t length, KeyboardOutput& output) {
  bool telnetData = !d.TelnetLink || d.Telnet == TelnetState::Data;
  if (d.Utf8 || d.State != KeyboardState::Ground || !telnetData) return 0;
  KeyboardDecoder trial = d;
  Utf8Begin(trial, bytes[0]);
  size_t size = 1 + static_cast<size_t>(trial.Utf8Missing);
  if (size == 1 || size > length) return 0;
  KeyboardOutput character;
  for (size_t i = 1; i < size; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    Utf8Continue(trial, bytes[i], character);
  }
  if (character.Keys.empty()) return 0;
  d.AfterCr = false;
  output.Keys += character.Keys;
  return size;
}

}  // namespace

void KeyboardStart(KeyboardDecoder& decoder, bool utf8, bool telnetLink) {
  decoder = KeyboardDecoder();
  decoder.Utf8 = utf8;
  decoder.TelnetLink = telnetLink;
  if (!telnetLink) return;
  // What the host offers and asks for at the start.
  decoder.Ours[TelnetEcho] = decoder.Ours[TelnetSuppressGoAhead] = OptionState::WantYes;
  decoder.Theirs[TelnetNaws] = OptionState::WantYes;
}

void KeyboardTellUtf8(KeyboardDecoder& decoder, bool utf8) { decoder.Utf8 = utf8; }

// At the end of what arrived: a reply that a lone ESC ends (rxvt-unicode's)
// must not wait for more input that may never come, so it is taken; an ESC
// last may have been the Escape key alone; an escape with an intermediate
// byte is no key's sequence that a link splits, but Alt with a key.
void KeyboardFeed(KeyboardDecoder& decoder, const uint8_t* bytes, size_t length, KeyboardOutput& output) {
  for (size_t i = 0; i < length; ++i) {
    size_t taken = TakeUtf8InCp437(decoder, bytes + i, length - i, output);
    if (taken > 0) {
      i += taken - 1;
    } else if (decoder.TelnetLink) {
      TelnetByte(decoder, bytes[i], output);
    } else {
      DecodeByte(decoder, bytes[i], output);
    }
  }
  if (decoder.State == KeyboardState::OscEscape && OscIsReply(decoder)) {
    FinishOsc(decoder, output);
    decoder.State = KeyboardState::ReplyEscape;
  } else if (decoder.State == KeyboardState::Escape) {
    decoder.State = KeyboardState::LoneEscape;
  } else if (decoder.State == KeyboardState::EscapeIntermediate) {
    BackToGround(decoder);
  }
}
