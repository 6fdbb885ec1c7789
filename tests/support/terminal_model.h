// A model of a terminal for the host tests: applies the sequences that the
// presenter may send (cursor moves, SGR colours, clears, DECTCEM, DECAWM,
// synchronized updates, OSC 4 / OSC 104 and the Linux console's palette)
// and records what it then shows: cells, colours, cursor, palette, wrap
// mode and scrolls. Anything else it does not know is an error, listed in
// Errors. Two traits of real terminals can be chosen: wrapping as soon as
// the last column is written (CTerm), and a palette that ignores changes
// (Konsole). Plain C++; no test framework.
#ifndef ZORVAPP_TESTS_SUPPORT_TERMINAL_MODEL_H
#define ZORVAPP_TESTS_SUPPORT_TERMINAL_MODEL_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Colours as the model keeps them: SGR index 0..15, 24-bit as 0x1RRGGBB,
// a 256-colour index (38;5;n) as 0x2000000 + n.
const int DefaultColour = -1;

struct ModelCell {
  uint32_t Glyph = ' ';  // code point, or the byte when not UTF-8
  int Foreground = DefaultColour;
  int Background = DefaultColour;
};

struct TerminalModel {
  int Columns, Rows;
  bool Utf8;
  bool WrapsAtOnce = false;     // CTerm: the last column's glyph moves the cursor on
  bool IgnoresPalette = false;  // Konsole: palette sets do nothing
  std::vector<ModelCell> Cells;
  int X = 0, Y = 0;
  bool WrapPending = false;
  bool AutoWrap = true;
  int Foreground = DefaultColour, Background = DefaultColour;
  bool Bold = false;  // SGR 1: 30-37 show as the bright 8-15, as on a PC
  bool CursorVisible = true;
  bool DefaultColourUsed = false;
  int Scrolls = 0;
  // OSC 4 index -> its colour text as last set, "reset" after OSC 104 for
  // it, and every index "reset" after a bare OSC 104.
  std::map<int, std::string> Palette;
  std::map<int, std::string> LinuxPalette;  // ESC ] P index -> rrggbb
  bool LinuxReset = false;
  std::string Errors;

  TerminalModel(int columns, int rows, bool utf8);

  ModelCell& At(int column, int row);  // 1-based
  std::string Text(int row, int from, int to);
  // The cursor, 1-based.
  int CursorColumn() const { return X + 1; }
  int CursorRow() const { return Y + 1; }

  void Apply(const std::string& bytes);

 private:
  void Put(uint32_t glyph);
  void LineFeed();
  void NextLine();
  void Sgr(const std::vector<int>& p);
  void Csi(const std::string& body, char final);
  void Osc(const std::string& body);
};

#endif
