// The terminal model. See terminal_model.h.
#include "tests/support/terminal_model.h"

// Interprets a byte stream as a terminal would and keeps the resulting screen in plain fields for
// tests to compare. Apply splits the stream into glyphs, controls and escape sequences; Put writes
// glyphs, Csi moves, clears and sets modes, with Sgr for the colours, and Osc keeps the palette.
// Cursor, colours and modes last from one call of Apply to the next, but a partial sequence does
// not, so a sequence must arrive whole in one call. Unknown sequences are noted in Errors, which a
// test can compare with the empty string.
TerminalModel::TerminalModel(int columns, int rows, bool utf8)
    : Columns(columns), Rows(rows), Utf8(utf8), Cells(static_cast<size_t>(columns * rows)) {}

ModelCell& TerminalModel::At(int column, int row) { return Cells[(row - 1) * Columns + column - 1]; }

std::string TerminalModel::Text(int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text += static_cast<char>(At(column, row).Glyph);
  return text;
}

void TerminalModel::LineFeed() {
  // X is left alone, so a bare line feed goes straight down; the return to column 1 comes from
  // '\r' or NextLine.
  if (Y < Rows - 1) {
    ++Y;
    return;
  }
  ++Scrolls;
  Cells.erase(Cells.begin(), Cells.begin() + Columns);
  // The erased top row is made up at the end with default cells, not with the current background.
  Cells.resize(static_cast<size_t>(Columns * Rows));
}

void TerminalModel::NextLine() {
  X = 0;
  WrapPending = false;
  LineFeed();
}

void TerminalModel::Put(uint32_t glyph) {
  // The wrap put off by the last column happens only now, before the next glyph. Filling the
  // bottom right cell therefore does not scroll by itself.
  if (WrapPending) NextLine();
  Cells[Y * Columns + X] = ModelCell{glyph, Foreground, Background};
  // With AutoWrap off, neither branch below is taken at the last column: X stays there and later
  // glyphs overwrite that cell.
  if (X < Columns - 1) {
    ++X;
  } else if (AutoWrap && WrapsAtOnce) {
    NextLine();
  } else if (AutoWrap) {
    WrapPending = true;
  }
}

void TerminalModel::Sgr(const std::vector<int>& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      Foreground = Background = DefaultColour;
      Bold = false;
    } else if (v == 1) {
      Bold = true;
      // Bold also brightens a colour chosen earlier: 31 then 1 gives 1 + 8 = 9, the same as 1 then
      // 31.
      if (Foreground >= 0 && Foreground < 8) Foreground += 8;
    } else if (v == 22) {
      if (Bold && Foreground >= 8 && Foreground < 16) Foreground -= 8;
      Bold = false;
    } else if (v >= 30 && v <= 37) {
      Foreground = v - 30 + (Bold ? 8 : 0);
    } else if (v >= 90 && v <= 97) {
      Foreground = v - 90 + 8;
    } else if (v >= 40 && v <= 47) {
      Background = v - 40;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      // The bit above the 24 colour bits keeps RGB black, 0x1000000, apart from index 0. For
      // example 38;2;255;128;0 becomes 0x1FF8000.
      int colour = 0x1000000 | (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
      (v == 38 ? Foreground : Background) = colour;
      // Skips the parameters just used, so that they are not read as SGR codes themselves.
      i += 4;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5 && p[i + 2] < 256) {
      (v == 38 ? Foreground : Background) = 0x2000000 | p[i + 2];
      i += 2;
    } else if (v == 39 || v == 49) {
      // Only noted, with the current colours left as they are, so a test can tell that the
      // terminal's default colours were asked for.
      DefaultColourUsed = true;
    } else {
      Errors += "SGR " + std::to_string(v) + "; ";
    }
  }
}

void TerminalModel::Csi(const std::string& body, char final) {
  bool isPrivate = !body.empty() && body[0] == '?';
  std::vector<int> p;
  std::string digits = isPrivate ? body.substr(1) : body;
  size_t start = 0;
  // The bound is inclusive so that an empty last parameter counts as 0: "5;" gives 5 and 0, and an
  // empty body gives a single 0, which makes a bare 'm' a reset.
  while (start <= digits.size()) {
    size_t end = digits.find(';', start);
    if (end == std::string::npos) end = digits.size();
    std::string one = digits.substr(start, end - start);
    p.push_back(one.empty() ? 0 : std::stoi(one));
    start = end + 1;
  }
  int first = p.empty() ? 0 : p[0];
  if (isPrivate && (final == 'h' || final == 'l')) {
    if (first == 25) {
      CursorVisible = final == 'h';
    } else if (first == 7) {
      AutoWrap = final == 'h';
    } else if (first != 2026) {
      // Mode 2026, synchronized updates, is accepted without effect; other unknown private modes
      // are errors.
      Errors += "mode " + body + "; ";
    }
    return;
  }
  switch (final) {
    case 'H':
      // Parameters are 1-based, and 0 or none means 1, so both "H" and "1;1H" go to X = 0, Y = 0.
      Y = (first ? first : 1) - 1;
      X = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
      WrapPending = false;
      break;
    case 'C': X += first ? first : 1; WrapPending = false; break;
    case 'D': X -= first ? first : 1; WrapPending = false; break;
    case 'J':
      if (first != 2) Errors += "ED; ";
      // The cleared cells take the current background, and the cursor stays where it was.
      for (ModelCell& cell : Cells) cell = ModelCell{' ', DefaultColour, Background};
      break;
    case 'm': Sgr(p); break;
    case 'c': break;  // the device-attributes request
    default: Errors += std::string("CSI ") + final + "; ";
  }
  if (X < 0 || X >= Columns || Y < 0 || Y >= Rows) Errors += "moved off the screen; ";
}

void TerminalModel::Osc(const std::string& body) {
  size_t semicolon = body.find(';');
  std::string command = body.substr(0, semicolon);
  std::string rest = semicolon == std::string::npos ? "" : body.substr(semicolon + 1);
  if (command == "4") {
    size_t second = rest.find(';');
    std::string colour = rest.substr(second + 1);
    // A "?" is a query and changes nothing. Otherwise "4;1;rgb:ffff/8080/0000" stores the text
    // after the index under 1.
    if (colour != "?" && !IgnoresPalette) Palette[std::stoi(rest.substr(0, second))] = colour;
  } else if (command == "104" && !IgnoresPalette) {
    if (rest.empty()) {
      for (int index = 0; index < 16; ++index) Palette[index] = "reset";
    } else {
      Palette[std::stoi(rest)] = "reset";
    }
  } else if (command != "104") {
    Errors += "OSC " + body + "; ";
  }
}

void TerminalModel::Apply(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end == bytes.size()) {
        Errors += "unended CSI; ";
        return;
      }
      Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end + 1;
    } else if (c == 0x1B && i + 2 < bytes.size() && bytes[i + 1] == ']' && bytes[i + 2] == 'P') {
      // The Linux form has no terminator, so it is matched before the general OSC branch. Its
      // length is fixed: three bytes, one hex digit for the index and six for the colour, 10 in
      // all.
      int index = std::stoi(bytes.substr(i + 3, 1), nullptr, 16);
      LinuxPalette[index] = bytes.substr(i + 4, 6);
      i += 10;
    } else if (c == 0x1B && i + 2 < bytes.size() && bytes[i + 1] == ']' && bytes[i + 2] == 'R') {
      LinuxReset = true;
      i += 3;
    } else if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == ']') {
      size_t end = bytes.find("\x1b\\", i);
      // Sequences must end in ESC \, so a BEL found before that end is reported.
      if (bytes.find('\x07', i) < end) Errors += "BEL-ended OSC; ";
      if (end == std::string::npos) {
        Errors += "unended OSC; ";
        return;
      }
      Osc(bytes.substr(i + 2, end - i - 2));
      i = end + 2;
    } else if (c == '\r') {
      X = 0;
      WrapPending = false;
      ++i;
    } else if (c == '\n') {
      LineFeed();
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      Errors += "control " + std::to_string(c) + "; ";
      ++i;
    } else if (Utf8 && c >= 0x80) {
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      // The lead byte keeps 6 - extra bits and each following byte adds six: E2 96 88 gives 2,
      // then 0x96, then 0x2588.
      uint32_t point = c & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) point = (point << 6) | (bytes[i + k] & 0x3F);
      Put(point);
      i += 1 + extra;
    } else {
      Put(c);
      ++i;
    }
  }
}
