// The Windows Sockets 1.1 calls of the layer, on the POSIX side in socket_sys.cpp.
#include <cstring>

#include "net/net_internal.h"
#include "win32_sockets.h"

namespace {

// Sets the error and yields SOCKET_ERROR in one expression. Functions that return a SOCKET use it
// with the comma operator, which drops this value and returns INVALID_SOCKET instead.
int Bad(int wsa) {
  WSASetLastError(wsa);
  return SOCKET_ERROR;
}

bool IsSocketValue(SOCKET s) { return s != 0 && s != INVALID_SOCKET; }

// The IPv4 address of a sockaddr argument, or false with WSAEFAULT / WSAEAFNOSUPPORT.
bool AddressOf(const struct sockaddr* name, int nameLength, uint32_t* addr, uint16_t* port) {
  if (!name || nameLength < (int)sizeof(sockaddr_in)) {
    WSASetLastError(WSAEFAULT);
    return false;
  }
  // The copy into a local gives an aligned sockaddr_in whatever the alignment of the caller's
  // buffer.
  sockaddr_in sa;
  memcpy(&sa, name, sizeof sa);
  if (sa.sin_family != AF_INET) {
    WSASetLastError(WSAEAFNOSUPPORT);
    return false;
  }
  *addr = sa.sin_addr.s_addr;
  *port = sa.sin_port;
  return true;
}

// A null out counts as success, since accept lets its caller leave the address out. Address and
// port are stored just as AddressOf reads them, with no byte swapping on either side.
bool FillAddress(struct sockaddr* out, int* outLength, uint32_t addr, uint16_t port) {
  if (!out) return true;
  if (!outLength || *outLength < (int)sizeof(sockaddr_in)) {
    WSASetLastError(WSAEFAULT);
    return false;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = addr;
  sa.sin_port = port;
  memcpy(out, &sa, sizeof sa);
  *outLength = sizeof sa;
  return true;
}

}  // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  // Failures here are returned as the error code itself and not through WSASetLastError, as the
  // Winsock interface defines for this one call.
  if (!data) return WSAEFAULT;
  // The major version is in the low byte: 0x0101 is 1.1, and 0x0002 is 2.0.
  const int major = LOBYTE(versionRequested), minor = HIBYTE(versionRequested);
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  memset(data, 0, sizeof *data);
  data->wHighVersion = MAKEWORD(2, 2);
  // A request up to 2.2 is echoed back, anything higher is lowered to 2.2: 2.0 stays 2.0, 3.0
  // becomes 2.2.
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : versionRequested;
  strcpy(data->szDescription, "KUV64 sockets");
  strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = 1024;
  data->iMaxUdpDg = 0;
  kuv::net::Startup();
  return 0;
}

int WSACleanup() { return kuv::net::Cleanup() == 0 ? 0 : SOCKET_ERROR; }
// Socket errors share the thread's last-error value with the rest of the layer, so another call
// that sets it replaces the socket error. Read it straight after the failure.
int WSAGetLastError() { return (int)GetLastError(); }
void WSASetLastError(int error) { SetLastError((DWORD)error); }

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, long events) {
  if (!IsSocketValue(s)) return Bad(WSAENOTSOCK);
  return kuv::net::AsyncSelect(s, hwnd, msg, events) == 0 ? 0 : SOCKET_ERROR;
}

SOCKET socket(int af, int type, int protocol) {
  if (af != AF_INET) return Bad(WSAEAFNOSUPPORT), INVALID_SOCKET;
  if (type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) return Bad(WSAEOPNOTSUPP), INVALID_SOCKET;
  uint64_t v = kuv::net::Create();
  return v ? (SOCKET)v : INVALID_SOCKET;
}

int bind(SOCKET s, const struct sockaddr* name, int nameLength) {
  uint32_t addr;
  uint16_t port;
  if (!AddressOf(name, nameLength, &addr, &port)) return SOCKET_ERROR;
  return kuv::net::Bind(s, addr, port) == 0 ? 0 : SOCKET_ERROR;
}

int listen(SOCKET s, int backlog) { return kuv::net::Listen(s, backlog) == 0 ? 0 : SOCKET_ERROR; }

SOCKET accept(SOCKET s, struct sockaddr* address, int* addressLength) {
  // The buffer is checked before a connection is taken: failing afterwards would lose an accepted
  // socket that the caller never saw.
  if (address && (!addressLength || *addressLength < (int)sizeof(sockaddr_in))) return Bad(WSAEFAULT), INVALID_SOCKET;
  uint32_t addr = 0;
  uint16_t port = 0;
  uint64_t v = kuv::net::Accept(s, &addr, &port);
  if (!v) return INVALID_SOCKET;
  // The result can be ignored, because the check at the top has ruled out the one way this fails.
  FillAddress(address, addressLength, addr, port);
  return (SOCKET)v;
}

int connect(SOCKET s, const struct sockaddr* name, int nameLength) {
  uint32_t addr;
  uint16_t port;
  if (!AddressOf(name, nameLength, &addr, &port)) return SOCKET_ERROR;
  return kuv::net::Connect(s, addr, port) == 0 ? 0 : SOCKET_ERROR;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  if (flags != 0) return Bad(WSAEOPNOTSUPP);
  int n = kuv::net::Send(s, buffer, length);
  return n < 0 ? SOCKET_ERROR : n;
}

#define MSG_PEEK_FLAG 0x2
int recv(SOCKET s, char* buffer, int length, int flags) {
  // Peeking is the one flag accepted. Any other bit fails the whole call, so flags of 3 are
  // refused although they include the peek bit.
  if (flags & ~MSG_PEEK_FLAG) return Bad(WSAEOPNOTSUPP);
  int n = kuv::net::Recv(s, buffer, length, (flags & MSG_PEEK_FLAG) != 0);
  return n < 0 ? SOCKET_ERROR : n;
}

int shutdown(SOCKET s, int how) { return kuv::net::Shutdown(s, how) == 0 ? 0 : SOCKET_ERROR; }
int closesocket(SOCKET s) { return kuv::net::Close(s) == 0 ? 0 : SOCKET_ERROR; }

int setsockopt(SOCKET s, int level, int name, const char* value, int valueLength) {
  if (!value || valueLength < 1) return Bad(WSAEFAULT);
  int v = 0;
  // Four bytes or more are read as an int; with one to three, the first byte alone counts. Both
  // options only test the result for zero, so byte order does not matter.
  memcpy(&v, value, valueLength >= (int)sizeof v ? sizeof v : 1);
  if (level == IPPROTO_TCP && name == TCP_NODELAY) return kuv::net::SetNoDelay(s, v != 0) == 0 ? 0 : SOCKET_ERROR;
  if (level == SOL_SOCKET && name == SO_REUSEADDR) return kuv::net::SetReuseAddress(s, v != 0) == 0 ? 0 : SOCKET_ERROR;
  return Bad(WSAEINVAL);
}

int getsockname(SOCKET s, struct sockaddr* name, int* nameLength) {
  uint32_t addr;
  uint16_t port;
  // A null name must be refused here, because FillAddress would take it for an address nobody
  // wants and report success.
  if (!name || !nameLength) return Bad(WSAEFAULT);
  if (kuv::net::LocalName(s, &addr, &port) != 0) return SOCKET_ERROR;
  return FillAddress(name, nameLength, addr, port) ? 0 : SOCKET_ERROR;
}

int getpeername(SOCKET s, struct sockaddr* name, int* nameLength) {
  uint32_t addr;
  uint16_t port;
  if (!name || !nameLength) return Bad(WSAEFAULT);
  if (kuv::net::PeerName(s, &addr, &port) != 0) return SOCKET_ERROR;
  return FillAddress(name, nameLength, addr, port) ? 0 : SOCKET_ERROR;
}

int gethostname(char* name, int nameLength) { return kuv::net::HostName(name, nameLength) == 0 ? 0 : SOCKET_ERROR; }

// The result lives in storage of the calling thread: the caller must not free it, and the next
// successful lookup on the same thread overwrites it.
struct hostent* gethostbyname(const char* name) {
  static thread_local char nameText[256];
  static thread_local uint32_t addrs[8];
  // One more than the eight addresses, for the null pointer that ends the list.
  static thread_local char* addrList[9];
  static thread_local char* aliases[1];
  static thread_local struct hostent h;
  int n = kuv::net::Resolve(name, addrs, 8);
  if (n <= 0) {
    // Only the empty result gets its error here; for a negative one the last error is left as
    // Resolve left it.
    if (n == 0) WSASetLastError(WSANO_DATA);
    return nullptr;
  }
  strncpy(nameText, name, sizeof nameText - 1);
  // strncpy writes no terminator when the name fills the space, so a name of 300 characters is cut
  // to 255 and ended here.
  nameText[sizeof nameText - 1] = 0;
  for (int i = 0; i < n; i++) addrList[i] = (char*)&addrs[i];
  addrList[n] = nullptr;
  aliases[0] = nullptr;
  h.h_name = nameText;
  h.h_aliases = aliases;
  h.h_addrtype = AF_INET;
  h.h_length = 4;
  h.h_addr_list = addrList;
  return &h;
}

unsigned long inet_addr(const char* dotted) {
  uint32_t a;
  return kuv::net::ParseDotted(dotted, &a) ? a : INADDR_NONE;
}

char* inet_ntoa(struct in_addr address) {
  static thread_local char text[16];
  kuv::net::FormatDotted(address.s_addr, text, sizeof text);
  return text;
}
