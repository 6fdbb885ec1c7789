// The host terminal: raw mode on a pseudo-terminal and back exactly as
// found, the facts from the environment and the window, and the output
// stream that never blocks, keeps its bytes in order and survives a closed
// reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/host/host_start_posix.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "tests/support/test_helpers.h"

namespace {

// A pseudo-terminal pair whose two ends close with the object. The tests hand Slave to the
// terminal code and use Master to play the outside world. The 100x30 window differs from the 80x25
// of the size test's pipe case, so a size read from the window can't be mistaken for the fallback.
struct Pty {
  int Master = -1;
  int Slave = -1;
  Pty() {
    struct winsize size = {};
    size.ws_col = 100;
    size.ws_row = 30;
    EXPECT_EQ(openpty(&Master, &Slave, nullptr, nullptr, &size), 0);
  }
  ~Pty() {
    close(Master);
    close(Slave);
  }
};

// Two descriptors that are not terminals. An end set to -1 counts as already closed and the
// destructor skips it, since closing a number twice could hit a descriptor opened in between.
struct Pipe {
  int Read = -1;
  int Write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Read = fds[0];
    Write = fds[1];
  }
  ~Pipe() {
    if (Read >= 0) close(Read);
    if (Write >= 0) close(Write);
  }
};

TEST(RawMode, TurnsOffWhatWouldChangeBytesAndComesBackAsFound) {
  Pty pty;
  struct termios found;
  ASSERT_EQ(tcgetattr(pty.Slave, &found), 0);
  // The descriptor's status flags, O_NONBLOCK among them, are not part of termios, so they are
  // saved and compared separately.
  int foundFlags = fcntl(pty.Slave, F_GETFL);

  EnterTerminalOn(pty.Slave, pty.Slave);
  EXPECT_TRUE(TerminalFactsLearned().InputIsTerminal);
  struct termios raw;
  ASSERT_EQ(tcgetattr(pty.Slave, &raw), 0);
  // A flag bit has meaning only within its own termios word, so each row carries both. The name
  // tells which row failed.
  const struct {
    const char* Name;
    tcflag_t Flags;
    tcflag_t Bit;
  } Off[] = {{"ECHO", raw.c_lflag, ECHO},     {"ICANON", raw.c_lflag, ICANON},
             {"ISIG", raw.c_lflag, ISIG},     {"IEXTEN", raw.c_lflag, IEXTEN},
             {"ICRNL", raw.c_iflag, ICRNL},   {"IXON", raw.c_iflag, IXON},
             {"ISTRIP", raw.c_iflag, ISTRIP}, {"OPOST", raw.c_oflag, OPOST}};
  for (const auto& off : Off) EXPECT_EQ(off.Flags & off.Bit, 0u) << off.Name;
  // The character size is a field of several bits, so it is masked with CSIZE and compared whole
  // instead of being tested as one bit.
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));

  LeaveTerminal();
  struct termios after;
  ASSERT_EQ(tcgetattr(pty.Slave, &after), 0);
  EXPECT_TRUE(SameMode(found, after));
  EXPECT_EQ(fcntl(pty.Slave, F_GETFL), foundFlags);

  // A second leave changes nothing, even after someone else set a mode.
  struct termios other = after;
  // This makes the mode differ from the one found: were the second leave to restore the saved mode
  // again, ECHO would return and the comparison below would fail.
  other.c_lflag &= ~ECHO;
  ASSERT_EQ(tcsetattr(pty.Slave, TCSANOW, &other), 0);
  LeaveTerminal();
  ASSERT_EQ(tcgetattr(pty.Slave, &after), 0);
  EXPECT_TRUE(SameMode(other, after));
}

TEST(RawMode, NotOnAPipe) {
  Pipe input;
  EnterTerminalOn(input.Read, input.Write);
  EXPECT_FALSE(TerminalFactsLearned().InputIsTerminal);
  EXPECT_FALSE(TerminalFactsLearned().OutputIsTerminal);
  LeaveTerminal();
}

// The facts are learned anew on each entry, so each row sets the environment first. LC_ALL is used
// because it outranks the other locale variables. The near misses matter: "xscreen" is not a
// screen terminal though it contains the word, and "yes" in COLORTERM does not mean true colour.
TEST(Facts, ComeFromTheEnvironment) {
  const struct {
    const char* Locale;
    const char* Term;
    const char* ColourTerm;
    bool Utf8, Linux, TrueColour, Screen, Colours256;
  } Cases[] = {
      {"C.UTF-8", "xterm-256color", "truecolor", true, false, true, false, true},
      {"C", "linux", "", false, true, false, false, false},
      {"POSIX", "xterm", "24bit", false, false, true, false, false},
      {"C.utf8", "ansi", "yes", true, false, false, false, false},
      {"C", "screen", "truecolor", false, false, true, true, false},
      {"C", "screen.xterm-256color", "", false, false, false, true, true},
      {"C", "tmux-256color", "", false, false, false, false, true},
      {"C", "xscreen", "", false, false, false, false, false},
  };
  Pipe stream;
  for (const auto& c : Cases) {
    setenv("LC_ALL", c.Locale, 1);
    setenv("TERM", c.Term, 1);
    setenv("COLORTERM", c.ColourTerm, 1);
    EnterTerminalOn(stream.Read, stream.Write);
    EXPECT_EQ(TerminalFactsLearned().Utf8, c.Utf8) << c.Locale;
    EXPECT_EQ(TerminalFactsLearned().LinuxConsole, c.Linux) << c.Term;
    EXPECT_EQ(TerminalFactsLearned().TrueColour, c.TrueColour) << c.ColourTerm;
    EXPECT_EQ(TerminalFactsLearned().ScreenTerm, c.Screen) << c.Term;
    EXPECT_EQ(TerminalFactsLearned().Term256, c.Colours256) << c.Term;
    LeaveTerminal();
  }
  unsetenv("LC_ALL");
}

// The charset by the locale's name: LC_ALL, then LC_CTYPE, then LANG, the
// first that is set and not empty.
TEST(TerminalFacts, TheCharsetComesFromTheFirstLocaleVariableSet) {
  // An empty string here means set but empty, which is passed over. In the second row LC_ALL is
  // empty, so "C" in LC_CTYPE decides and the UTF-8 in LANG is never reached. A modifier such as
  // "@euro" is ignored, while "UTF-8x" does not match.
  struct Case {
    const char* All;
    const char* Ctype;
    const char* Lang;
    bool Utf8;
  } cases[] = {
      {"", "", "sv_SE.UTF-8", true},        {"", "C", "sv_SE.UTF-8", false},
      {"C.UTF-8", "C", "C", true},           {"", "", "sv_SE.utf8@euro", true},
      {"", "", "sv_SE.ISO-8859-1", false},   {"", "", "sv_SE", false},
      {"", "", "", false},                   {"", "en_US.UTF-8x", "", false},
  };
  const char* lang = getenv("LANG");
  // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer serves
  // only to tell unset from empty.
  std::string foundLang = lang ? lang : "";
  Pipe stream;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.All) + "|" + c.Ctype + "|" + c.Lang);
    setenv("LC_ALL", c.All, 1);
    setenv("LC_CTYPE", c.Ctype, 1);
    setenv("LANG", c.Lang, 1);
    EnterTerminalOn(stream.Read, stream.Write);
    EXPECT_EQ(TerminalFactsLearned().Utf8, c.Utf8);
    LeaveTerminal();
  }
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  if (lang) setenv("LANG", foundLang.c_str(), 1);
  else unsetenv("LANG");
}

TEST(Facts, SizeFromTheWindowOr80x25) {
  Pipe stream;
  EnterTerminalOn(stream.Read, stream.Write);
  EXPECT_EQ(TerminalFactsLearned().Columns, 80);
  EXPECT_EQ(TerminalFactsLearned().Rows, 25);
  LeaveTerminal();

  Pty pty;
  // The handlers must be in place before the raise below, because SIGWINCH is ignored by default.
  InstallSignalHandlers();
  EnterTerminalOn(pty.Slave, pty.Slave);
  EXPECT_TRUE(TerminalFactsLearned().OutputIsTerminal);
  EXPECT_EQ(TerminalFactsLearned().Columns, 100);
  EXPECT_EQ(TerminalFactsLearned().Rows, 30);
  EXPECT_FALSE(TerminalTakeResize());
  struct winsize smaller = {};
  smaller.ws_col = 80;
  smaller.ws_row = 24;
  ASSERT_EQ(ioctl(pty.Master, TIOCSWINSZ, &smaller), 0);
  // The pseudo-terminal is not this process's controlling terminal, so the size change alone
  // brings no signal. The handler has run by the time raise returns.
  raise(SIGWINCH);
  EXPECT_TRUE(TerminalTakeResize());
  EXPECT_EQ(TerminalFactsLearned().Columns, 80);
  EXPECT_EQ(TerminalFactsLearned().Rows, 24);
  // Taking a resize uses it up: one signal gives one true answer.
  EXPECT_FALSE(TerminalTakeResize());
  LeaveTerminal();
  for (int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
}

TEST(TerminalOutput, QueuesWhatTheStreamCannotTakeAndDrainsInOrder) {
  Pty pty;
  EnterTerminalOn(pty.Slave, pty.Slave);
  std::string sent;
  // Far more than the terminal buffers, and the numbered lines make a lost or swapped piece show
  // up.
  for (int i = 0; sent.size() < 300000; ++i) sent += "line " + std::to_string(i) + "\n";
  // Nobody reads yet: the write returns with the rest pending.
  TerminalWrite(sent);
  EXPECT_TRUE(TerminalOutputPending());
  TerminalFlush();
  EXPECT_TRUE(TerminalOutputPending());
  TerminalWrite("end\n");

  std::string got;
  // Draining needs someone to read, hence the second thread. The 4 counts the bytes of "end\n",
  // which was queued behind the pending rest and must arrive last. Only after the join may got be
  // looked at.
  std::thread reader([&] { got = ReadUntil(pty.Master, sent.size() + 4); });
  TerminalDrain();
  reader.join();
  EXPECT_FALSE(TerminalOutputPending());
  // Byte for byte: no CR put before LF by the driver.
  EXPECT_EQ(got.size(), sent.size() + 4);
  EXPECT_TRUE(got == sent + "end\n");
  LeaveTerminal();
}

TEST(TerminalOutput, AClosedReaderDropsOutputInsteadOfStopping) {
  // Writing to a pipe with no reader would otherwise kill the process; with the signal ignored,
  // the write fails with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  Pipe stream;
  EnterTerminalOn(stream.Read, stream.Write);
  close(stream.Read);
  stream.Read = -1;
  // More than a pipe holds by default, so an empty queue afterwards shows the output was dropped,
  // not buffered.
  TerminalWrite(std::string(200000, 'x'));
  EXPECT_FALSE(TerminalOutputPending());
  TerminalWrite("more");
  TerminalDrain();
  EXPECT_FALSE(TerminalOutputPending());
  LeaveTerminal();
}

}  // namespace
