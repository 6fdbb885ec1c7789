// The presenter's frames: shadow, means, palette and bytes. See
// presenter_frame.h. Calls the emulated PC and the code page 437 table.
#include "platform/host/presenter_frame.h"

#include <csignal>
#include <cstring>

#include "cp437/cp437.h"
#include "platform/pc/pc.h"

namespace {

const int Columns = 80;
const int MostRows = 25;
const int FewestRows = 24;  // row 25 is blank on every screen: clip it

// A colour as the shadow and the SGR state keep it: an SGR colour index
// (ANSI order) or, in 24-bit colour, 0xRRGGBB.
const uint32_t UnknownColour = 0xFFFFFFFF;  // what the terminal shows is not known
const uint32_t AnyColour = 0xFFFFFFFE;      // a blank's foreground: never seen

struct ShownCell {
  uint8_t Code;  // what was sent: a blank is always a space
  uint32_t Foreground;
  uint32_t Background;
};

// One colour of the terminal's own palette, as its reply gave it.
struct ReplyColour {
  bool Read;
  uint8_t Rgb[3];  // scaled to six bits
  char Text[20];   // "rgb:R/G/B", sent back at the end exactly as read
};

PresenterMeans Means;
bool QuerySent;
bool DeviceAttributesSeen;
bool Settled;
bool Stopped;
ReplyColour Replies[16];  // by SGR colour index

// The terminal's palette as last set, by PC text colour.
uint8_t SentRgb[16][3];
bool SentKnown[16];
bool ColourChanged[16];

// MeansHeldBack: the text colours at settle, and whether the machine's
// screen is shown (false from a black display to the end of a fade-in).
uint8_t SettledRgb[16][3];
bool Revealed;

ShownCell Shown[Columns * MostRows];
bool Cleared;  // since start or the last resize
bool SmallNoticeShown;
uint32_t SgrForeground;
uint32_t SgrBackground;
bool SgrBright;  // foreground 90-97, which the Linux console shows as bold
bool PlaceKnown;
bool CursorYielded;  // bytes written past the presenter left the cursor elsewhere
int PlaceColumn;
int PlaceRow;
int CursorShown;  // -1 not known, else 0 or 1

// Handed to a crash-signal handler, once complete.
char SettledRestore[1024];
size_t SettledRestoreLength;
volatile sig_atomic_t SettledRestoreReady;

// PC colours are in CGA order (1 blue, 4 red), SGR and OSC 4 indices in
// ANSI order (1 red, 4 blue): bits 0 and 2 swap, both ways.
uint8_t AnsiIndex(uint8_t colour) {
  return static_cast<uint8_t>((colour & 0x0A) | ((colour & 1) << 2) | ((colour >> 2) & 1));
}

uint8_t* TextColourRgb(uint8_t colour) { return PcDac[PcAttributeMap[colour]]; }

uint8_t EightBits(uint8_t sixBits) { return static_cast<uint8_t>((sixBits * 255 + 31) / 63); }

uint32_t TrueColourOf(uint8_t colour) {
  const uint8_t* rgb = TextColourRgb(colour);
  return (uint32_t(EightBits(rgb[0])) << 16) | (uint32_t(EightBits(rgb[1])) << 8) | EightBits(rgb[2]);
}

void AppendNumber(std::string& out, unsigned number) { out += std::to_string(number); }

void AppendHexByte(std::string& out, uint8_t value) {
  static const char Digits[] = "0123456789abcdef";
  out += Digits[value >> 4];
  out += Digits[value & 15];
}

void ForgetShownCells() {
  for (ShownCell& cell : Shown) cell = ShownCell{0, UnknownColour, UnknownColour};
  SgrForeground = UnknownColour;
  SgrBackground = UnknownColour;
  SgrBright = false;
  PlaceKnown = false;
}

// Replies ------------------------------------------------------------------

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

int HexValue(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// CSI ? ... c or CSI = ... c.
bool IsDeviceAttributes(const uint8_t* bytes, size_t length) {
  if (length < 4 || bytes[0] != 0x1B || bytes[1] != '[') return false;
  if ((bytes[2] != '?' && bytes[2] != '=') || bytes[length - 1] != 'c') return false;
  for (size_t i = 3; i + 1 < length; ++i) {
    if (!IsDigit(bytes[i]) && bytes[i] != ';') return false;
  }
  return true;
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

// "ESC ] 4 ; i ; rgb:R/G/B" ended by ESC \ or BEL; i 0..15.
bool ReadColourReply(const uint8_t* bytes, size_t length) {
  const uint8_t* end = bytes + length;
  if (length >= 2 && end[-2] == 0x1B && end[-1] == '\\') {
    end -= 2;
  } else if (length >= 1 && end[-1] == 0x07) {
    end -= 1;
  } else {
    return false;
  }
  const uint8_t* at = bytes;
  if (end - at < 4 || std::memcmp(at, "\x1b]4;", 4) != 0) return false;
  at += 4;
  unsigned index = 0;
  int digits = 0;
  while (at < end && IsDigit(*at) && digits < 3) {
    index = index * 10 + (*at++ - '0');
    ++digits;
  }
  if (digits == 0 || index > 15 || at == end || *at++ != ';') return false;
  const uint8_t* text = at;
  if (end - at < 4 || std::memcmp(at, "rgb:", 4) != 0) return false;
  at += 4;
  uint8_t rgb[3];
  for (int c = 0; c < 3; ++c) {
    if (c > 0 && (at == end || *at++ != '/')) return false;
    if (!ReadComponent(at, end, &rgb[c])) return false;
  }
  if (at != end) return false;
  ReplyColour& reply = Replies[index];
  reply.Read = true;
  std::memcpy(reply.Rgb, rgb, 3);
  size_t textLength = static_cast<size_t>(end - text);
  std::memcpy(reply.Text, text, textLength);
  reply.Text[textLength] = 0;
  return true;
}

// Palette ------------------------------------------------------------------

std::string PaletteSequence(uint8_t colour, const uint8_t* rgb) {
  std::string out;
  uint8_t index = AnsiIndex(colour);
  if (Means == MeansLinuxPalette) {
    out += "\x1b]P";
    out += "0123456789abcdef"[index];
    for (int c = 0; c < 3; ++c) AppendHexByte(out, EightBits(rgb[c]));
  } else {
    out += "\x1b]4;";
    AppendNumber(out, index);
    out += ";rgb:";
    for (int c = 0; c < 3; ++c) {
      if (c > 0) out += '/';
      AppendHexByte(out, EightBits(rgb[c]));
    }
    out += "\x1b\\";
  }
  return out;
}

// The terminal's colours from the DAC, for those that changed. A colour
// that darkens is set before the cells are drawn and one that brightens
// after, so that a terminal without synchronized updates never shows new
// cells in old colours on a fade's turn.
void SendPalette(std::string& before, std::string& after) {
  if (Means != MeansTerminalPalette && Means != MeansLinuxPalette) return;
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const uint8_t* rgb = TextColourRgb(colour);
    if (SentKnown[colour] && std::memcmp(rgb, SentRgb[colour], 3) == 0) continue;
    int now = rgb[0] + rgb[1] + rgb[2];
    int was = SentRgb[colour][0] + SentRgb[colour][1] + SentRgb[colour][2];
    bool brightens = SentKnown[colour] && now > was;
    (brightens ? after : before) += PaletteSequence(colour, rgb);
    std::memcpy(SentRgb[colour], rgb, 3);
    SentKnown[colour] = true;
    ColourChanged[colour] = true;
  }
}

// Every colour that the run changed (or, for a crash, could have changed)
// back as the terminal had it: read ones as read, others reset.
std::string PaletteRestore(bool everyColour) {
  std::string out;
  bool any = false;
  for (uint8_t index = 0; index < 16; ++index) {
    uint8_t colour = AnsiIndex(index);
    if (!everyColour && !ColourChanged[colour]) continue;
    any = true;
    if (Means != MeansTerminalPalette) continue;
    const ReplyColour& reply = Replies[index];
    out += reply.Read ? "\x1b]4;" : "\x1b]104;";
    AppendNumber(out, index);
    if (reply.Read) {
      out += ';';
      out += reply.Text;
    }
    out += "\x1b\\";
  }
  if (Means == MeansLinuxPalette && any) out += "\x1b]R";
  return out;
}

void PrepareEmergencyRestore() {
  std::string bytes = "\x1b[?2026l" + PaletteRestore(true) + "\x1b[0m\x1b[?25h";
  SettledRestoreReady = 0;
  std::memcpy(SettledRestore, bytes.data(), bytes.size());
  SettledRestoreLength = bytes.size();
  SettledRestoreReady = 1;
}

// Held back: a black display hides the screen, and only the colours of
// settle, reached again, show it.
void FollowHeldBackDisplay() {
  bool black = true;
  bool settled = true;
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const uint8_t* rgb = TextColourRgb(colour);
    if (rgb[0] || rgb[1] || rgb[2]) black = false;
    if (std::memcmp(rgb, SettledRgb[colour], 3) != 0) settled = false;
  }
  if (black) Revealed = false;
  if (settled) Revealed = true;
}

// Cells --------------------------------------------------------------------

bool IsBlank(uint8_t code, bool utf8) {
  if (code == ' ' || code == 0 || code == 255) return true;
  // Raw bytes below 32 and DEL would act as controls, not glyphs.
  return !utf8 && (code < 32 || code == 127);
}

ShownCell WantedCell(int index, bool utf8) {
  if (Means == MeansHeldBack && !Revealed) return ShownCell{' ', AnyColour, 0};
  uint8_t code = PcScreenMemory[index * 2];
  uint8_t attribute = PcScreenMemory[index * 2 + 1];
  uint8_t foreground = attribute & 0x0F;
  uint8_t background = (attribute >> 4) & 0x07;
  ShownCell cell;
  cell.Code = code;
  if (Means == MeansTrueColour) {
    cell.Foreground = TrueColourOf(foreground);
    cell.Background = TrueColourOf(background);
  } else {
    cell.Foreground = AnsiIndex(foreground);
    cell.Background = AnsiIndex(background);
  }
  if (IsBlank(code, utf8)) {
    cell.Code = ' ';
    cell.Foreground = AnyColour;
  }
  return cell;
}

bool Matches(const ShownCell& shown, const ShownCell& wanted) {
  return shown.Code == wanted.Code && shown.Background == wanted.Background &&
         (wanted.Foreground == AnyColour || shown.Foreground == wanted.Foreground);
}

void MoveTo(std::string& out, int column, int row) {
  if (PlaceKnown && PlaceRow == row && PlaceColumn == column) return;
  if (PlaceKnown && PlaceRow == row) {
    int distance = column > PlaceColumn ? column - PlaceColumn : PlaceColumn - column;
    out += "\x1b[";
    if (distance > 1) AppendNumber(out, static_cast<unsigned>(distance));
    out += column > PlaceColumn ? 'C' : 'D';
  } else {
    out += "\x1b[";
    AppendNumber(out, static_cast<unsigned>(row + 1));
    if (column > 0) {
      out += ';';
      AppendNumber(out, static_cast<unsigned>(column + 1));
    }
    out += 'H';
  }
  PlaceKnown = true;
  PlaceColumn = column;
  PlaceRow = row;
}

void AppendColourParameter(std::string& parameters, uint32_t colour, bool foreground) {
  if (!parameters.empty()) parameters += ';';
  if (Means == MeansTrueColour) {
    parameters += foreground ? "38;2;" : "48;2;";
    AppendNumber(parameters, (colour >> 16) & 0xFF);
    parameters += ';';
    AppendNumber(parameters, (colour >> 8) & 0xFF);
    parameters += ';';
    AppendNumber(parameters, colour & 0xFF);
  } else if (!foreground) {
    AppendNumber(parameters, 40 + colour);
  } else if (colour >= 8) {
    AppendNumber(parameters, 90 + colour - 8);
    SgrBright = true;
  } else {
    if (SgrBright) parameters += "22;";
    AppendNumber(parameters, 30 + colour);
    SgrBright = false;
  }
}

void SetColours(std::string& out, const ShownCell& wanted) {
  std::string parameters;
  if (wanted.Foreground != AnyColour && wanted.Foreground != SgrForeground) {
    AppendColourParameter(parameters, wanted.Foreground, true);
    SgrForeground = wanted.Foreground;
  }
  if (wanted.Background != SgrBackground) {
    AppendColourParameter(parameters, wanted.Background, false);
    SgrBackground = wanted.Background;
  }
  if (parameters.empty()) return;
  out += "\x1b[";
  out += parameters;
  out += 'm';
}

void AppendGlyph(std::string& out, uint8_t code, bool utf8) {
  if (utf8) {
    out += Cp437ToUtf8(code);
  } else {
    out += static_cast<char>(code);
  }
}

void DrawCells(std::string& out, int rows, bool utf8) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      int index = row * Columns + column;
      ShownCell wanted = WantedCell(index, utf8);
      if (Matches(Shown[index], wanted)) continue;
      MoveTo(out, column, row);
      SetColours(out, wanted);
      AppendGlyph(out, wanted.Code, utf8);
      Shown[index] = ShownCell{wanted.Code, SgrForeground, SgrBackground};
      // After the last column an 80-column terminal waits to wrap.
      PlaceColumn = column + 1;
      if (PlaceColumn == Columns) PlaceKnown = false;
    }
  }
}

int CursorToShow(int rows) { return !PcCursorHidden() && PcCursorRow < rows && PcCursorColumn < Columns; }

// A cursor that goes away goes before anything is drawn, so a terminal
// without synchronized updates never shows it wandering over the frame.
void HideCursorFirst(std::string& out, int rows) {
  if (CursorToShow(rows) || CursorShown == 0) return;
  out += "\x1b[?25l";
  CursorShown = 0;
}

void PlaceCursor(std::string& out, int rows) {
  int shown = CursorToShow(rows);
  if (shown) MoveTo(out, PcCursorColumn, PcCursorRow);
  if (CursorShown != shown) {
    out += shown ? "\x1b[?25h" : "\x1b[?25l";
    CursorShown = shown;
  }
}

bool TooSmall(const TerminalFacts& facts) {
  return facts.Columns < Columns || facts.Rows < FewestRows;
}

int ShownRows(const TerminalFacts& facts) { return facts.Rows >= MostRows ? MostRows : FewestRows; }

std::string SmallNotice(const TerminalFacts& facts) {
  std::string out = "\x1b[0m\x1b[2J\x1b[Hzorvapp needs a terminal of at least 80x24; this one is ";
  AppendNumber(out, static_cast<unsigned>(facts.Columns));
  out += 'x';
  AppendNumber(out, static_cast<unsigned>(facts.Rows));
  out += '.';
  ForgetShownCells();
  return out;
}

std::string Synchronized(const std::string& body) {
  if (body.empty()) return body;
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

// A terminal on only one side (keys piped in to a terminal, or a terminal's
// keys with the output piped away) cannot hand its replies back to us:
// asking would only leave them for the shell.
bool RepliesCanBeRead(const TerminalFacts& facts) { return facts.InputIsTerminal == facts.OutputIsTerminal; }

}  // namespace

std::string BeginPresenting(const TerminalFacts& facts) {
  Means = MeansUndecided;
  QuerySent = false;
  DeviceAttributesSeen = false;
  Settled = false;
  Stopped = false;
  std::memset(Replies, 0, sizeof Replies);
  std::memset(SentKnown, 0, sizeof SentKnown);
  std::memset(ColourChanged, 0, sizeof ColourChanged);
  Revealed = true;
  Cleared = false;
  SmallNoticeShown = false;
  CursorShown = -1;
  CursorYielded = false;
  ForgetShownCells();
  SettledRestoreReady = 0;
  if (facts.LinuxConsole || !RepliesCanBeRead(facts)) return "";
  std::string query;
  for (unsigned index = 0; index < 16; ++index) {
    query += "\x1b]4;";
    AppendNumber(query, index);
    query += ";?\x1b\\";
  }
  query += "\x1b[c";
  QuerySent = true;
  return query;
}

bool RepliesAwaited() { return QuerySent && !DeviceAttributesSeen && !Settled; }

void TakeTerminalReply(const uint8_t* bytes, size_t length) {
  if (!QuerySent || Settled) return;
  if (IsDeviceAttributes(bytes, length)) {
    DeviceAttributesSeen = true;
    return;
  }
  ReadColourReply(bytes, length);
}

PresenterMeans SettleMeans(const TerminalFacts& facts) {
  if (Settled) return Means;
  Settled = true;
  bool anyRead = false;
  for (const ReplyColour& reply : Replies) anyRead = anyRead || reply.Read;
  if (anyRead) {
    Means = MeansTerminalPalette;
  } else if (facts.LinuxConsole) {
    Means = MeansLinuxPalette;
  } else if (facts.TrueColour) {
    Means = MeansTrueColour;
  } else {
    Means = MeansHeldBack;
  }
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const ReplyColour& reply = Replies[AnsiIndex(colour)];
    if (Means == MeansTerminalPalette && reply.Read) {
      std::memcpy(TextColourRgb(colour), reply.Rgb, 3);
      std::memcpy(SentRgb[colour], reply.Rgb, 3);
      SentKnown[colour] = true;
    }
    std::memcpy(SettledRgb[colour], TextColourRgb(colour), 3);
  }
  PrepareEmergencyRestore();
  return Means;
}

std::string FrameBytes(const TerminalFacts& facts, bool resized) {
  if (!Settled || Stopped) return "";
  if (resized) {
    Cleared = false;
    SmallNoticeShown = false;
  }
  if (TooSmall(facts)) {
    if (SmallNoticeShown) return "";
    SmallNoticeShown = true;
    Cleared = false;
    return Synchronized(SmallNotice(facts));
  }
  std::string body;
  HideCursorFirst(body, ShownRows(facts));
  if (!Cleared) {
    body += "\x1b[0m\x1b[2J";
    ForgetShownCells();
    Cleared = true;
  }
  std::string brighter;
  SendPalette(body, brighter);
  if (Means == MeansHeldBack) FollowHeldBackDisplay();
  DrawCells(body, ShownRows(facts), facts.Utf8);
  body += brighter;
  PlaceCursor(body, ShownRows(facts));
  return Synchronized(body);
}

std::string StopBytes(const TerminalFacts& facts, bool resized) {
  if (Stopped) return "";
  std::string out = FrameBytes(facts, resized);
  Stopped = true;
  out += PaletteRestore(false);
  out += "\x1b[0m";
  if (Settled && !TooSmall(facts) && !CursorYielded) {
    int row = PcCursorRow < ShownRows(facts) ? PcCursorRow : ShownRows(facts) - 1;
    int column = PcCursorColumn < Columns ? PcCursorColumn : Columns - 1;
    PlaceKnown = false;
    MoveTo(out, column, row);
  }
  out += "\x1b[?25h";
  return out;
}

void YieldCursor() { CursorYielded = true; }

const char* EmergencyRestoreBytes(size_t* length) {
  if (SettledRestoreReady) {
    *length = SettledRestoreLength;
    return SettledRestore;
  }
  *length = 0;
  return nullptr;
}
