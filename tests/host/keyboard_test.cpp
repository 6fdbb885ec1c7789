// The keyboard decoder against the byte sequences that terminals, pipes and
// BBS links send: the key codes, Ctrl-Breaks and replies each must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/keyboard.h"

namespace {

// What happens after the last piece: nothing, a pause long enough for a
// lone Escape to count, or the end of input.
enum class Then { Nothing, Pause, End };

struct Piece {
  uint64_t AtMilliseconds;
  std::string Bytes;
};

struct Case {
  const char* Name;
  bool Utf8;
  std::vector<Piece> Pieces;
  Then After;
  std::string Keys;
  std::vector<std::string> Replies;
  bool Break;
};

KeyboardOutput Decode(const Case& c) {
  KeyboardDecoder decoder;
  KeyboardStart(decoder, c.Utf8);
  KeyboardOutput output;
  uint64_t last = 0;
  for (const Piece& piece : c.Pieces) {
    KeyboardIdle(decoder, piece.AtMilliseconds, output);
    KeyboardFeed(decoder, reinterpret_cast<const uint8_t*>(piece.Bytes.data()), piece.Bytes.size(),
                 piece.AtMilliseconds, output);
    last = piece.AtMilliseconds;
  }
  if (c.After == Then::Pause) KeyboardIdle(decoder, last + 50, output);
  if (c.After == Then::End) KeyboardEnd(decoder, output);
  return output;
}

std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }
std::string Codes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

const std::string Up = Scan(72), Down = Scan(80), Left = Scan(75), Right = Scan(77),
                  Home = Scan(71), End = Scan(79), Delete = Scan(83);
std::string F(int n) { return Scan(58 + n); }

const std::vector<Case> Cases = {
    // Plain keys.
    {"letters and digits", true, {{0, "Ab9 ~"}}, Then::Nothing, "Ab9 ~", {}, false},
    {"enter as CR", false, {{0, "a\r"}}, Then::Nothing, "a\r", {}, false},
    {"enter as LF", false, {{0, "a\n"}}, Then::Nothing, "a\r", {}, false},
    {"enter as CR LF", false, {{0, "a\r\nb"}}, Then::Nothing, "a\rb", {}, false},
    {"enter as CR NUL", false, {{0, std::string("a\r\0b", 4)}}, Then::Nothing, "a\rb", {}, false},
    {"CR LF split across reads", false, {{0, "a\r"}, {5, "\nb"}}, Then::Nothing, "a\rb", {}, false},
    {"two enters, CR CR", false, {{0, "\r\r"}}, Then::Nothing, "\r\r", {}, false},
    {"two enters, LF LF", false, {{0, "\n\n"}}, Then::Nothing, "\r\r", {}, false},
    {"CR LF LF is two enters", false, {{0, "\r\n\n"}}, Then::Nothing, "\r\r", {}, false},
    {"NUL elsewhere ignored", false, {{0, std::string("\0x\0", 3)}}, Then::Nothing, "x", {}, false},
    {"backspace as DEL and BS", false, {{0, "a\x7f" "b\x08"}}, Then::Nothing, "a\bb\b", {}, false},
    {"tab and other controls pass", false, {{0, "\t\x01\x1a"}}, Then::Nothing, "\t\x01\x1a", {},
     false},
    {"Ctrl-C is the break, keys before it kept", false, {{0, "ab\x03"}}, Then::Nothing, "ab", {},
     true},

    // Typed characters above ASCII.
    {"UTF-8 AE is 146", true, {{0, "\xc3\x86"}}, Then::Nothing, Codes({146}), {}, false},
    {"UTF-8 split across reads", true, {{0, "x\xe2"}, {3, "\x96"}, {6, "\x91y"}}, Then::Nothing,
     "x" + Codes({176}) + "y", {}, false},
    {"UTF-8 bullet operator and middle dot", true, {{0, "\xe2\x88\x99\xc2\xb7"}}, Then::Nothing,
     Codes({249, 250}), {}, false},
    {"UTF-8 with no code page 437 form dropped", true, {{0, "a\xe2\x82\xac" "b\xf0\x9f\x98\x80"}},
     Then::Nothing, "ab", {}, false},
    {"stray continuation byte dropped", true, {{0, "a\x86" "b"}}, Then::Nothing, "ab", {}, false},
    {"lead byte cut short by ASCII", true, {{0, "\xc3" "a"}}, Then::Nothing, "a", {}, false},
    {"lead byte cut short by another character", true, {{0, "\xe2\x96\xc3\x86"}}, Then::Nothing,
     Codes({146}), {}, false},
    {"overlong encodings dropped", true, {{0, "\xc1\x81\xe0\x81\x81" "a"}}, Then::Nothing, "a", {},
     false},
    {"surrogate dropped", true, {{0, "\xed\xa0\x80" "a"}}, Then::Nothing, "a", {}, false},
    {"impossible bytes dropped", true, {{0, "\xff\xfe\xf8" "a"}}, Then::Nothing, "a", {}, false},
    {"enter ends a cut-short character", true, {{0, "\xc3\r"}}, Then::Nothing, "\r", {}, false},
    {"unfinished character at end of input", true, {{0, "a\xe2\x96"}}, Then::End, "a", {}, false},
    {"other locale: bytes are code page 437", false, {{0, "\x92\xc3\x86\xff"}}, Then::Nothing,
     Codes({146, 195, 134, 255}), {}, false},

    // Cursor and function keys, xterm-like.
    {"CSI arrows", true, {{0, "\x1b[A\x1b[B\x1b[C\x1b[D"}}, Then::Nothing, Up + Down + Right + Left,
     {}, false},
    {"SS3 arrows", true, {{0, "\x1bOA\x1bOB\x1bOC\x1bOD"}}, Then::Nothing, Up + Down + Right + Left,
     {}, false},
    {"modified arrows", true, {{0, "\x1b[1;5A\x1b[1;2D\x1b[1;3C"}}, Then::Nothing,
     Up + Left + Right, {}, false},
    {"home and end letters", true, {{0, "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1;5H"}}, Then::Nothing,
     Home + End + Home + End + Home, {}, false},
    {"home and end with tilde", true, {{0, "\x1b[1~\x1b[7~\x1b[4~\x1b[8~"}}, Then::Nothing,
     Home + Home + End + End, {}, false},
    {"delete", true, {{0, "\x1b[3~\x1b[3;5~"}}, Then::Nothing, Delete + Delete, {}, false},
    {"SS3 F1-F4", true, {{0, "\x1bOP\x1bOQ\x1bOR\x1bOS"}}, Then::Nothing, F(1) + F(2) + F(3) + F(4),
     {}, false},
    {"modified F1-F4 in CSI form", true, {{0, "\x1b[1;5P\x1b[1;2Q\x1b[1;3R\x1b[1;6S"}},
     Then::Nothing, F(1) + F(2) + F(3) + F(4), {}, false},
    {"modified F1 in SS3 form", true, {{0, "\x1bO5P"}}, Then::Nothing, F(1), {}, false},
    {"CSI 11~ to 15~ and 17~ to 21~", true,
     {{0, "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}},
     Then::Nothing, F(1) + F(2) + F(3) + F(4) + F(5) + F(6) + F(7) + F(8) + F(9) + F(10), {},
     false},
    {"modified F5", true, {{0, "\x1b[15;2~"}}, Then::Nothing, F(5), {}, false},
    {"Linux console F1-F5", true, {{0, "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}}, Then::Nothing,
     F(1) + F(2) + F(3) + F(4) + F(5), {}, false},
    {"BBS End as CSI K", false, {{0, "\x1b[K"}}, Then::Nothing, End, {}, false},
    {"keypad enter in application mode", true, {{0, "\x1bOM"}}, Then::Nothing, "\r", {}, false},
    {"key split across reads", true, {{0, "\x1b"}, {10, "["}, {20, "1;5"}, {30, "A"}},
     Then::Nothing, Up, {}, false},
    {"letter right after a key", true, {{0, "\x1b[Dx"}}, Then::Nothing, Left + "x", {}, false},

    // Unknown sequences are swallowed whole.
    {"unknown CSI keys", true, {{0, "a\x1b[2~\x1b[5~\x1b[6~\x1b[24~\x1b[Z\x1b[E\x1b[200~b"}},
     Then::Nothing, "ab", {}, false},
    {"unknown SS3 key", true, {{0, "\x1bOja"}}, Then::Nothing, "a", {}, false},
    {"unknown Linux console form", true, {{0, "\x1b[[Za"}}, Then::Nothing, "a", {}, false},
    {"CSI with intermediate byte", true, {{0, "\x1b[1 qa"}}, Then::Nothing, "a", {}, false},
    {"kitty-style CSI u", true, {{0, "\x1b[97;5ua"}}, Then::Nothing, "a", {}, false},
    {"Alt with a letter", true, {{0, "\x1bxa"}}, Then::Nothing, "a", {}, false},
    {"three-byte escape", true, {{0, "\x1b(Ba"}}, Then::Nothing, "a", {}, false},
    {"very long CSI still swallowed", true, {{0, "\x1b[" + std::string(2000, '1') + "~a"}},
     Then::Nothing, "a", {}, false},
    {"CSI broken by a control code", true, {{0, "\x1b[1\r"}}, Then::Nothing, "\r", {}, false},

    // The Escape key.
    {"lone Escape after the wait", true, {{0, "\x1b"}}, Then::Pause, "\x1b", {}, false},
    {"lone Escape still waiting", true, {{0, "\x1b"}}, Then::Nothing, "", {}, false},
    {"Escape then a late letter", true, {{0, "\x1b"}, {60, "a"}}, Then::Nothing, "\x1b" "a", {},
     false},
    {"Escape then Escape", true, {{0, "\x1b\x1b"}}, Then::Pause, "\x1b\x1b", {}, false},
    {"Escape then a key", true, {{0, "\x1b\x1b[A"}}, Then::Nothing, "\x1b" + Up, {}, false},
    {"Escape then enter", true, {{0, "\x1b\r"}}, Then::Nothing, "\x1b\r", {}, false},
    {"Escape at end of input", true, {{0, "\x1b"}}, Then::End, "\x1b", {}, false},
    {"unfinished CSI at end of input dropped", true, {{0, "\x1b[1;"}}, Then::End, "", {}, false},
    {"Escape then Ctrl-C", true, {{0, "\x1b\x03"}}, Then::Nothing, "\x1b", {}, true},

    // Terminal replies reach the presenter whole and never a field.
    {"OSC 4 reply ended by ST", true, {{0, "\x1b]4;1;rgb:aaaa/0000/0000\x1b\\"}}, Then::Nothing, "",
     {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\"}, false},
    {"OSC 4 reply ended by BEL", true, {{0, "\x1b]4;15;rgb:ff/ff/ff\x07"}}, Then::Nothing, "",
     {"\x1b]4;15;rgb:ff/ff/ff\x07"}, false},
    {"OSC reply split across reads", true,
     {{0, "\x1b]4;0;rgb:00"}, {10, "00/0000/0000\x1b"}, {20, "\\"}}, Then::Nothing, "",
     {"\x1b]4;0;rgb:0000/0000/0000\x1b\\"}, false},
    {"DA1 answers with ? and =", true, {{0, "\x1b[?62;22c\x1b[=1;2c"}}, Then::Nothing, "",
     {"\x1b[?62;22c", "\x1b[=1;2c"}, false},
    {"replies among typed keys", true,
     {{0, "H\x1b]4;2;rgb:0000/aaaa/0000\x1b\\i\x1b[?1;2c\r"}}, Then::Nothing, "Hi\r",
     {"\x1b]4;2;rgb:0000/aaaa/0000\x1b\\", "\x1b[?1;2c"}, false},
    {"late reply after keys", true, {{0, "abc"}, {3000, "\x1b]4;3;rgb:aaaa/5555/0000\x07"}},
     Then::Pause, "abc", {"\x1b]4;3;rgb:aaaa/5555/0000\x07"}, false},
    {"other reports dropped", true,
     {{0, "\x1b[>41;354;0c\x1b[24;80R\x1b[?2026;2$y\x1b[0n" "a"}}, Then::Nothing, "a", {}, false},
    {"OSC cancelled by CAN", true, {{0, "\x1b]4;1;rgb\x18" "a"}}, Then::Nothing, "a", {}, false},
    {"OSC broken by enter is no reply", true, {{0, "\x1b]abc\rd"}}, Then::Nothing, "\rd", {}, false},
    {"OSC broken by a key", true, {{0, "\x1b]abc\x1b[A"}}, Then::Nothing, Up, {}, false},
    {"overlong OSC dropped", true, {{0, "\x1b]" + std::string(3000, 'x') + "\x07" "a"}},
     Then::Nothing, "a", {}, false},
};

class KeyboardCases : public ::testing::TestWithParam<Case> {};

TEST_P(KeyboardCases, GiveTheirKeysAndReplies) {
  const Case& c = GetParam();
  KeyboardOutput output = Decode(c);
  EXPECT_EQ(output.Keys, c.Keys);
  EXPECT_EQ(output.Replies, c.Replies);
  EXPECT_EQ(output.Break, c.Break);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.Name; *p; ++p) {
    bool alnum = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
    name += alnum ? *p : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Input, KeyboardCases, ::testing::ValuesIn(Cases), CaseName);

TEST(KeyboardEscapeWait, EndsFiftyMillisecondsAfterTheEscape) {
  KeyboardDecoder decoder;
  KeyboardStart(decoder, true);
  KeyboardOutput output;
  EXPECT_FALSE(KeyboardEscapeWaiting(decoder));
  KeyboardFeed(decoder, reinterpret_cast<const uint8_t*>("\x1b"), 1, 1000, output);
  ASSERT_TRUE(KeyboardEscapeWaiting(decoder));
  EXPECT_EQ(KeyboardEscapeDeadline(decoder), 1050u);
  KeyboardIdle(decoder, 1049, output);
  EXPECT_EQ(output.Keys, "");
  KeyboardIdle(decoder, 1050, output);
  EXPECT_EQ(output.Keys, "\x1b");
  EXPECT_FALSE(KeyboardEscapeWaiting(decoder));
}

TEST(KeyboardEscapeWait, NotWhileASequenceIsUnderWay) {
  KeyboardDecoder decoder;
  KeyboardStart(decoder, true);
  KeyboardOutput output;
  KeyboardFeed(decoder, reinterpret_cast<const uint8_t*>("\x1b[1;5"), 5, 0, output);
  EXPECT_FALSE(KeyboardEscapeWaiting(decoder));
  KeyboardIdle(decoder, 10000, output);
  KeyboardFeed(decoder, reinterpret_cast<const uint8_t*>("B"), 1, 10000, output);
  EXPECT_EQ(output.Keys, Down);
}

}  // namespace
