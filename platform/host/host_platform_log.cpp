// The sysop's log line, whatever the OS: its fields and text, and the
// crash line made ahead. See host_platform_log.h; the OS's part is
// host_platform_log_os.h.
#include "platform/host/host_platform_log.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/host/files.h"
#include "platform/host/host_platform_log_os.h"
#include "platform/host/presenter.h"
#include "platform/host/terminal.h"
#include "platform/platform.h"

namespace {

// Holds "-" until NoteRunPeer fills it; WriteRunLog only reads it, at exit.
std::string RunPeer = "-";

// "-" where the stream is no socket, "local" on one of this machine's own;
// a listener on both families (systemd's, socat's TCP6-LISTEN) sees an
// IPv4 caller as ::ffff:a.b.c.d, whom the sysop knows as a.b.c.d.
std::string PeerNow() {
  LogPeerAddress peer = LogPeerNow();
  if (!peer.Socket) return "-";
  if (peer.Local) return "local";
  std::string port = std::to_string(peer.Port);
  const std::string mapped = "::ffff:";
  if (peer.Ipv6 && peer.Address.compare(0, mapped.size(), mapped) == 0 &&
      peer.Address.find('.') != std::string::npos) {
    return peer.Address.substr(mapped.size()) + ":" + port;
  }
  if (peer.Ipv6) return "[" + peer.Address + "]:" + port;
  return peer.Address + ":" + port;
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

std::string Prefix() { return "zorvapp[" + std::to_string(LogProcessId()) + "] "; }

// What follows the time, up to the exit code.
std::string Middle() {
  return std::string(" peer=") + RunPeer + " charset=" + (TerminalUtf8() ? "utf-8" : "cp437") +
         " fades=" + PresenterMeansName() + " stem=" + Stem();
}

// The line for a crash, made ahead: a signal's handler may call nothing
// but what is async-signal-safe, so it only adds the time (from the UTC
// offset learned here) and the signal, and writes.
struct CrashLine {
  bool KeptApart = false;
  long UtcOffset = 0;  // seconds east
  char Prefix[32] = "";
  char Middle[200] = "";
};
CrashLine Crash;

void CopyInto(char* to, size_t room, const std::string& from) {
  size_t length = from.size() < room - 1 ? from.size() : room - 1;
  memcpy(to, from.data(), length);
  to[length] = 0;
}

// From here on, only what a signal handler may do (WriteRunLog's time
// comes this way too).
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

void AppendOffset(Buffer& line, long offset) {
  long minutes = (offset < 0 ? -offset : offset) / 60;
  Append(line, offset < 0 ? "-" : "+");
  AppendNumber(line, minutes / 60, 2);
  AppendNumber(line, minutes % 60, 2);
}

// The local time as "2026-12-24T18:30:05+0100", from the days since 1970
// (the civil calendar's inverse of its day count).
void AppendTime(Buffer& line, int64_t utcSeconds, long offset) {
  int64_t seconds = utcSeconds + offset;
  long days = static_cast<long>(seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0));
  long inDay = static_cast<long>(seconds - static_cast<int64_t>(days) * 86400);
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
  AppendOffset(line, offset);
}

}  // namespace

void NoteRunPeer() {
  RunPeer = PeerNow();
  Crash.KeptApart = LogKeptApart();
  PrepareCrashLog();
}

void WriteRunLog(uint8_t code) {
  if (!LogKeptApart()) return;
  Buffer time;
  AppendTime(time, LogSecondsNow(), LogUtcOffsetNow());
  std::string line = Prefix() + std::string(time.Bytes, time.Length) + Middle() + " exit=" + std::to_string(code) + " " + Meaning(code) + "\n";
  LogWrite(line.data(), line.size());
}

void PrepareCrashLog() {
  Crash.UtcOffset = LogUtcOffsetNow();
  CopyInto(Crash.Prefix, sizeof Crash.Prefix, Prefix());
  CopyInto(Crash.Middle, sizeof Crash.Middle, Middle());
}

void WriteCrashLog(int number) {
  if (!Crash.KeptApart) return;
  Buffer line;
  Append(line, Crash.Prefix);
  AppendTime(line, LogSecondsNow(), Crash.UtcOffset);
  Append(line, Crash.Middle);
  Append(line, " exit=");
  AppendNumber(line, 128 + number, 1);
  Append(line, " signal ");
  AppendNumber(line, number, 1);
  Append(line, "\n");
  LogWrite(line.Bytes, line.Length);
}
