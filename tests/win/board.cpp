// The tests' Win32 board: one node of a BBS that takes one telnet caller
// and runs a door for them, as Synchronet or Mystic do on Windows. Run
// under wine by tests/win; uses Winsock and the Win32 process calls.
//
//   board.exe [--standard] MINUTES NODE DOOR [ARGS...]
//
// It listens on a free TCP port of 127.0.0.1 and says "listening PORT" on
// standard output, accepts one caller, writes NODE\DOOR32.SYS (comm type 2,
// the caller's socket handle, this board's name, the caller's name and
// alias, MINUTES left on line 9) and starts DOOR with ARGS in NODE, an
// argument "%d" made the drop file's path. The socket is inherited, as
// for a socket door; with --standard it is also the door's standard input
// and output (Synchronet's "Standard" I/O) and line 2 says 1, the standard
// handles. The door's standard error is the board's, for the sysop's log
// line. Once the door has ended the board says "door exit CODE", then
// closes the caller's connection. Any failure of its own: a line on
// standard error and exit 1.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const BoardName = "ZORViK test board 1.0";
const char* const CallerName = "Zed Zedson";
const char* const CallerAlias = "Zed";

[[noreturn]] void Fail(const char* what, unsigned long code) {
  std::fprintf(stderr, "board: %s failed: %lu\n", what, code);
  std::exit(1);
}

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// A listener on 127.0.0.1's first free port, not inherited by the door.
SOCKET Listen() {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) Fail("socket", WSAGetLastError());
  SetHandleInformation(reinterpret_cast<HANDLE>(listener), HANDLE_FLAG_INHERIT, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind", WSAGetLastError());
  if (listen(listener, 1) != 0) Fail("listen", WSAGetLastError());
  int length = sizeof address;
  if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("getsockname", WSAGetLastError());
  }
  Say("listening " + std::to_string(ntohs(address.sin_port)));
  return listener;
}

// The caller's connection, its handle marked for the door to inherit.
SOCKET Accept(SOCKET listener) {
  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) Fail("accept", WSAGetLastError());
  closesocket(listener);
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    Fail("SetHandleInformation", GetLastError());
  }
  return caller;
}

// NODE\DOOR32.SYS, eleven lines ended by CR LF; its path.
std::string WriteDropFile(const std::string& node, const std::string& handle, const std::string& minutes) {
  const std::string lines[] = {"2", handle, "38400", BoardName, "1", CallerName, CallerAlias, "50", minutes,
                               "1", "1"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  std::string path = node + "\\DOOR32.SYS";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) Fail("writing the drop file", GetLastError());
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) Fail("writing the drop file", GetLastError());
  return path;
}

// One argument as the door's C library will split it back out: quoted,
// with backslashes before a quote doubled.
std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// The door's exit code once it has ended.
DWORD RunDoor(std::string command, const std::string& node, SOCKET caller, bool standard) {
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  HANDLE socketHandle = reinterpret_cast<HANDLE>(caller);
  HANDLE none = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (none == INVALID_HANDLE_VALUE) Fail("opening NUL", GetLastError());
  SetHandleInformation(none, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  start.hStdInput = standard ? socketHandle : none;
  start.hStdOutput = standard ? socketHandle : none;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(start.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION door = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, node.c_str(), &start, &door)) {
    Fail("CreateProcess", GetLastError());
  }
  CloseHandle(door.hThread);
  CloseHandle(none);
  WaitForSingleObject(door.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(door.hProcess, &code)) Fail("GetExitCodeProcess", GetLastError());
  CloseHandle(door.hProcess);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool standard = argc > 1 && std::string(argv[1]) == "--standard";
  if (standard) ++first;
  if (argc - first < 3) {
    std::fputs("usage: board.exe [--standard] MINUTES NODE DOOR [ARGS...]\n", stderr);
    return 1;
  }
  std::string minutes = argv[first], node = argv[first + 1];
  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) Fail("WSAStartup", WSAGetLastError());
  SOCKET caller = Accept(Listen());
  std::string handle = standard ? "1" : std::to_string(static_cast<unsigned long long>(caller));
  std::string dropFile = WriteDropFile(node, handle, minutes);
  std::string command;
  for (int i = first + 2; i < argc; ++i) {
    std::string argument = argv[i];
    command += (command.empty() ? "" : " ") + Quoted(argument == "%d" ? dropFile : argument);
  }
  DWORD code = RunDoor(command, node, caller, standard);
  Say("door exit " + std::to_string(code));
  shutdown(caller, SD_SEND);
  closesocket(caller);
  WSACleanup();
  return 0;
}
