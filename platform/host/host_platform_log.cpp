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

std::string Stem() {
  std::string name = HostApplicationFileName();
  if (name.size() <= 4) return "-";
  return name.substr(0, name.size() - 4);
}

std::string Meaning(uint8_t code) {
  if (code == 0) return "complete";
  if (code == HangUpExitCode) return "hang-up";
  if (code == IdleExitCode) return "idle";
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

}  // namespace

void NoteRunPeer() { RunPeer = PeerNow(); }

void WriteRunLog(uint8_t code) {
  if (!LogKeptApart()) return;
  std::string line = "zorvapp[" + std::to_string(getpid()) + "] " + Now() + " peer=" + RunPeer +
                     " charset=" + (Terminal.Utf8 ? "utf-8" : "cp437") + " fades=" + PresenterMeansName() +
                     " stem=" + Stem() + " exit=" + std::to_string(code) + " " + Meaning(code) + "\n";
  ssize_t ignored = write(LogDescriptor, line.data(), line.size());
  (void)ignored;
}
