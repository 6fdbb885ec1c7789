// What the sysop's log line (host_platform_log.cpp) asks of the OS: the
// process id, the clock and the local time's offset, whether standard error
// is kept apart from the caller, the caller's address, and the write.
// Offered by host_platform_log_posix.cpp and
// platform/win/host_platform_log_win.cpp.
#ifndef ZORVAPP_PLATFORM_HOST_HOST_PLATFORM_LOG_OS_H
#define ZORVAPP_PLATFORM_HOST_HOST_PLATFORM_LOG_OS_H

#include <cstddef>
#include <cstdint>
#include <string>

unsigned long LogProcessId();

// Seconds since 1970 in UTC; may be called from a crash's handler.
int64_t LogSecondsNow();
// The local time's offset east of UTC now, in seconds.
long LogUtcOffsetNow();

// Standard error is no terminal or console, nor the caller's own stream.
bool LogKeptApart();

// Where the caller's stream is a network socket, its peer's address as
// inet_ntop writes it ("192.0.2.7", "2001:db8::7", "::ffff:192.0.2.7")
// and port; a socket of this machine's own (a Unix-domain one) is Local.
struct LogPeerAddress {
  bool Socket = false;
  bool Local = false;
  bool Ipv6 = false;
  std::string Address;
  uint16_t Port = 0;
};
LogPeerAddress LogPeerNow();

// Writes the bytes to standard error; may be called from a crash's handler.
void LogWrite(const char* bytes, size_t length);

#endif
