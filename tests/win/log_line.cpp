// The sysop's log line of the Windows door alone, for its tests: the
// neutral line over its Windows part, with the stream a Winsock socket of
// this process connected to the test's listener at PORT (or none), on a
// run before its start settled charset and means (cp437, none) and before
// any file. Then either the exit's line for CODE, or a crash: an access
// violation, after CatchCrashesForLog.
//
//   log_line.exe exit CODE [PORT]
//   log_line.exe crash [PORT]
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_platform_log.h"
#include "platform/win/host_platform_log_win.h"
#include "platform/win/stream_win.h"

namespace {

HANDLE Stream = INVALID_HANDLE_VALUE;

HANDLE ConnectTo(const char* port) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (caller == INVALID_SOCKET || connect(caller, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    std::fprintf(stderr, "log_line: no connection to port %s: error %d\n", port, WSAGetLastError());
    std::exit(2);
  }
  return reinterpret_cast<HANDLE>(caller);
}

}  // namespace

// The rest of the door as the log asks it.
HANDLE TerminalInputHandle() { return Stream; }
HANDLE TerminalOutputHandle() { return Stream; }
bool TerminalUtf8() { return false; }
const char* PresenterMeansName() { return "none"; }

int main(int argc, char** argv) {
  bool crash = argc >= 2 && std::strcmp(argv[1], "crash") == 0;
  bool exit = argc >= 3 && std::strcmp(argv[1], "exit") == 0;
  if ((!crash && !exit) || argc > (crash ? 3 : 4)) {
    std::fprintf(stderr, "usage: log_line exit CODE [PORT] | crash [PORT]\n");
    return 2;
  }
  const char* port = crash ? (argc == 3 ? argv[2] : nullptr) : (argc == 4 ? argv[3] : nullptr);
  if (port != nullptr) Stream = ConnectTo(port);
  NoteRunPeer();
  if (exit) {
    WriteRunLog(static_cast<uint8_t>(std::atoi(argv[2])));
    return std::atoi(argv[2]);
  }
  CatchCrashesForLog();
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}
