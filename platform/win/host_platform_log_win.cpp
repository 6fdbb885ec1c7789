// The sysop's log line's Windows part: GetCurrentProcessId, the system
// clock and the time zone's bias, where standard error goes, getpeername
// where the caller's stream is a Winsock socket of this process (an
// inherited one is none under wine: peer=- there, as for a pipe), WriteFile
// to standard error; and the crash line's filter. See
// platform/host/host_platform_log_os.h and host_platform_log_win.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <csignal>

#include "platform/host/host_platform_log.h"
#include "platform/host/host_platform_log_os.h"
#include "platform/host/host_platform_log_peer.h"
#include "platform/platform.h"
#include "platform/win/host_platform_log_win.h"
#include "platform/win/stream_win.h"

namespace {

const int64_t FileTimeAt1970 = 116444736000000000LL;  // 100 ns steps since 1601
const int64_t FileTimeSecond = 10000000;

struct WinLog {
  bool WinsockStarted = false;
  LPTOP_LEVEL_EXCEPTION_FILTER FilterBefore = nullptr;
};
WinLog Log;

HANDLE StandardError() { return GetStdHandle(STD_ERROR_HANDLE); }

// Winsock is asked only once it is started; it may have been already, by
// the stream.
bool WinsockReady() {
  WSADATA data;
  if (!Log.WinsockStarted) Log.WinsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  return Log.WinsockStarted;
}

bool IsSocket(HANDLE handle) {
  int type = 0;
  int length = sizeof type;
  return WinsockReady() &&
         getsockopt(reinterpret_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0;
}

int CrashSignal(DWORD exception) {
  switch (exception) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return SIGSEGV;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
      return SIGFPE;
    default:
      return SIGABRT;
  }
}

[[noreturn]] void EndAfterCrash(int number) {
  TerminateProcess(GetCurrentProcess(), SignalExitCodeBase + number);
  for (;;) Sleep(INFINITE);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* crash) {
  int number = CrashSignal(crash->ExceptionRecord->ExceptionCode);
  WriteCrashLog(number);
  if (Log.FilterBefore != nullptr) Log.FilterBefore(crash);
  EndAfterCrash(number);
}

void OnAbort(int) {
  WriteCrashLog(SIGABRT);
  EndAfterCrash(SIGABRT);
}

}  // namespace

unsigned long LogProcessId() { return GetCurrentProcessId(); }

int64_t LogSecondsNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER steps;
  steps.LowPart = now.dwLowDateTime;
  steps.HighPart = now.dwHighDateTime;
  return (static_cast<int64_t>(steps.QuadPart) - FileTimeAt1970) / FileTimeSecond;
}

// The bias is minutes west of UTC, with the daylight or standard one of
// the season added.
long LogUtcOffsetNow() {
  TIME_ZONE_INFORMATION zone;
  DWORD season = GetTimeZoneInformation(&zone);
  long bias = zone.Bias;
  if (season == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (season == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  return -bias * 60;
}

// A socket as standard error is the caller's own stream (handed over as
// all three standard handles), never a log.
bool LogKeptApart() {
  HANDLE log = StandardError();
  DWORD mode = 0;
  if (log == nullptr || log == INVALID_HANDLE_VALUE || GetFileType(log) == FILE_TYPE_UNKNOWN) return false;
  if (GetConsoleMode(log, &mode)) return false;
  if (log == TerminalInputHandle() || log == TerminalOutputHandle()) return false;
  return !IsSocket(log);
}

LogPeerAddress LogPeerNow() {
  sockaddr_storage address = {};
  int length = sizeof address;
  if (!WinsockReady() ||
      getpeername(reinterpret_cast<SOCKET>(TerminalInputHandle()), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return {};
  }
  return LogPeerOf(address);
}

void LogWrite(const char* bytes, size_t length) {
  DWORD written = 0;
  WriteFile(StandardError(), bytes, static_cast<DWORD>(length), &written, nullptr);
}

void CatchCrashesForLog() {
  Log.FilterBefore = SetUnhandledExceptionFilter(OnCrash);
  std::signal(SIGABRT, OnAbort);
}
