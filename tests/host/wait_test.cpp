// The host's waits and ways out: keys from the input in order,
// replies kept out of the key queue, the end of input and the
// signals acted on at waits with their exit codes, and the terminal's mode
// given back on every way out. Each way out runs in a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_platform.h"
#include "platform/host/host_start_posix.h"
#include "platform/host/presenter.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"
#include "tests/support/test_helpers.h"

namespace {

// The program's start as main makes it (StartHostOn), on a pipe for input
// and with the frames thrown away. Signal handlers are installed only in the children
// that test the ways out, so that this process stays easy to stop.
class Waits : public ::testing::Test {
 public:
  int Input[2] = {-1, -1};
  int Output = -1;

  void SetUp() override {
    ASSERT_EQ(pipe(Input), 0);
    Output = open("/dev/null", O_WRONLY);
    setenv("LC_ALL", "C.UTF-8", 1);
    StartHostOn(Input[0], Output);
    HostSettle();
  }

  void TearDown() override {
    LeaveTerminal();
    close(Input[0]);
    if (Input[1] >= 0) close(Input[1]);
    close(Output);
    unsetenv("LC_ALL");
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(Input[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void HangUp() {
    close(Input[1]);
    Input[1] = -1;
  }

  static int NextKey() {
    PlatformWaitForKey();
    return PlatformTakeKey();
  }
};

// Each case ends on a "z" typed after it, so a key that should not be there
// shows before the "z".
TEST_F(Waits, KeysComeInOrder) {
  Type("ab\x1b[D\xc3\x86\x7f\r\n\x1bOPz");
  const int Expected[] = {'a', 'b', 0, 75, 146, 8, 13, 0, 59, 'z'};
  for (int key : Expected) EXPECT_EQ(NextKey(), key);
}


TEST_F(Waits, RepliesNeverReachTheKeys) {
  Type("\x1b]4;1;rgb:aaaa/0000/0000\x1b\\\x1b[?62;22cqz");
  EXPECT_EQ(NextKey(), 'q');
  EXPECT_EQ(NextKey(), 'z');
}

TEST_F(Waits, KeysTypedDuringAPauseWaitForTheirRead) {
  Type("k");
  PlatformPause(5);
  Type("l");
  PcSleepUntilMicroseconds(PcNowMicroseconds() + 2000);
  EXPECT_EQ(NextKey(), 'k');
  EXPECT_EQ(NextKey(), 'l');
}

TEST_F(Waits, TheReplyWaitKeepsTypedKeys) {
  Type("x");
  HangUp();
  AwaitPresenterReplies();
  EXPECT_EQ(NextKey(), 'x');
}

// A Ctrl-C takes its place among the keys: the break is pending once the
// keys typed before it are taken, not before, and then ends every key wait
// at once, also with nothing left to take.
TEST_F(Waits, TheBreakIsPendingOnceTheKeysBeforeItAreTaken) {
  struct Case {
    const char* Typed;
    const char* Before;
  } cases[] = {{"\x03", ""}, {"ab\x03", "ab"}, {"a\x03" "b\x03", "a"}, {"Zed\r\x03", "Zed\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.Typed)));
    TearDown();
    SetUp();
    EXPECT_FALSE(PlatformBreakPending());
    Type(c.Typed);
    PlatformWaitForKey();
    for (const char* key = c.Before; *key != 0; ++key) {
      EXPECT_FALSE(PlatformBreakPending());
      EXPECT_EQ(PlatformTakeKey(), *key);
    }
    EXPECT_TRUE(PlatformBreakPending());
    PlatformWaitForKey();
  }
}

// A resize that comes while a key is awaited is drawn then, not at the
// next key: the window grows from too small to 80x25 during the wait.
TEST(Resize, IsPresentedDuringAKeyWait) {
  int master = -1;
  int slave = -1;
  struct winsize small = {};
  small.ws_col = 60;
  small.ws_row = 20;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &small), 0);
  setenv("LC_ALL", "C", 1);
  InstallSignalHandlers();
  StartHostOn(slave, slave);
  Pc.ScreenMemory[0] = 'Q';
  HostSettle();
  PresenterShowFrame();
  TerminalDrain();
  std::string before = ReadWaiting(master);
  EXPECT_EQ(before.find('Q'), std::string::npos);

  pthread_t waiter = pthread_self();
  std::thread window([&] {
    usleep(100000);
    struct winsize full = {};
    full.ws_col = 80;
    full.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &full);
    pthread_kill(waiter, SIGWINCH);
    usleep(100000);
    EXPECT_EQ(write(master, "k", 1), 1);
  });
  std::string during;
  PlatformWaitForKey();
  window.join();
  during = ReadWaiting(master);
  EXPECT_NE(during.find('Q'), std::string::npos);
  EXPECT_EQ(PlatformTakeKey(), 'k');
  LeaveTerminal();
  for (int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
  unsetenv("LC_ALL");
  close(master);
  close(slave);
}

// A way out, run in a child: what was typed before it, whether the input
// had ended, what the program does then, and the exit it must end with.
struct WayOut {
  const char* Name;
  const char* Typed;
  bool InputEnded;
  std::function<void()> Act;
  int Code;
};

const int ExitSeven = 7;

TEST(EndOfInputAndSignals, EndTheRunAtWaits) {
  const std::vector<WayOut> Ways = {
      {"input ended, nothing typed", "", true, [] { PlatformWaitForKey(); }, HangUpExitCode},
      {"keys typed before the end are still read", "k", true,
       [] {
         PlatformWaitForKey();
         if (PlatformTakeKey() != 'k') exit(1);
         PlatformWaitForKey();
       },
       HangUpExitCode},
      {"input ended with nothing queued ends the run at a pause", "", true,
       [] {
         PlatformPause(5);
         exit(ExitSeven);
       },
       HangUpExitCode},
      {"and so at a pause whose time is up before it looks", "", true,
       [] {
         PlatformPause(0);
         exit(ExitSeven);
       },
       HangUpExitCode},
      {"input ended with keys queued leaves pauses alone", "k", true,
       [] {
         PlatformPause(5);
         PcSleepUntilMicroseconds(PcNowMicroseconds() + 1000);
         exit(ExitSeven);
       },
       ExitSeven},
      {"SIGHUP at a pause", "", false, [] { raise(SIGHUP); PlatformPause(5000); }, HangUpExitCode},
      {"SIGHUP at a key wait", "", false, [] { raise(SIGHUP); PlatformWaitForKey(); },
       HangUpExitCode},
      {"SIGTERM at a key wait", "", false, [] { raise(SIGTERM); PlatformWaitForKey(); },
       TerminateExitCode},
      {"a retrace sleep leaves SIGTERM to the next pause", "", false,
       [] {
         raise(SIGTERM);
         PcSleepUntilMicroseconds(PcNowMicroseconds() + 1000);
         if (PlatformBreakPending()) exit(1);
         PlatformPause(5);
         exit(ExitSeven);
       },
       TerminateExitCode},
      {"a retrace sleep never ends the run", "", false,
       [] {
         raise(SIGTERM);
         PcSleepUntilMicroseconds(PcNowMicroseconds() + 1000);
         exit(ExitSeven);
       },
       ExitSeven},
      {"nor does it at a hang-up", "", true,
       [] {
         PcSleepUntilMicroseconds(PcNowMicroseconds() + 1000);
         exit(ExitSeven);
       },
       ExitSeven},
      {"SIGTERM waits for a wait", "", false, [] { raise(SIGTERM); exit(ExitSeven); }, ExitSeven},
      {"SIGINT is the break", "", false,
       [] {
         raise(SIGINT);
         if (!PlatformBreakPending()) exit(1);
         PlatformWaitForKey();
         exit(ExitSeven);
       },
       ExitSeven},
  };
  int frames = open("/dev/null", O_WRONLY);
  for (const WayOut& way : Ways) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    size_t typed = strlen(way.Typed);
    ASSERT_EQ(write(input[1], way.Typed, typed), static_cast<ssize_t>(typed));
    if (way.InputEnded) close(input[1]);
    StartHostOn(input[0], frames);
    HostSettle();
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          way.Act();
        },
        ::testing::ExitedWithCode(way.Code), "")
        << way.Name;
    LeaveTerminal();
    close(input[0]);
    if (!way.InputEnded) close(input[1]);
  }
  close(frames);
}

struct Restore {
  const char* Name;
  std::function<void(int master)> Act;
  std::function<bool(int status)> Ends;
};

// Raw mode on a pseudo-terminal, then each way out; afterwards the
// terminal's mode and descriptor flags are what they were before, and the
// cursor has been shown.
TEST(WaysOut, GiveTheTerminalBackAsFound) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios found;
  ASSERT_EQ(tcgetattr(slave, &found), 0);
  int foundFlags = fcntl(slave, F_GETFL);

  auto ctrlC = [](int m) {
    ASSERT_EQ(write(m, "\x03", 1), 1);
    PlatformWaitForKey();
    PlatformExit(PlatformBreakPending() ? 255 : 1);
  };
  const std::vector<Restore> Ways = {
      {"normal end", [](int) { PlatformExit(0); }, ::testing::ExitedWithCode(0)},
      {"Ctrl-C typed", ctrlC, ::testing::ExitedWithCode(255)},
      {"SIGINT", [](int) { raise(SIGINT); PlatformWaitForKey(); PlatformExit(255); },
       ::testing::ExitedWithCode(255)},
      {"run-time error",
       [](int) {
         PlatformFinishScreenForReport();
         PlatformWriteStandardOutput("Runtime error\r\n", 15);
         PlatformExit(5);
       },
       ::testing::ExitedWithCode(5)},
      {"SIGTERM", [](int) { raise(SIGTERM); PlatformPause(5000); },
       ::testing::ExitedWithCode(TerminateExitCode)},
      {"SIGHUP", [](int) { raise(SIGHUP); PlatformWaitForKey(); },
       ::testing::ExitedWithCode(HangUpExitCode)},
      {"SIGSEGV", [](int) { raise(SIGSEGV); }, ::testing::KilledBySignal(SIGSEGV)},
      {"SIGBUS", [](int) { raise(SIGBUS); }, ::testing::KilledBySignal(SIGBUS)},
      {"SIGFPE", [](int) { raise(SIGFPE); }, ::testing::KilledBySignal(SIGFPE)},
      {"SIGILL", [](int) { raise(SIGILL); }, ::testing::KilledBySignal(SIGILL)},
      {"abort", [](int) { abort(); }, ::testing::KilledBySignal(SIGABRT)},
  };
  for (const Restore& way : Ways) {
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          StartHostOn(slave, slave);
          HostSettle();
          way.Act(master);
        },
        way.Ends, "")
        << way.Name;
    EXPECT_NE(ReadWaiting(master).find("\x1b[?25h"), std::string::npos) << way.Name << ": cursor";
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameMode(found, after)) << way.Name;
    EXPECT_EQ(fcntl(slave, F_GETFL), foundFlags) << way.Name;
  }
  close(master);
  close(slave);
}

}  // namespace
