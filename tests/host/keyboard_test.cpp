// The keyboard decoder against the byte sequences that terminals, pipes and
// BBS links send: the key codes, Ctrl-Breaks and replies each must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/keyboard.h"

namespace {

using namespace std::string_literals;

// One row of the table below, filled by position, so the order of the fields is part of every row.
// A new field belongs at the end with a default, as RepliesAwaited has, or the rows already there
// stop compiling or change their meaning.
struct Case {
  const char* Name;
  bool Utf8;
  // Where a read ends is part of the input. ESC and x in one read are Alt with a letter and type
  // nothing, while ESC in one read and "BC" in the next are the Escape key and two typed letters.
  std::vector<std::string> Pieces;  // the reads, in order
  // A character is one byte, Enter is \r and Backspace \b whatever bytes the terminal sent. A
  // cursor or function key is two bytes, a zero and its scan code, so a row must build those with
  // Scan and not with a plain literal.
  std::string Keys;
  std::vector<std::string> Replies;
  // The break leaves no byte in Keys: "ab" and Ctrl-C give the keys "ab" and true here.
  bool Break;
  // True lets a string whose ESC ended the read before it still count as a reply: ESC, then
  // "]4;1;..." is taken whole. When false, a "]" that follows such an ESC is a typed character.
  bool RepliesAwaited = false;
};

// Runs one whole input through a new decoder, so no state passes from one case to the next.
// Nothing marks the end of the input: a sequence or character still unfinished after the last
// piece gives nothing, as the bytes E2 96 after an "a" show.
KeyboardOutput Decode(const std::vector<std::string>& pieces, bool utf8, bool telnet, bool awaited = false) {
  KeyboardDecoder decoder;
  KeyboardStart(decoder, utf8, telnet);
  // Set before the first feed, because the decoder's reading of an ESC at the end of a read
  // depends on it.
  decoder.RepliesAwaited = awaited;
  KeyboardOutput output;
  // Each piece is one call, which the decoder takes as one read. The same decoder and output serve
  // them all: a key cut as ESC, "[", "1;5", "A" comes out as one Up, and the keys of all pieces
  // gather in one string.
  for (const std::string& piece : pieces) {
    // The size is passed on its own because a piece may hold zero bytes, as in CR NUL or a telnet
    // window size.
    KeyboardFeed(decoder, reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), output);
  }
  return output;
}

// The two bytes of a key that is no character: Scan(72) is 00 48. The zero is made by count, since
// a string built from the literal "\0" would end at once and be empty.
std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }
// Bytes given by their numbers, with no zero before them: Codes({146}) is the single byte 92 hex.
// Taking int lets a row write codes above 127, which a braced list of char would refuse as
// narrowing where char is signed.
std::string Codes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

// These strings must stay above Cases, which copies them while it is being initialised: globals of
// one source file are initialised in the order of their definitions, so a table placed before them
// would read strings not yet built.
const std::string Up = Scan(72), Down = Scan(80), Left = Scan(75), Right = Scan(77),
                  Home = Scan(71), End = Scan(79), Delete = Scan(83);
// Right for F1 to F10 only, whose scan codes run on without a gap: F(1) gives 59 and F(10) gives
// 68.
std::string F(int n) { return Scan(58 + n); }

const std::vector<Case> Cases = {
    // Plain keys.
    {"letters and digits", true, {"Ab9 ~"}, "Ab9 ~", {}, false},
    {"enter as CR", false, {"a\r"}, "a\r", {}, false},
    {"enter as LF", false, {"a\n"}, "a\r", {}, false},
    {"enter as CR LF", false, {"a\r\nb"}, "a\rb", {}, false},
    {"enter as CR NUL", false, {std::string("a\r\0b", 4)}, "a\rb", {}, false},
    {"CR LF split across reads", false, {"a\r", "\nb"}, "a\rb", {}, false},
    {"two enters, CR CR", false, {"\r\r"}, "\r\r", {}, false},
    {"two enters, LF LF", false, {"\n\n"}, "\r\r", {}, false},
    {"CR LF LF is two enters", false, {"\r\n\n"}, "\r\r", {}, false},
    {"NUL elsewhere ignored", false, {std::string("\0x\0", 3)}, "x", {}, false},
    {"backspace as DEL and BS", false, {"a\x7f" "b\x08"}, "a\bb\b", {}, false},
    {"tab and other controls pass", false, {"\t\x01\x1a"}, "\t\x01\x1a", {},
     false},
    {"Ctrl-C is the break, keys before it kept", false, {"ab\x03"}, "ab", {},
     true},

    // Typed characters above ASCII.
    {"UTF-8 AE is 146", true, {"\xc3\x86"}, Codes({146}), {}, false},
    {"UTF-8 split across reads", true, {"x\xe2", "\x96", "\x91y"},
     "x" + Codes({176}) + "y", {}, false},
    {"UTF-8 bullet operator and middle dot", true, {"\xe2\x88\x99\xc2\xb7"},
     Codes({249, 250}), {}, false},
    {"UTF-8 with no code page 437 form dropped", true, {"a\xe2\x82\xac" "b\xf0\x9f\x98\x80"}, "ab", {}, false},
    {"stray continuation byte dropped", true, {"a\x86" "b"}, "ab", {}, false},
    {"lead byte cut short by ASCII", true, {"\xc3" "a"}, "a", {}, false},
    {"lead byte cut short by another character", true, {"\xe2\x96\xc3\x86"},
     Codes({146}), {}, false},
    {"overlong encodings dropped", true, {"\xc1\x81\xe0\x81\x81" "a"}, "a", {},
     false},
    {"surrogate dropped", true, {"\xed\xa0\x80" "a"}, "a", {}, false},
    {"impossible bytes dropped", true, {"\xff\xfe\xf8" "a"}, "a", {}, false},
    {"enter ends a cut-short character", true, {"\xc3\r"}, "\r", {}, false},
    {"unfinished character at end of input", true, {"a\xe2\x96"}, "a", {}, false},
    // In code page 437 a whole UTF-8 character in one read is a UTF-8
    // terminal's key behind a BBS that converts only the output; the same
    // bytes in reads of their own, or with no code page 437 form, are codes.
    {"code page 437: UTF-8 a-ring, a-umlaut and o-umlaut in their reads", false,
     {"\xc3\xa5", "\xc3\xa4", "N\xc3\xb6rd"}, Codes({134, 132, 'N', 148, 'r', 'd'}), {}, false},
    {"code page 437: a three-byte character", false, {"\xe2\x96\x91"}, Codes({176}), {}, false},
    {"code page 437: the same bytes typed one a read", false, {"\xc3", "\xa4"}, Codes({0xC3, 0xA4}), {},
     false},
    {"code page 437: box drawing typed in one read", false, {"\xc9\xcd\xbb\xdb\xb2"},
     Codes({0xC9, 0xCD, 0xBB, 0xDB, 0xB2}), {}, false},
    {"other locale: bytes are code page 437", false, {"\x92\xc3", "\x86\xff" "x"},
     Codes({146, 195, 134, 255, 'x'}), {}, false},

    // Cursor and function keys, xterm-like.
    {"CSI arrows", true, {"\x1b[A\x1b[B\x1b[C\x1b[D"}, Up + Down + Right + Left,
     {}, false},
    {"SS3 arrows", true, {"\x1bOA\x1bOB\x1bOC\x1bOD"}, Up + Down + Right + Left,
     {}, false},
    {"modified arrows", true, {"\x1b[1;5A\x1b[1;2D\x1b[1;3C"},
     Up + Left + Right, {}, false},
    {"home and end letters", true, {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1;5H"},
     Home + End + Home + End + Home, {}, false},
    {"home and end with tilde", true, {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~"},
     Home + Home + End + End, {}, false},
    {"delete", true, {"\x1b[3~\x1b[3;5~"}, Delete + Delete, {}, false},
    {"SS3 F1-F4", true, {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, F(1) + F(2) + F(3) + F(4),
     {}, false},
    {"modified F1-F4 in CSI form", true, {"\x1b[1;5P\x1b[1;2Q\x1b[1;3R\x1b[1;6S"}, F(1) + F(2) + F(3) + F(4), {}, false},
    {"modified F1 in SS3 form", true, {"\x1bO5P"}, F(1), {}, false},
    {"CSI 11~ to 15~ and 17~ to 21~", true,
     {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, F(1) + F(2) + F(3) + F(4) + F(5) + F(6) + F(7) + F(8) + F(9) + F(10), {},
     false},
    {"modified F5", true, {"\x1b[15;2~"}, F(5), {}, false},
    {"Linux console F1-F5", true, {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
     F(1) + F(2) + F(3) + F(4) + F(5), {}, false},
    {"BBS End as CSI K", false, {"\x1b[K"}, End, {}, false},
    {"keypad enter in application mode", true, {"\x1bOM"}, "\r", {}, false},
    {"key split across reads", true, {"\x1b", "[", "1;5", "A"}, Up, {}, false},
    {"letter right after a key", true, {"\x1b[Dx"}, Left + "x", {}, false},

    // Unknown sequences are swallowed whole.
    {"unknown CSI keys", true, {"a\x1b[2~\x1b[5~\x1b[6~\x1b[24~\x1b[Z\x1b[E\x1b[200~b"}, "ab", {}, false},
    {"unknown SS3 key", true, {"\x1bOja"}, "a", {}, false},
    {"unknown Linux console form", true, {"\x1b[[Za"}, "a", {}, false},
    {"CSI with intermediate byte", true, {"\x1b[1 qa"}, "a", {}, false},
    {"kitty-style CSI u", true, {"\x1b[97;5ua"}, "a", {}, false},
    {"Alt with a letter", true, {"\x1bxa"}, "a", {}, false},
    {"three-byte escape", true, {"\x1b(Ba"}, "a", {}, false},
    {"very long CSI still swallowed", true, {"\x1b[" + std::string(2000, '1') + "~a"}, "a", {}, false},
    {"CSI broken by a control code", true, {"\x1b[1\r"}, "\r", {}, false},

    // An ESC that ends a read may be the Escape key alone: it types nothing
    // and what comes later is typed, but for the rest of a key's sequence
    // that a slow link split, and a reply's string while one is awaited.
    {"Escape alone gives nothing", true, {"\x1b"}, "", {}, false},
    {"Escape key, then B and C", true, {"A\x1b", "BC"}, "ABC", {}, false},
    {"Escape key, then Enter", true, {"\x1b", "\r"}, "\r", {}, false},
    {"Escape key, then Backspace", true, {"\x1b", "\x7f"}, "\b", {}, false},
    {"Escape key twice, then a letter", true, {"\x1b", "\x1b", "x"}, "x", {}, false},
    {"Escape key, then Ctrl-C", true, {"\x1b", "\x03"}, "", {}, true},
    {"Escape key, then P, ], X, ^ and _", true, {"\x1b", "Pascal", "\x1b", "]", "\x1b", "X^_"},
     "Pascal]X^_", {}, false},
    {"Escape key, then a key", true, {"\x1b", "\x1b[A" "b"}, Up + "b", {}, false},
    {"arrow split after its ESC", true, {"\x1b", "[A"}, Up, {}, false},
    {"arrow split into three reads", true, {"\x1b", "[", "A"}, Up, {}, false},
    {"SS3 arrow split after its ESC", true, {"\x1b", "OB"}, Down, {}, false},
    {"modified key split after its ESC", true, {"x\x1b", "[1;5", "D"}, "x" + Left, {}, false},
    {"Linux console F1 split after its ESC", true, {"\x1b", "[", "[A"}, F(1), {}, false},
    {"Escape key, then O and a letter of no key", true, {"\x1b", "O", "s", "car"}, "Oscar", {}, false},
    {"Escape key, then [ and a letter of no key", true, {"\x1b", "[x"}, "[x", {}, false},
    {"Escape key, then [, a digit and Enter", true, {"\x1b", "[1", "\r"}, "[1\r", {}, false},
    {"Escape key, then [ [ and a letter of no key", true, {"\x1b", "[[", "z"}, "[[z", {}, false},
    {"Escape key, then [ and a space", true, {"\x1b", "[ ", "a"}, "[ a", {}, false},
    {"Escape key, then [ and another Escape", true, {"\x1b", "[", "\x1b", "b"}, "[b", {}, false},
    {"Alt with a letter in one read is dropped", true, {"\x1bx", "a"}, "a", {}, false},
    {"Alt with an intermediate byte is dropped at the read's end", true, {"\x1b(", "B"}, "B", {},
     false},
    {"Escape then Escape then a key", true, {"\x1b\x1b[A"}, Up, {}, false},
    {"Escape then enter", true, {"\x1b\r"}, "\r", {}, false},
    {"Escape then Ctrl-C", true, {"\x1b\x03"}, "", {}, true},
    {"a reply split after its ESC while awaited", true, {"\x1b", "]4;1;rgb:aa/00/00\x07" "z"}, "z",
     {"\x1b]4;1;rgb:aa/00/00\x07"}, false, true},
    {"a DCS split after its ESC while awaited", true, {"\x1b", "P1$r0m\x1b\\" "z"}, "z", {}, false, true},
    {"a key split after its ESC while awaited", true, {"\x1b", "[C"}, Right, {}, false, true},

    // Strings and reports that only a terminal sends, consumed to their end.
    {"DCS reply", true, {"\x1bP1$r0m\x1b\\" "a"}, "a", {}, false},
    {"APC, PM and SOS strings", true, {"\x1b_Gi=1;OK\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\" "b"}, "b", {},
     false},
    {"XTVERSION answer split across reads", true, {"\x1bP>|xterm(3", "90)\x1b", "\\c"}, "c",
     {"\x1bP>|xterm(390)\x1b\\"}, false},
    {"XTVERSION answer ended by BEL", true, {"\x1bP>|tmux 3.3a\x07" "d"}, "d", {"\x1bP>|tmux 3.3a\x1b\\"},
     false},
    {"DCS ended by lone ESC before a key", true, {"\x1bPabc\x1b[A"}, Up, {}, false},
    {"DCS cancelled by CAN", true, {"\x1bPab\x18" "c"}, "c", {}, false},
    {"X10 mouse report", false, {"\x1b[M !!a"}, "a", {}, false},
    {"X10 mouse report with bytes above 127", false, {"\x1b[M\xe0\xff\x9b" "a"}, "a", {}, false},
    {"X10 mouse report, UTF-8 coordinates", true, {"\x1b[M \xc2\x80\xc3\xbf" "a"}, "a", {}, false},
    {"mouse report split across reads", false, {"\x1b[", "M", " ", "!", "!a"}, "a", {}, false},
    {"SGR and urxvt mouse reports", true, {"\x1b[<0;12;5M\x1b[<0;12;5m\x1b[32;12;5M" "a"}, "a", {},
     false},

    // On a terminal or a pipe no byte is a telnet command.
    {"255 244 typed in code page 437", false, {"\xff\xf4" "a"}, Codes({255, 244, 'a'}), {}, false},
    {"255 250 typed swallows nothing", false, {"\xff\xfa" "bc\x03"}, Codes({255, 250, 'b', 'c'}), {}, true},

    // Ctrl-L asks for a redraw and is no key.
    {"Ctrl-L is no key", false, {"a\x0c" "b"}, "ab", {}, false},

    // Terminal replies reach the presenter whole and never a field.
    {"OSC 4 reply ended by ST", true, {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\"}, "",
     {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\"}, false},
    {"OSC 4 reply ended by BEL", true, {"\x1b]4;15;rgb:ff/ff/ff\x07"}, "",
     {"\x1b]4;15;rgb:ff/ff/ff\x07"}, false},
    {"OSC reply split across reads", true,
     {"\x1b]4;0;rgb:00", "00/0000/0000\x1b", "\\"}, "",
     {"\x1b]4;0;rgb:0000/0000/0000\x1b\\"}, false},
    {"DA1 answers with ? and =", true, {"\x1b[?62;22c\x1b[=1;2c"}, "",
     {"\x1b[?62;22c", "\x1b[=1;2c"}, false},
    {"replies among typed keys", true,
     {"H\x1b]4;2;rgb:0000/aaaa/0000\x1b\\i\x1b[?1;2c\r"}, "Hi\r",
     {"\x1b]4;2;rgb:0000/aaaa/0000\x1b\\", "\x1b[?1;2c"}, false},
    {"late reply after keys", true, {"abc", "\x1b]4;3;rgb:aaaa/5555/0000\x07"}, "abc", {"\x1b]4;3;rgb:aaaa/5555/0000\x07"}, false},
    {"other reports dropped", true, {"\x1b[>41;354;0c\x1b[?2026;2$y\x1b[0n\x1b[?2;3R" "a"}, "a", {}, false},
    {"cursor position reports reach the presenter", true, {"\x1b[2;3R\x1b[24;80R"}, "",
     {"\x1b[2;3R", "\x1b[24;80R"}, false},
    {"a report of row 1 is a modified F3", true, {"\x1b[1;2R"}, F(3), {}, false},
    {"OSC cancelled by CAN", true, {"\x1b]4;1;rgb\x18" "a"}, "a", {}, false},
    {"OSC broken by enter is no reply", true, {"\x1b]abc\rd"}, "\rd", {}, false},
    {"OSC broken by a key", true, {"\x1b]abc\x1b[A"}, Up, {"\x1b]abc\x1b\\"}, false},
    {"replies ended by a lone ESC, as rxvt-unicode sends them", true,
     {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\x1b]4;2;rgb:0000/aaaa/0000\x1b\x1b[?1;2c" "x"}, "x",
     {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\", "\x1b]4;2;rgb:0000/aaaa/0000\x1b\\", "\x1b[?1;2c"}, false},
    {"a reply whose lone ESC comes last is taken at once", true, {"\x1b]4;3;rgb:aa/55/00\x1b"}, "",
     {"\x1b]4;3;rgb:aa/55/00\x1b\\"}, false},
    {"a key typed right after a reply ended by a lone ESC", true,
     {"\x1b]4;1;rgb:caca/0000/0000\x1b", "Z"}, "Z", {"\x1b]4;1;rgb:caca/0000/0000\x1b\\"}, false},
    {"a reply ended by a lone ESC, split before the next", true,
     {"\x1b]4;1;rgb:aa/00/00\x1b", "\x1b[?1;2c"}, "", {"\x1b]4;1;rgb:aa/00/00\x1b\\", "\x1b[?1;2c"},
     false},
    {"overlong OSC dropped", true, {"\x1b]" + std::string(3000, 'x') + "\x07" "a"}, "a", {}, false},
};

// The fixture has no state of its own; it ties the tests to the type of their parameter. The
// telnet rows need a second one because a fixture takes one parameter type.
class KeyboardCases : public ::testing::TestWithParam<Case> {};

// The checks are EXPECT and not ASSERT, so one failing row shows its keys, replies and break
// together, which helps to tell a lost byte from one that was taken for something else.
TEST_P(KeyboardCases, GiveTheirKeysAndReplies) {
  const Case& c = GetParam();
  // Telnet is off here, so the byte 255 has no special meaning: FF F4 "a" in code page 437 must
  // give the three codes 255, 244 and "a", with no break.
  KeyboardOutput output = Decode(c.Pieces, c.Utf8, false, c.RepliesAwaited);
  // std::string compares by length and not up to a zero, so the zero that leads each scan code is
  // checked too.
  EXPECT_EQ(output.Keys, c.Keys);
  // Compares number, order and text, so a report that should have been dropped but was passed on
  // fails its row even when the keys are right.
  EXPECT_EQ(output.Replies, c.Replies);
  EXPECT_EQ(output.Break, c.Break);
  // The row with Ctrl-L is found by its name, so the two texts must change together. Every other
  // row must leave Redraw false. The std::string makes this a comparison of text; two bare char
  // pointers would compare addresses.
  EXPECT_EQ(output.Redraw, c.Name == std::string("Ctrl-L is no key"));
}

// GoogleTest takes only letters, digits and underscores in a parameter's name and needs each name
// to be unique in its suite. "enter as CR" becomes enter_as_CR; two names that differ only in
// punctuation of the same length would become the same and stop the test program at its start.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.Name; *p; ++p) {
    // The ranges are ASCII only, so the result does not depend on the locale, and a negative char
    // just becomes an underscore.
    bool alnum = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
    name += alnum ? *p : '_';
  }
  return name;
}

// The parts join into names such as Input/KeyboardCases.GiveTheirKeysAndReplies/enter_as_CR, by
// which a single row can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Input, KeyboardCases, ::testing::ValuesIn(Cases), CaseName);

std::string Repeated(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

// A door on a TCP link: what a telnet client sends, in code page 437.
struct TelnetCase {
  const char* Name;
  // Commands may be cut anywhere between reads: FF, FD, 03 and "d" in four reads still give only
  // "d". A literal with a zero byte needs the s suffix, which covers all the literals joined to
  // it, or the string would end at that zero.
  std::vector<std::string> Pieces;
  std::string Keys;
  // Set by the telnet commands FF F4 and FF F3 as well as by a typed Ctrl-C. The byte 03 as the
  // option of a command, as in FF FD 03, must not set it.
  bool Break;
  // An offer, FB, is refused with FE and a request, FD, with FC, each with the same option byte:
  // FF FB 18 gives FF FE 18. The client's own refusals, FE and FC, get no answer.
  std::string Answers;  // refusals sent back
  // Each is two bytes, high byte first: 00 50 00 18 is 80 by 24. A 255 in them comes doubled and
  // counts once, so 01 FF FF 00 3C is 511 by 60.
  int Columns, Rows;    // the size NAWS gave, 0 x 0 for none
  // True once the client has answered about its size, even if it gave none: a report of 0 x 0 and
  // the refusal FF FC 1F both settle it. The offer FF FB 1F alone does not, as the size is still
  // to come.
  bool SizeSettled;
};

const TelnetCase TelnetCases[] = {
    {"negotiation is no Ctrl-C", {"\xff\xfd\x03\xff\xfd\x01\xff\xfb\x1f" "a"}, "a", false, "", 0, 0, false},
    {"subnegotiations are not typed", {"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0\xff\xfa\x18\x00XTERM\xff\xf0" "b"s},
     "b", false, "", 80, 24, true},
    {"IAC IAC inside a subnegotiation", {"\xff\xfa\x18\x00\xff\xffX\xff\xf0" "c"s}, "c", false, "", 0, 0, false},
    {"NAWS with a 255 in it, split across reads", {"\xff\xfa\x1f\x01", "\xff\xff\x00"s, "\x3c\xff\xf0"},
     "", false, "", 511, 60, true},
    {"NAWS of 0 x 0 says nothing of the size", {"\xff\xfa\x1f\x00\x00\x00\x00\xff\xf0"s}, "", false, "", 0, 0, true},
    {"NAWS refused", {"\xff\xfc\x1f" "d"}, "d", false, "", 0, 0, true},
    {"other options refused once each",
     {"\xff\xfb\x18\xff\xfb\x20\xff\xfd\x05\xff\xfe\x01\xff\xfc\x18" "e"}, "e", false,
     "\xff\xfe\x18\xff\xfe\x20\xff\xfc\x05", 0, 0, false},
    {"a refusal is not repeated while nothing changed",
     {"\xff\xfb\x18\xff\xfb\x18\xff\xfd\x05\xff\xfc\x18\xff\xfd\x05", "\xff\xfb\x18\xff\xfd\x05" "e"}, "e",
     false, "\xff\xfe\x18\xff\xfc\x05", 0, 0, false},
    {"an option loop costs one answer", {Repeated("\xff\xfb\x27\xff\xfc\x27", 1000) + "e"}, "e", false,
     "\xff\xfe\x27", 0, 0, false},
    {"echo agreed, turned off, asked for again",
     {"\xff\xfd\x01\xff\xfd\x03\xff\xfd\x01", "\xff\xfe\x01\xff\xfe\x01\xff\xfd\x01" "e"}, "e", false,
     "\xff\xfc\x01\xff\xfb\x01", 0, 0, false},
    {"NAWS agreed, then withdrawn", {"\xff\xfb\x1f\xff\xfb\x1f\xff\xfc\x1f" "e"}, "e", false, "\xff\xfe\x1f", 0, 0,
     true},
    {"IAC IAC is the byte 255", {"a\xff\xff" "b"}, Codes({'a', 255, 'b'}), false, "", 0, 0, false},
    {"command split across reads", {"\xff", "\xfd", "\x03", "d"}, "d", false, "", 0, 0, false},
    {"command inside a sequence", {"\x1b[\xff\xfb\x01" "A"}, Up, false, "\xff\xfe\x01", 0, 0, false},
    {"the Escape key, a command, then a letter", {"\x1b", "\xff\xf1", "q"}, "q", false, "", 0, 0, false},
    {"NOP and Go Ahead dropped", {"\xff\xf1\xff\xf9" "e"}, "e", false, "", 0, 0, false},
    {"Interrupt Process is the break", {"f\xff\xf4"}, "f", true, "", 0, 0, false},
    {"Break is the break", {"\xff\xf3"}, "", true, "", 0, 0, false},
    {"a lone 255 before text is typed", {"\xff" "g"}, Codes({255, 'g'}), false, "", 0, 0, false},
    {"a lost SE swallows no more than the bound",
     {"\xff\xfa\x18" + std::string(LongestSubnegotiation - 1, 'x') + "Zed\r"}, "Zed\r", false, "", 0, 0, false},
    {"a command after a lost SE counts", {"\xff\xfa\x18\x00xterm\xff\xf4" "h"s}, "h", true, "", 0, 0, false},
};

class TelnetKeyboardCases : public ::testing::TestWithParam<TelnetCase> {};

// Checks both what is left for the program once the commands are out and what the commands
// themselves led to: the answers for the client and the window size.
TEST_P(TelnetKeyboardCases, TakeTheCommandsOut) {
  const TelnetCase& c = GetParam();
  // Telnet is on and UTF-8 off, so a 255 that is meant as a character comes doubled and gives one
  // code. A single 255 before "g", which is no command byte, is typed as it stands.
  KeyboardOutput output = Decode(c.Pieces, false, true);
  EXPECT_EQ(output.Keys, c.Keys);
  EXPECT_EQ(output.Break, c.Break);
  EXPECT_EQ(output.TelnetAnswers, c.Answers);
  EXPECT_EQ(output.WindowColumns, c.Columns);
  EXPECT_EQ(output.WindowRows, c.Rows);
  EXPECT_EQ(output.WindowSizeSettled, c.SizeSettled);
}

// The same mapping as CaseName, for the other parameter type: the name function given to a suite
// must accept that suite's own TestParamInfo. Names need to be unique only within this table.
std::string TelnetCaseName(const ::testing::TestParamInfo<TelnetCase>& info) {
  std::string name;
  for (const char* p = info.param.Name; *p; ++p) {
    bool alnum = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
    name += alnum ? *p : '_';
  }
  return name;
}

// ValuesIn takes the plain array as it took the vector, so a row added to TelnetCases becomes a
// test with nothing else to change.
INSTANTIATE_TEST_SUITE_P(Telnet, TelnetKeyboardCases, ::testing::ValuesIn(TelnetCases), TelnetCaseName);

}  // namespace
