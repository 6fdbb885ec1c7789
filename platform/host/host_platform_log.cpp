// The sysop's log line. See host_platform_log.h.
#include "platform/host/host_platform_log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/host/files.h"
#include "platform/host/presenter.h"
#include "platform/host/stream_posix.h"
#include "platform/host/terminal.h"
#include "platform/platform.h"

namespace {

const int LogDescriptor = 2;
std::string RunPeer = "-";

bool SameFile(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool LogKeptApart() {
  if (isatty(LogDescriptor)) return false;
  return !SameFile(LogDescriptor, TerminalOutputDescriptor()) &&
         !SameFile(LogDescriptor, TerminalInputDescriptor());
}

std::string PeerNow() {
  struct sockaddr_storage address = {};
  socklen_t length = sizeof address;
  if (getpeername(TerminalInputDescriptor(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return "-";
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const sockaddr_in6* in = reinterpret_cast<const sockaddr_in6*>(&address);
    std::string port = std::to_string(ntohs(in->sin6_port));
    // A listener on both families (systemd's, socat's TCP6-LISTEN) sees an
    // IPv4 caller as ::ffff:a.b.c.d; the sysop knows the caller as a.b.c.d.
    if (IN6_IS_ADDR_V4MAPPED(&in->sin6_addr)) {
      inet_ntop(AF_INET, in->sin6_addr.s6_addr + 12, text, sizeof text);
      return std::string(text) + ":" + port;
    }
    inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + port;
  }
  return "local";
}

// The stem as printable ASCII: a byte beyond it (the UTF-8 of å ä ö),
// and the backslash, as \xHH. Empty before the file is made, so that the
// stem "-" is told apart.
std::string Stem() {
  std::string name = HostApplicationFileName();
  if (name.size() <= 4) return "";
  std::string stem;
  for (size_t i = 0; i + 4 < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c > ' ' && c < 0x7F && c != '\\') {
      stem += static_cast<char>(c);
    } else {
      char escaped[5];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      stem += escaped;
    }
  }
  return stem;
}

std::string Meaning(uint8_t code) {
  if (code == 0) return "complete";
  if (code == HangUpExitCode) return "hang-up";
  if (code == IdleExitCode) return "idle";
  if (code == TimeUpExitCode) return "time-up";
  if (code == 255) return "break";
  if (code > 128) return "signal " + std::to_string(code - 128);
  return "runtime-error";
}

std::string Now() {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  char text[40];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  return text;
}

std::string Prefix() { return "zorvapp[" + std::to_string(getpid()) + "] "; }

// What follows the time, up to the exit code.
std::string Middle() {
  return std::string(" peer=") + RunPeer + " charset=" + (TerminalUtf8() ? "utf-8" : "cp437") +
         " fades=" + PresenterMeansName() + " stem=" + Stem();
}

// The line for a crash signal, made ahead: its handler may call nothing
// but what is async-signal-safe, so it only adds the time (from the UTC
// offset learned here) and the signal, and writes.
struct CrashLine {
  bool KeptApart = false;
  long UtcOffset = 0;  // seconds east
  char Offset[8] = "";  // "+0100"
  char Prefix[32] = "";
  char Middle[200] = "";
};
CrashLine Crash;

void CopyInto(char* to, size_t room, const std::string& from) {
  size_t length = from.size() < room - 1 ? from.size() : room - 1;
  memcpy(to, from.data(), length);
  to[length] = 0;
}

// From here on, only what a signal handler may do.
struct Buffer {
  char Bytes[320];
  size_t Length = 0;
};

void Append(Buffer& line, const char* text) {
  while (*text != 0 && line.Length < sizeof line.Bytes) line.Bytes[line.Length++] = *text++;
}

void AppendNumber(Buffer& line, long number, int digits) {
  char text[24];
  int at = sizeof text - 1;
  text[at] = 0;
  do {
    text[--at] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while ((number > 0 || sizeof text - 1 - at < static_cast<size_t>(digits)) && at > 0);
  Append(line, text + at);
}

// The local time as "2026-12-24T18:30:05+0100", from the days since 1970
// (the civil calendar's inverse of its day count).
void AppendTime(Buffer& line, long seconds) {
  long days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
  long inDay = seconds - days * 86400;
  long z = days + 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long dayOfEra = z - era * 146097;
  long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long monthIndex = (5 * dayOfYear + 2) / 153;
  long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  AppendNumber(line, year, 4);
  Append(line, "-");
  AppendNumber(line, month, 2);
  Append(line, "-");
  AppendNumber(line, day, 2);
  Append(line, "T");
  AppendNumber(line, inDay / 3600, 2);
  Append(line, ":");
  AppendNumber(line, inDay / 60 % 60, 2);
  Append(line, ":");
  AppendNumber(line, inDay % 60, 2);
  Append(line, Crash.Offset);
}

}  // namespace

void NoteRunPeer() {
  RunPeer = PeerNow();
  Crash.KeptApart = LogKeptApart();
  PrepareCrashLog();
}

void WriteRunLog(uint8_t code) {
  if (!LogKeptApart()) return;
  std::string line = Prefix() + Now() + Middle() + " exit=" + std::to_string(code) + " " + Meaning(code) + "\n";
  ssize_t ignored = write(LogDescriptor, line.data(), line.size());
  (void)ignored;
}

void PrepareCrashLog() {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  Crash.UtcOffset = local.tm_gmtoff;
  strftime(Crash.Offset, sizeof Crash.Offset, "%z", &local);
  CopyInto(Crash.Prefix, sizeof Crash.Prefix, Prefix());
  CopyInto(Crash.Middle, sizeof Crash.Middle, Middle());
}

void WriteCrashLog(int number) {
  if (!Crash.KeptApart) return;
  Buffer line;
  Append(line, Crash.Prefix);
  AppendTime(line, static_cast<long>(time(nullptr)) + Crash.UtcOffset);
  Append(line, Crash.Middle);
  Append(line, " exit=");
  AppendNumber(line, 128 + number, 1);
  Append(line, " signal ");
  AppendNumber(line, number, 1);
  Append(line, "\n");
  ssize_t ignored = write(LogDescriptor, line.Bytes, line.Length);
  (void)ignored;
}
