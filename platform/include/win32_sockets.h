// TCP sockets in the shape of Windows Sockets 1.1, with WSAAsyncSelect posting FD_ACCEPT,
// FD_CONNECT, FD_READ, FD_WRITE and FD_CLOSE to a window from a watcher thread.
//
// A SOCKET value is never 0 and is not reused while the process runs, so a late notification
// never names a newer socket. One FD_READ is pending per socket until recv is called; FD_CLOSE
// follows once the peer closed and the data before it was read; FD_WRITE comes once after the
// request on a connected socket and again after a send failed with WSAEWOULDBLOCK. A socket that
// asked for notifications is non-blocking; a socket accepted from it asks for the same ones.
//
// The calls shared with the C library (socket, bind, send, ...) are C++ functions of this layer:
// code that includes this header must not include the system's socket headers.
#pragma once

#include "win32_base.h"
#include "win32_window.h"
#include "win32_sockets_codes.h"

typedef UINT_PTR SOCKET;
typedef unsigned short u_short;
typedef unsigned long u_long;  // as the C library spells it

#define INVALID_SOCKET ((SOCKET)~(SOCKET)0)
#define SOCKET_ERROR (-1)

#define AF_INET 2
#define SOCK_STREAM 1
#define IPPROTO_TCP 6
#define SOL_SOCKET 0xFFFF
#define SO_REUSEADDR 0x0004
#define TCP_NODELAY 0x0001
#define SOMAXCONN 0x7FFFFFFF
#define INADDR_ANY 0x00000000UL
#define INADDR_LOOPBACK 0x7F000001UL
#define INADDR_NONE 0xFFFFFFFFUL

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// Addresses are in network byte order, as on the wire.
struct in_addr {
  uint32_t s_addr;
};
struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
struct sockaddr_in {
  short sin_family;
  u_short sin_port;
  struct in_addr sin_addr;
  char sin_zero[8];
};
struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]

// Start-up accepts versions 1.1 and up (it gives 1.1 or the asked lower-or-equal 2.2); every
// other call fails with WSANOTINITIALISED until it succeeded. Calls pair with WSACleanup.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// events 0 stops the notifications; the socket stays non-blocking.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, long events);

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const struct sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, struct sockaddr* address, int* addressLength);
int connect(SOCKET s, const struct sockaddr* name, int nameLength);
int send(SOCKET s, const char* buffer, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
int setsockopt(SOCKET s, int level, int name, const char* value, int valueLength);
int getsockname(SOCKET s, struct sockaddr* name, int* nameLength);
int getpeername(SOCKET s, struct sockaddr* name, int* nameLength);
int gethostname(char* name, int nameLength);
// The IPv4 addresses of a name or dotted address; the result lives until the thread's next call.
struct hostent* gethostbyname(const char* name);
unsigned long inet_addr(const char* dotted);
// Dotted text of an address; the text lives until the thread's next call.
char* inet_ntoa(struct in_addr address);

inline u_short htons(u_short v) { return (u_short)((v >> 8) | (v << 8)); }
inline u_short ntohs(u_short v) { return htons(v); }
inline uint32_t htonl(uint32_t v) {
  unsigned int x = (unsigned int)v;
  return (uint32_t)(((x & 0xFFu) << 24) | ((x & 0xFF00u) << 8) | ((x >> 8) & 0xFF00u) | (x >> 24));
}
inline uint32_t ntohl(uint32_t v) { return htonl(v); }
