// The POSIX side of the sockets area: a table of sockets keyed by values that are never reused,
// and a watcher thread that polls the sockets asking for notifications and posts them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "net/net_internal.h"
#include "win32_sockets_codes.h"

namespace kuv::net {
namespace {

// Gives TCP sockets Winsock-style behaviour on top of POSIX descriptors. Calls on a socket look
// its value up in gSockets under gLock, run the system call and turn errno into a WSA code.
// AsyncSelect makes a socket non-blocking, records the window and event mask in its Entry and
// starts WatchLoop, which polls and posts the events. The pending flags form a handshake: the
// watcher sets one when it posts, and Accept or Recv clears it. Wake makes the watcher rebuild its
// poll list after a change. Startup must come first; the last Cleanup closes everything.
struct Entry {
  int fd = -1;
  HWND hwnd = nullptr;
  UINT msg = 0;
  long events = 0;
  bool listening = false;
  // Set by Connect when the system reports EINPROGRESS; the watcher clears it once the outcome is
  // known.
  bool connecting = false;
  bool unconnected = false;  // made by socket() and not yet connecting: nothing to watch
  bool acceptPending = false;
  bool readPending = false;
  // Stops polling for input after the end of the stream, which would otherwise report ready on
  // every round.
  bool closePosted = false;
  // Asks for one FD_WRITE. A writable socket keeps polling ready, so the watcher clears this when
  // it posts, and Send sets it again when short or blocked.
  bool writeWanted = false;
};

// Guards the table, the start count and the stop flag. The accept, connect, send and recv made for
// callers run outside it, so a blocking call does not stall the others.
std::mutex gLock;
std::map<uint64_t, Entry> gSockets;
// Values go 0x100, 0x104, 0x108; 0 is not among them, which leaves it free to mean failure and to
// mark the wake pipe's slot.
uint64_t gNextSocket = 0x100;
int gStartCount = 0;
int gWakePipe[2] = {-1, -1};
std::thread gWatcher;
bool gWatcherStop = false;

int WsaFromErrno(int e) {
  switch (e) {
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case EINTR: return WSAEINTR;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    // EPIPE also arises on a socket that never connected; Send tells that case apart before coming
    // here.
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case EBADF: case ENOTSOCK: return WSAENOTSOCK;
    default: return WSAEINVAL;
  }
}

int Fail(int wsa) {
  SetLastError((DWORD)wsa);
  return -1;
}
int FailErrno() { return Fail(WsaFromErrno(errno)); }

// The write end is non-blocking: if the pipe is full the byte is lost, but the bytes already in it
// wake the poll anyway.
void Wake() {
  if (gWakePipe[1] >= 0) {
    char b = 1;
    (void)!write(gWakePipe[1], &b, 1);
  }
}

// The entry of a socket value, with gLock held; null (and WSAENOTSOCK) when there is none.
Entry* Find(uint64_t s) {
  if (gStartCount == 0) {
    SetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  auto it = gSockets.find(s);
  if (it == gSockets.end()) {
    SetLastError(WSAENOTSOCK);
    return nullptr;
  }
  return &it->second;
}

struct Post {
  HWND hwnd;
  UINT msg;
  uint64_t s;
  int event;
  int error;
};

// Each round copies what to poll under the lock, polls without it, then matches the results to the
// table under the lock and posts after releasing it.
void WatchLoop() {
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  std::vector<Post> posts;
  for (;;) {
    fds.clear();
    ids.clear();
    {
      std::lock_guard lk(gLock);
      if (gWatcherStop) return;
      fds.push_back({gWakePipe[0], POLLIN, 0});
      ids.push_back(0);
      for (auto& [id, e] : gSockets) {
        if (!e.hwnd || !e.events) continue;
        short want = 0;
        if (e.listening) {
          if ((e.events & FD_ACCEPT) && !e.acceptPending) want |= POLLIN;
        } else if (e.connecting) {
          want |= POLLOUT;
        } else if (e.unconnected) {
          // poll() reports a socket that never connected as hung up: no FD_CLOSE before a connect.
          continue;
        } else {
          if ((e.events & (FD_READ | FD_CLOSE)) && !e.readPending && !e.closePosted) want |= POLLIN;
          if (e.writeWanted && (e.events & FD_WRITE)) want |= POLLOUT;
        }
        if (!want) continue;
        fds.push_back({e.fd, want, 0});
        ids.push_back(id);
      }
    }
    int n = poll(fds.data(), fds.size(), -1);
    // On EINTR the round goes on; revents start at 0, so nothing is posted and the list is
    // rebuilt.
    if (n < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      // The read end is non-blocking, which is what ends this loop; many wakes collapse into one
      // round.
      while (read(gWakePipe[0], drain, sizeof drain) > 0) {
      }
    }
    posts.clear();
    {
      std::lock_guard lk(gLock);
      for (size_t i = 1; i < fds.size(); i++) {
        if (!fds[i].revents) continue;
        auto it = gSockets.find(ids[i]);
        // The socket may have been closed or deselected while the lock was free.
        if (it == gSockets.end() || it->second.fd != fds[i].fd || !it->second.hwnd) continue;
        Entry& e = it->second;
        const short r = fds[i].revents;
        if (e.listening) {
          if ((e.events & FD_ACCEPT) && !e.acceptPending) {
            e.acceptPending = true;
            posts.push_back({e.hwnd, e.msg, ids[i], FD_ACCEPT, (r & POLLERR) ? WSAENETDOWN : 0});
          }
          continue;
        }
        if (e.connecting) {
          int err = 0;
          socklen_t len = sizeof err;
          // SO_ERROR gives the result of the connect, 0 for success, and it is sent with
          // FD_CONNECT.
          getsockopt(e.fd, SOL_SOCKET, SO_ERROR, &err, &len);
          e.connecting = false;
          if (e.events & FD_CONNECT) posts.push_back({e.hwnd, e.msg, ids[i], FD_CONNECT, err ? WsaFromErrno(err) : 0});
          if (!err && (e.events & FD_WRITE)) posts.push_back({e.hwnd, e.msg, ids[i], FD_WRITE, 0});
          continue;
        }
        if ((r & POLLOUT) && e.writeWanted) {
          e.writeWanted = false;
          posts.push_back({e.hwnd, e.msg, ids[i], FD_WRITE, 0});
        }
        if (r & (POLLIN | POLLHUP | POLLERR)) {
          char b;
          // End of stream also shows as POLLIN, so one byte is peeked: more than 0 means data, 0
          // an orderly close, and the byte stays for Recv.
          ssize_t got = ::recv(e.fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
          if (got > 0) {
            if ((e.events & FD_READ) && !e.readPending) {
              e.readPending = true;
              posts.push_back({e.hwnd, e.msg, ids[i], FD_READ, 0});
            }
          } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            int err = got == 0 ? 0 : WsaFromErrno(errno);
            e.closePosted = true;
            if (e.events & FD_CLOSE) posts.push_back({e.hwnd, e.msg, ids[i], FD_CLOSE, err});
          }
        }
      }
    }
    // The error goes in the high word and the event in the low: WSAECONNRESET 10054 (0x2746) with
    // FD_CLOSE 0x20 gives 0x27460020.
    for (auto& p : posts)
      PostMessage(p.hwnd, p.msg, (WPARAM)p.s, (LPARAM)(DWORD)(((DWORD)p.error << 16) | (DWORD)(p.event & 0xFFFF)));
  }
}

void StartWatcherLocked() {
  if (gWatcher.joinable()) return;
  if (gWakePipe[0] < 0) {
    if (pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  }
  // An earlier stop left this true, and the new thread would return at once.
  gWatcherStop = false;
  gWatcher = std::thread(WatchLoop);
}

// Call without gLock: the watcher needs it to see the stop flag, so joining under it would
// deadlock. Moving the thread out leaves gWatcher empty, ready for a later start.
void StopWatcher() {
  std::thread t;
  {
    std::lock_guard lk(gLock);
    gWatcherStop = true;
    t = std::move(gWatcher);
  }
  Wake();
  if (t.joinable()) t.join();
}

sockaddr_in MakeAddress(uint32_t addr, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = addr;
  sa.sin_port = port;
  return sa;
}

uint64_t AddLocked(int fd) {
  uint64_t id = gNextSocket;
  gNextSocket += 4;
  Entry e;
  e.fd = fd;
  gSockets[id] = e;
  return id;
}

}  // namespace

int Startup() {
  std::lock_guard lk(gLock);
  gStartCount++;
  return 0;
}

// Starts are counted: after two Startup calls the first Cleanup just lowers the count, and the
// second closes all sockets and joins the watcher.
int Cleanup() {
  bool last = false;
  {
    std::lock_guard lk(gLock);
    if (gStartCount == 0) return Fail(WSANOTINITIALISED);
    if (--gStartCount == 0) {
      for (auto& [id, e] : gSockets) ::close(e.fd);
      gSockets.clear();
      last = true;
    }
  }
  if (last) StopWatcher();
  return 0;
}

bool Started() {
  std::lock_guard lk(gLock);
  return gStartCount > 0;
}

uint64_t Create() {
  std::lock_guard lk(gLock);
  if (gStartCount == 0) return Fail(WSANOTINITIALISED), 0;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return FailErrno(), 0;
  const uint64_t id = AddLocked(fd);
  // Keeps the watcher off the socket until Connect or Listen clears it.
  gSockets[id].unconnected = true;
  return id;
}

int Bind(uint64_t s, uint32_t addr, uint16_t port) {
  std::lock_guard lk(gLock);
  Entry* e = Find(s);
  if (!e) return -1;
  sockaddr_in sa = MakeAddress(addr, port);
  if (::bind(e->fd, (sockaddr*)&sa, sizeof sa) != 0) return FailErrno();
  return 0;
}

int Listen(uint64_t s, int backlog) {
  std::lock_guard lk(gLock);
  Entry* e = Find(s);
  if (!e) return -1;
  if (::listen(e->fd, backlog < 1 ? 1 : backlog > 4096 ? 4096 : backlog) != 0) return FailErrno();
  e->listening = true;
  e->unconnected = false;
  Wake();
  return 0;
}

uint64_t Accept(uint64_t s, uint32_t* addr, uint16_t* port) {
  int fd;
  Entry inherit;
  {
    std::lock_guard lk(gLock);
    Entry* e = Find(s);
    if (!e) return 0;
    if (!e->listening) return Fail(WSAEINVAL), 0;
    // Lets the watcher announce the next waiting connection; without this FD_ACCEPT would be
    // posted once and then stop.
    e->acceptPending = false;
    inherit = *e;
  }
  Wake();
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // Outside the lock: a blocking listener may wait here.
  fd = ::accept4(inherit.fd, (sockaddr*)&sa, &len, SOCK_CLOEXEC | (inherit.hwnd ? SOCK_NONBLOCK : 0));
  if (fd < 0) return FailErrno(), 0;
  if (addr) *addr = sa.sin_addr.s_addr;
  if (port) *port = sa.sin_port;
  std::lock_guard lk(gLock);
  // The last Cleanup may have run during the wait and emptied the table, so the new descriptor is
  // closed rather than added.
  if (gStartCount == 0) {
    ::close(fd);
    return Fail(WSANOTINITIALISED), 0;
  }
  uint64_t id = AddLocked(fd);
  // The accepted socket takes over the listener's window, message and events, as in Winsock, and
  // writeWanted earns it a first FD_WRITE.
  if (inherit.hwnd && inherit.events) {
    Entry& n = gSockets[id];
    n.hwnd = inherit.hwnd;
    n.msg = inherit.msg;
    n.events = inherit.events;
    n.writeWanted = true;
    Wake();
  }
  return id;
}

int Connect(uint64_t s, uint32_t addr, uint16_t port) {
  int fd;
  bool async;
  {
    std::lock_guard lk(gLock);
    Entry* e = Find(s);
    if (!e) return -1;
    fd = e->fd;
    // A window implies a non-blocking descriptor: AsyncSelect and Accept both set the two
    // together.
    async = e->hwnd != nullptr;
  }
  sockaddr_in sa = MakeAddress(addr, port);
  int r;
  do r = ::connect(fd, (sockaddr*)&sa, sizeof sa);
  while (r != 0 && errno == EINTR && !async);
  if (r == 0) {
    std::lock_guard lk(gLock);
    if (Entry* e = Find(s)) e->writeWanted = true, e->unconnected = false;
    Wake();
    return 0;
  }
  if (errno == EINPROGRESS && async) {
    std::lock_guard lk(gLock);
    if (Entry* e = Find(s)) e->connecting = true, e->unconnected = false;
    Wake();
    return Fail(WSAEWOULDBLOCK);
  }
  return FailErrno();
}

int Send(uint64_t s, const char* buffer, int length) {
  int fd;
  {
    std::lock_guard lk(gLock);
    Entry* e = Find(s);
    if (!e) return -1;
    fd = e->fd;
  }
  if (length < 0 || (length > 0 && !buffer)) return Fail(WSAEFAULT);
  ssize_t n = ::send(fd, buffer, (size_t)length, MSG_NOSIGNAL);
  if (n >= 0 && n == length) return (int)n;
  // Saved because Find, Wake and getpeername may change errno before it is translated.
  int err = errno;
  if (n >= 0 || err == EAGAIN) {
    // Short or blocked: FD_WRITE tells when there is room again.
    std::lock_guard lk(gLock);
    if (Entry* e = Find(s)) e->writeWanted = true;
    Wake();
    if (n >= 0) return (int)n;
  }
  if (err == EPIPE) {
    // Never connected, rather than a connection the peer reset.
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getpeername(fd, (sockaddr*)&sa, &len) != 0 && errno == ENOTCONN) return Fail(WSAENOTCONN);
  }
  errno = err;
  return FailErrno();
}

int Recv(uint64_t s, char* buffer, int length, bool peek) {
  int fd;
  {
    std::lock_guard lk(gLock);
    Entry* e = Find(s);
    if (!e) return -1;
    fd = e->fd;
  }
  if (length < 0 || (length > 0 && !buffer)) return Fail(WSAEFAULT);
  ssize_t n;
  do n = ::recv(fd, buffer, (size_t)length, peek ? MSG_PEEK : 0);
  while (n < 0 && errno == EINTR);
  int err = errno;
  // A consuming read, even a failed one, re-arms FD_READ, so leftover data is announced again; a
  // peek does not.
  if (!peek) {
    std::lock_guard lk(gLock);
    if (Entry* e = Find(s)) e->readPending = false;
    Wake();
  }
  if (n < 0) {
    errno = err;
    return FailErrno();
  }
  return (int)n;
}

int Shutdown(uint64_t s, int how) {
  std::lock_guard lk(gLock);
  Entry* e = Find(s);
  if (!e) return -1;
  int h = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : how == 2 ? SHUT_RDWR : -1;
  if (h < 0) return Fail(WSAEINVAL);
  if (::shutdown(e->fd, h) != 0) return FailErrno();
  return 0;
}

int Close(uint64_t s) {
  {
    std::lock_guard lk(gLock);
    Entry* e = Find(s);
    if (!e) return -1;
    ::close(e->fd);
    gSockets.erase(s);
  }
  // The watcher may still be polling the closed descriptor. A notification already on its way
  // carries a value that no later socket gets.
  Wake();
  return 0;
}

int SetReuseAddress(uint64_t s, bool on) {
  std::lock_guard lk(gLock);
  Entry* e = Find(s);
  if (!e) return -1;
  int v = on;
  if (setsockopt(e->fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) != 0) return FailErrno();
  return 0;
}

int SetNoDelay(uint64_t s, bool on) {
  std::lock_guard lk(gLock);
  Entry* e = Find(s);
  if (!e) return -1;
  int v = on;
  if (setsockopt(e->fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) != 0) return FailErrno();
  return 0;
}

// Both pointers must be valid, unlike in Accept, where null skips the output.
static int NameOf(uint64_t s, uint32_t* addr, uint16_t* port, bool peer) {
  std::lock_guard lk(gLock);
  Entry* e = Find(s);
  if (!e) return -1;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  int r = peer ? getpeername(e->fd, (sockaddr*)&sa, &len) : getsockname(e->fd, (sockaddr*)&sa, &len);
  if (r != 0) return FailErrno();
  *addr = sa.sin_addr.s_addr;
  *port = sa.sin_port;
  return 0;
}
int LocalName(uint64_t s, uint32_t* addr, uint16_t* port) { return NameOf(s, addr, port, false); }
int PeerName(uint64_t s, uint32_t* addr, uint16_t* port) { return NameOf(s, addr, port, true); }

int HostName(char* name, int length) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  if (!name || length <= 0) return Fail(WSAEFAULT);
  // The last byte is held back and zeroed, so the name ends properly even if the system truncates
  // it.
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return FailErrno();
  if ((int)strlen(buf) + 1 > length) return Fail(WSAEFAULT);
  strcpy(name, buf);
  return 0;
}

int Resolve(const char* name, uint32_t* addrs, int max) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  if (!name || !*name) return Fail(WSAHOST_NOT_FOUND);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return Fail(WSAHOST_NOT_FOUND);
  int n = 0;
  for (addrinfo* a = list; a && n < max; a = a->ai_next) {
    uint32_t v = ((sockaddr_in*)a->ai_addr)->sin_addr.s_addr;
    bool dup = false;
    for (int i = 0; i < n; i++) dup |= addrs[i] == v;
    if (!dup) addrs[n++] = v;
  }
  freeaddrinfo(list);
  return n;
}

bool ParseDotted(const char* text, uint32_t* addr) {
  in_addr a{};
  if (!text || inet_pton(AF_INET, text, &a) != 1) return false;
  *addr = a.s_addr;
  return true;
}

void FormatDotted(uint32_t addr, char* text, int length) {
  in_addr a{};
  a.s_addr = addr;
  // Fifteen characters and a terminator are the most an address needs; a buffer that cannot hold
  // the text gets an empty string.
  if (!inet_ntop(AF_INET, &a, text, (socklen_t)length) && length > 0) text[0] = 0;
}

int AsyncSelect(uint64_t s, HWND hwnd, UINT msg, long events) {
  std::lock_guard lk(gLock);
  Entry* e = Find(s);
  if (!e) return -1;
  if (events && !hwnd) return Fail(WSAEINVAL);
  int flags = fcntl(e->fd, F_GETFL);
  // The socket stays non-blocking even when events is 0, which just ends the notifications.
  if (flags < 0 || fcntl(e->fd, F_SETFL, flags | O_NONBLOCK) != 0) return FailErrno();
  e->hwnd = events ? hwnd : nullptr;
  e->msg = msg;
  e->events = events;
  e->acceptPending = false;
  e->readPending = false;
  // A connected socket gets its first FD_WRITE at once.
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  e->writeWanted = !e->listening && !e->connecting && getpeername(e->fd, (sockaddr*)&sa, &len) == 0;
  if (events) StartWatcherLocked();
  Wake();
  return 0;
}

}  // namespace kuv::net
