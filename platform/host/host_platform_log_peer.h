// The peer's address for the log line from what getpeername gave: one
// reading over the sockets interface that POSIX and Winsock share (only
// their headers differ). Included by host_platform_log_posix.cpp and
// platform/win/host_platform_log_win.cpp.
#ifndef ZORVAPP_PLATFORM_HOST_HOST_PLATFORM_LOG_PEER_H
#define ZORVAPP_PLATFORM_HOST_HOST_PLATFORM_LOG_PEER_H

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "platform/host/host_platform_log_os.h"

// A peer of another family than IPv4's and IPv6's is this machine's own.
inline LogPeerAddress LogPeerOf(const sockaddr_storage& address) {
  LogPeerAddress peer;
  peer.Socket = true;
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    peer.Port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const sockaddr_in6* in = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    peer.Port = ntohs(in->sin6_port);
    peer.Ipv6 = true;
  } else {
    peer.Local = true;
  }
  peer.Address = text;
  return peer;
}

#endif
