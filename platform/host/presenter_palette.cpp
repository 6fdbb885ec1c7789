// The presenter's palette. See presenter_palette.h. Reaches the emulated
// DAC through presenter_colours.h.
#include "platform/host/presenter_palette.h"

#include <csignal>
#include <cstring>

#include "platform/host/presenter_colours.h"
#include "platform/pc/pc.h"

namespace {

// Keeps a terminal's 16 colours in step with the emulated DAC, or falls back to means that leave
// them alone. Settling picks the means and records the starting colours; each frame then compares
// the DAC with SentRgb twice, before and after the cells are drawn. One changed colour is asked
// back, and a reply that disagrees sets Dropped, which a later frame turns into the fallback.
// Restore bytes for a crash are built ahead, whenever the means is settled or dropped.
PaletteState Palette;

// What this piece sends beside presenter_bytes.h's (presenter_palette.h
// says why).
const char OscColourReset[] = "\x1b]104;";    // OSC 104 ; i
const char OscPaletteReset[] = "\x1b]104";    // OSC 104, then ST
const char LinuxColourSet[] = "\x1b]P";       // ESC ] P i rrggbb
const char LinuxPaletteReset[] = "\x1b]R";    // ESC ] R

// The crash-restore bytes, handed to a crash-signal handler once Ready:
// built in place, so the handler reads them without allocating.
struct EmergencyRestore {
  char Store[1024];
  size_t Length;
  volatile sig_atomic_t Ready;
};
EmergencyRestore Emergency;

bool SetsTerminalColours(PresenterMeans means) {
  return means == MeansTerminalPalette || means == MeansCtermPalette || means == MeansLinuxPalette;
}

int Brightness(const uint8_t* rgb) { return rgb[0] + rgb[1] + rgb[2]; }

void AppendColourSet(PresenterBytes& out, uint8_t colour, const uint8_t* rgb) {
  uint8_t index = AnsiIndex(colour);
  if (Palette.Means == MeansLinuxPalette) {
    PresenterAppend(out, LinuxColourSet);
    PresenterAppendChar(out, "0123456789abcdef"[index]);
    for (int c = 0; c < 3; ++c) PresenterAppendHexByte(out, EightBits(rgb[c]));
    return;
  }
  PresenterAppend(out, OscColour);
  PresenterAppendNumber(out, index);
  PresenterAppend(out, ";rgb:");
  for (int c = 0; c < 3; ++c) {
    if (c > 0) PresenterAppendChar(out, '/');
    PresenterAppendHexByte(out, EightBits(rgb[c]));
  }
  PresenterAppend(out, StringTerminator);
}

// One pass over the colours whose DAC entry moved: the darkening pass
// takes those that are not brighter than sent (and those never sent).
bool AppendChanges(PresenterBytes& out, bool brightening) {
  if (!SetsTerminalColours(Palette.Means)) return false;
  bool any = false;
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const uint8_t* rgb = TextColourRgb(colour);
    bool known = Palette.SentKnown[colour];
    if (known && std::memcmp(rgb, Palette.SentRgb[colour], 3) == 0) continue;
    // Judged by the sum of the components: from 10,10,10 to 20,0,0 counts as darkening, 20 against
    // 30, though red rises. A colour never sent goes in the first pass.
    bool brightens = known && Brightness(rgb) > Brightness(Palette.SentRgb[colour]);
    if (brightens != brightening) continue;
    AppendColourSet(out, colour, rgb);
    // Recorded at once, so that the brightening pass of the same frame finds this colour equal and
    // skips it.
    std::memcpy(Palette.SentRgb[colour], rgb, 3);
    Palette.SentKnown[colour] = true;
    Palette.Changed[colour] = true;
    any = true;
  }
  return any;
}

void AppendDefaultColour(PresenterBytes& out, unsigned which, const char* text) {
  PresenterAppend(out, which == DefaultForeground ? OscForeground : OscBackground);
  PresenterAppend(out, text);
  PresenterAppend(out, StringTerminator);
}

// How many levels the DAC's colours have come down from settle: how far
// a fade-out has gone.
int LevelsDown() {
  int most = 0;
  for (uint8_t colour = 0; colour < 16; ++colour) {
    for (int c = 0; c < 3; ++c) {
      int down = Palette.SettledRgb[colour][c] - TextColourRgb(colour)[c];
      if (down > most) most = down;
    }
  }
  return most;
}

void AppendRestoreFor(PresenterBytes& out, PresenterMeans means, const TerminalReplies& replies,
                      bool everyColour) {
  for (unsigned which = 0; which < 2; ++which) {
    const ReplyColour& reply = replies.Defaults[which];
    bool couldChange = everyColour && reply.Read && SetsTerminalColours(means);
    if (Palette.DefaultsChanged[which] || couldChange) AppendDefaultColour(out, which, reply.Text);
  }
  bool any = false;
  for (uint8_t index = 0; index < 16; ++index) {
    if (!everyColour && !Palette.Changed[AnsiIndex(index)]) continue;
    any = true;
    if (means != MeansTerminalPalette) continue;
    const ReplyColour& reply = replies.Colours[index];
    PresenterAppend(out, reply.Read ? OscColour : OscColourReset);
    PresenterAppendNumber(out, index);
    if (reply.Read) {
      PresenterAppendChar(out, ';');
      PresenterAppend(out, reply.Text);
    }
    PresenterAppend(out, StringTerminator);
  }
  if (!any) return;
  if (means == MeansCtermPalette) {
    PresenterAppend(out, OscPaletteReset);
    PresenterAppend(out, StringTerminator);
  }
  if (means == MeansLinuxPalette) PresenterAppend(out, LinuxPaletteReset);
}

// Held back: a black display hides the screen, and only the colours of
// settle, reached again, show it.
void FollowHeldBackDisplay() {
  bool black = true;
  bool settled = true;
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const uint8_t* rgb = TextColourRgb(colour);
    if (rgb[0] || rgb[1] || rgb[2]) black = false;
    if (std::memcmp(rgb, Palette.SettledRgb[colour], 3) != 0) settled = false;
  }
  // In the middle of a fade neither test holds and Revealed keeps its value. If the settled
  // colours are themselves all black both hold, and the later line shows the screen.
  if (black) Palette.Revealed = false;
  if (settled) Palette.Revealed = true;
}

// GNU screen keeps the COLORTERM of the terminal it was started in, but
// turns 24-bit colours into stray attributes; tmux, which may also set
// TERM=screen, names itself. 256 colours show in screen, tmux and mosh
// (a VT220 by its DA1 answer, whatever TERM it sets), and where TERM names
// them on a terminal that answered.
PresenterMeans CellMeans(const TerminalReplies& replies, const TerminalFacts& facts) {
  bool screen = facts.ScreenTerm && !replies.Tmux;
  if (facts.TrueColour && !screen) return MeansTrueColour;
  bool shows256 = replies.Tmux || screen || replies.Device == MoshDevice ||
                  (facts.Term256 && replies.DeviceAttributesSeen);
  return shows256 ? MeansColours256 : MeansHeldBack;
}

// The crash-restore bytes, for the means now in force.
void PrepareEmergency(const TerminalReplies& replies) {
  Emergency.Ready = 0;
  PresenterBytes out = {Emergency.Store, sizeof Emergency.Store, 0, 0};
  PresenterAppend(out, SynchronizedUpdateOff);
  PaletteAppendRestore(out, replies, true);
  PresenterAppend(out, SgrReset);
  PresenterAppend(out, CursorShown);
  PresenterAppend(out, AutoWrapOn);
  Emergency.Length = out.End;
  Emergency.Ready = 1;
}

}  // namespace

void PaletteBegin() {
  Emergency.Ready = 0;
  Palette = PaletteState{};
}

PresenterMeans PaletteMeans() { return Palette.Means; }
const uint8_t (*PaletteSettledRgb())[3] { return Palette.SettledRgb; }
bool PaletteFirstBlackSeen() { return Palette.FirstBlack; }

PresenterMeans PaletteSettle(const TerminalReplies& replies, const TerminalFacts& facts) {
  Palette = PaletteState{};
  Palette.Fallback = CellMeans(replies, facts);
  if (AnyColourRead(replies)) {
    Palette.Means = MeansTerminalPalette;
  } else if (replies.Cterm) {
    Palette.Means = MeansCtermPalette;
  } else if (facts.LinuxConsole) {
    Palette.Means = MeansLinuxPalette;
  } else {
    Palette.Means = Palette.Fallback;
  }
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const ReplyColour& reply = replies.Colours[AnsiIndex(colour)];
    if (Palette.Means == MeansTerminalPalette && reply.Read) {
      std::memcpy(TextColourRgb(colour), reply.Rgb, 3);
      std::memcpy(Palette.SentRgb[colour], reply.Rgb, 3);
      Palette.SentKnown[colour] = true;
    }
    std::memcpy(Palette.SettledRgb[colour], TextColourRgb(colour), 3);
  }
  for (unsigned which = 0; which < 2; ++which) std::memcpy(Palette.DefaultsSent[which], replies.Defaults[which].Rgb, 3);
  PrepareEmergency(replies);
  return Palette.Means;
}

bool PaletteAppendDarkening(PresenterBytes& out) {
  bool any = AppendChanges(out, false);
  // Must run before the frame asks PaletteHidesScreen, or the cells would follow the previous
  // frame's display.
  if (Palette.Means == MeansHeldBack) FollowHeldBackDisplay();
  return any;
}

bool PaletteAppendBrightening(PresenterBytes& out) { return AppendChanges(out, true); }

// Only a colour whose set value differs from the one the terminal reported
// can tell whether the set took.
void PaletteAppendCheck(PresenterBytes& out, const TerminalReplies& replies) {
  if (Palette.Means != MeansTerminalPalette || Palette.Check != CheckNotYet) return;
  for (uint8_t index = 0; index < 16; ++index) {
    uint8_t colour = AnsiIndex(index);
    const ReplyColour& reply = replies.Colours[index];
    if (!Palette.Changed[colour] || !reply.Read) continue;
    if (std::memcmp(Palette.SentRgb[colour], reply.Rgb, 3) == 0) continue;
    PresenterAppend(out, OscColour);
    PresenterAppendNumber(out, index);
    PresenterAppend(out, ";?");
    PresenterAppend(out, StringTerminator);
    Palette.Check = CheckAsked;
    Palette.CheckAskedAt = PcNowMicroseconds();
    Palette.CheckIndex = index;
    std::memcpy(Palette.CheckRgb, Palette.SentRgb[colour], 3);
    return;
  }
}

void PaletteTakeCheckReply(const uint8_t* bytes, size_t length) {
  if (Palette.Check != CheckAsked) return;
  unsigned index = 0;
  ReplyColour colour;
  if (!ParseColourReply(bytes, length, &index, &colour)) return;
  if (index != Palette.CheckIndex && index != NumberlessColour) return;
  Palette.Check = CheckDone;
  if (std::memcmp(colour.Rgb, Palette.CheckRgb, 3) != 0) Palette.Dropped = true;
}

bool PaletteCheckAwaited() {
  return Palette.Check == CheckAsked &&
         PcNowMicroseconds() - Palette.CheckAskedAt < PresenterReplyTimeoutMilliseconds * 1000ull;
}

bool PaletteTakeDrop(PresenterBytes& out, const TerminalReplies& replies) {
  if (!Palette.Dropped) return false;
  AppendRestoreFor(out, Palette.Means, replies, false);
  Palette.Dropped = false;
  Palette.Means = Palette.Fallback;
  std::memset(Palette.Changed, 0, sizeof Palette.Changed);
  PrepareEmergency(replies);
  return true;
}

bool PaletteFadesTheirScreen() { return SetsTerminalColours(Palette.Means) && !Palette.Dropped; }

bool PaletteFirstFadeOutOver() {
  if (Palette.FirstBlack) return true;
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const uint8_t* rgb = TextColourRgb(colour);
    if (rgb[0] || rgb[1] || rgb[2]) return false;
  }
  Palette.FirstBlack = true;
  return true;
}

bool PaletteAppendDefaultColours(PresenterBytes& out, const TerminalReplies& replies) {
  if (!PaletteFadesTheirScreen()) return false;
  // Once the display was black they stay black until the end, whatever
  // frames a slow link skipped.
  int down = Palette.FirstBlack ? 63 : LevelsDown();
  bool any = false;
  for (unsigned which = 0; which < 2; ++which) {
    const ReplyColour& reply = replies.Defaults[which];
    if (!reply.Read) continue;
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(reply.Rgb[c] > down ? reply.Rgb[c] - down : 0);
    if (std::memcmp(rgb, Palette.DefaultsSent[which], 3) == 0) continue;
    char text[20] = "rgb:";
    PresenterBytes set = {text, sizeof text, 0, 4};
    for (int c = 0; c < 3; ++c) {
      if (c > 0) PresenterAppendChar(set, '/');
      PresenterAppendHexByte(set, EightBits(rgb[c]));
    }
    text[set.End] = 0;
    AppendDefaultColour(out, which, text);
    std::memcpy(Palette.DefaultsSent[which], rgb, 3);
    Palette.DefaultsChanged[which] = true;
    any = true;
  }
  return any;
}

bool PaletteHidesScreen() { return Palette.Means == MeansHeldBack && !Palette.Revealed; }

bool PaletteBetweenEnds() {
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const uint8_t* rgb = TextColourRgb(colour);
    bool black = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
    if (!black && std::memcmp(rgb, Palette.SettledRgb[colour], 3) != 0) return true;
  }
  return false;
}

void PaletteAppendRestore(PresenterBytes& out, const TerminalReplies& replies, bool everyColour) {
  AppendRestoreFor(out, Palette.Means, replies, everyColour);
}

void PaletteForgetSent() {
  for (uint8_t colour = 0; colour < 16; ++colour) {
    // Changed stays set, so the stop still restores these colours.
    if (Palette.Changed[colour]) Palette.SentKnown[colour] = false;
  }
}

void PalettePutBackSettled() {
  for (uint8_t colour = 0; colour < 16; ++colour) {
    // Only the DAC is written here; the next frame's passes carry the difference to the terminal.
    std::memcpy(TextColourRgb(colour), Palette.SettledRgb[colour], 3);
  }
}

const char* PaletteEmergencyBytes(size_t* length) {
  if (Emergency.Ready) {
    *length = Emergency.Length;
    return Emergency.Store;
  }
  *length = 0;
  return nullptr;
}
