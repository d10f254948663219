// A loopback TCP port that nothing listens on just now, for a test's host to listen on.
#pragma once

#include "win32_sockets.h"

inline int FreeLoopbackPort() {
  WSADATA d;
  WSAStartup(MAKEWORD(1, 1), &d);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at);
  int size = sizeof at;
  getsockname(s, reinterpret_cast<sockaddr*>(&at), &size);
  closesocket(s);
  WSACleanup();
  return ntohs(at.sin_port);
}
