// Registered messages between processes of the same user.
//
// Each process that uses windows claims a window-handle prefix with the local socket
// "<private folder>/wnd-<prefix>" (the folder is the user's own, see private_folder.cpp); a lock
// file beside it, held for the process's life, says the prefix is taken, so a prefix is free again
// once its owner has ended. A listener thread accepts requests from processes of the same user
// (SO_PEERCRED) and serves each connection on a thread of its own, so a peer that connects and
// waits holds up nobody else. A request either carries a registered message for one of the
// process's windows, handed to the window's thread with a timeout, or asks for the descriptor of
// a shared-memory section the process created. The message travels by name, since two processes
// may number a registered name differently; a name the process never registered is refused
// without entering its table.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "ipc/ipc_internal.h"
#include "win32.h"

namespace kuv::ipc {

namespace {

constexpr uint32_t kMagicRequest = 0x4b555652;  // "KUVR"
constexpr uint32_t kMagicReply = 0x4b555641;    // "KUVA"
constexpr uint32_t kMagicSection = 0x4b55564d;  // "KUVM": the descriptor of a section, by name
constexpr int kReadTimeoutMs = 1000;             // a request must arrive whole within this
constexpr int kMaxConnections = 64;              // served at once; more are turned away
constexpr UINT kMaxServeTimeoutMs = 60000;
constexpr int kWaitSliceMs = 2;

struct Request {
  uint32_t magic;
  uint32_t hwnd;
  uint32_t timeoutMs;
  uint32_t reserved;
  int64_t wParam;
  int64_t lParam;
  char name[220];  // registered message name or encoded section name, NUL-terminated
};

enum ReplyStatus : uint32_t { REPLY_FAILED = 0, REPLY_OK = 1, REPLY_TIMEOUT = 2 };

struct Reply {
  uint32_t magic;
  uint32_t ok;       // ReplyStatus
  int64_t result;
};

std::atomic<uint32_t> gPrefix{0};
int gListenFd = -1;
int gLockFd = -1;
std::string gClaimFailure;
std::atomic<int> gConnections{0};

std::mutex gSectionLock;
std::map<std::string, int> gSections;  // encoded name -> descriptor, sections served

std::string SocketPath(uint32_t prefix) { return PrivateFolder() + "/wnd-" + std::to_string(prefix); }

// The socket address of a prefix; 0 when there is no private folder.
socklen_t AddressOf(uint32_t prefix, sockaddr_un* a) {
  memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  if (PrivateFolder().empty()) return 0;
  const std::string path = SocketPath(prefix);
  if (path.size() >= sizeof a->sun_path) return 0;
  memcpy(a->sun_path, path.c_str(), path.size() + 1);
  return (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size() + 1);
}

bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

uint64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

// Reads exactly n bytes before the deadline; the socket is non-blocking.
bool ReadAll(int fd, void* buf, size_t n, uint64_t deadline, bool serve) {
  auto* p = static_cast<char*>(buf);
  size_t got = 0;
  while (got < n) {
    ssize_t r = recv(fd, p + got, n - got, 0);
    if (r > 0) {
      got += (size_t)r;
      continue;
    }
    if (r == 0) return false;
    if (errno != EAGAIN && errno != EINTR) return false;
    const uint64_t now = NowMs();
    if (now >= deadline) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int wait = serve ? kWaitSliceMs : (int)(deadline - now);
    poll(&pfd, 1, wait);
    if (serve) kuv::core::ServeSentMessages();
  }
  return true;
}

bool WriteAll(int fd, const void* buf, size_t n) {
  auto* p = static_cast<const char*>(buf);
  size_t sent = 0;
  for (int tries = 0; sent < n && tries < 100; ++tries) {
    ssize_t r = send(fd, p + sent, n - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += (size_t)r;
    } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      pollfd pfd{fd, POLLOUT, 0};
      poll(&pfd, 1, 10);
    }
  }
  return sent == n;
}

// Sends the reply, with a descriptor attached when fd >= 0.
bool SendReply(int c, const Reply& rep, int fd) {
  if (fd < 0) return WriteAll(c, &rep, sizeof rep);
  iovec iov{const_cast<Reply*>(&rep), sizeof rep};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  m.msg_iov = &iov;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  cmsghdr* cm = CMSG_FIRSTHDR(&m);
  cm->cmsg_level = SOL_SOCKET;
  cm->cmsg_type = SCM_RIGHTS;
  cm->cmsg_len = CMSG_LEN(sizeof(int));
  memcpy(CMSG_DATA(cm), &fd, sizeof fd);
  for (int tries = 0; tries < 100; ++tries) {
    const ssize_t r = sendmsg(c, &m, MSG_NOSIGNAL);
    if (r == (ssize_t)sizeof rep) return true;
    if (r >= 0 || (errno != EAGAIN && errno != EINTR)) return false;
    pollfd pfd{c, POLLOUT, 0};
    poll(&pfd, 1, 10);
  }
  return false;
}

void Serve(int c) {
  Request req;
  if (!SameUser(c) || !ReadAll(c, &req, sizeof req, NowMs() + kReadTimeoutMs, false)) return;
  Reply rep{kMagicReply, REPLY_FAILED, 0};
  if (memchr(req.name, 0, sizeof req.name) == nullptr) return;
  if (req.magic == kMagicSection) {
    const int fd = ServedSection(req.name);
    rep.ok = fd >= 0 ? REPLY_OK : REPLY_FAILED;
    SendReply(c, rep, fd);
    if (fd >= 0) close(fd);
    return;
  }
  if (req.magic != kMagicRequest) return;
  // The window first: a request for no window of this process registers nothing.
  HWND hwnd = (HWND)(uintptr_t)req.hwnd;
  const UINT id = PrefixOfHandle(hwnd) == gPrefix.load() && IsWindow(hwnd) ? kuv::core::RegisteredMessageId(req.name) : 0;
  DWORD_PTR r = 0;
  UINT timeout = req.timeoutMs < kMaxServeTimeoutMs ? req.timeoutMs : kMaxServeTimeoutMs;
  if (id != 0 && SendMessageTimeout(hwnd, id, (WPARAM)req.wParam, (LPARAM)req.lParam, SMTO_NORMAL, timeout, &r)) {
    rep.ok = REPLY_OK;
    rep.result = (int64_t)r;
  } else if (id != 0 && GetLastError() == ERROR_TIMEOUT) {
    rep.ok = REPLY_TIMEOUT;
  }
  SendReply(c, rep, -1);
}

void ServeAndClose(int c) {
  Serve(c);
  close(c);
  gConnections.fetch_sub(1);
}

void Listen() {
  for (;;) {
    int c = accept4(gListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) Sleep(10);
      continue;
    }
    if (gConnections.fetch_add(1) >= kMaxConnections) {
      gConnections.fetch_sub(1);
      close(c);  // too many at once: this one is turned away, the others go on
      continue;
    }
    try {
      std::thread(ServeAndClose, c).detach();
    } catch (...) {
      close(c);
      gConnections.fetch_sub(1);
    }
  }
}

// A connected socket to the process of a prefix, checked to be the same user's; -1 otherwise
// (the last error set).
int ConnectTo(uint32_t prefix, uint64_t deadline, bool serve) {
  sockaddr_un a;
  const socklen_t len = AddressOf(prefix, &a);
  if (len == 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  int rc;
  while ((rc = connect(fd, (sockaddr*)&a, len)) != 0 && errno == EAGAIN && NowMs() < deadline) {
    poll(nullptr, 0, kWaitSliceMs);
    if (serve) kuv::core::ServeSentMessages();
  }
  if (rc != 0) {
    SetLastError(errno == EAGAIN ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    close(fd);
    return -1;
  }
  if (!SameUser(fd)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

}  // namespace

uint32_t ClaimWindowPrefix() {
  static std::mutex claimLock;
  std::lock_guard lk(claimLock);
  if (gPrefix.load() != 0) return gPrefix.load();
  const uint32_t range = IPC_PREFIX_COUNT - 1;
  const uint32_t start = (uint32_t)getpid() % range;
  const std::string& folder = PrivateFolder();
  for (uint32_t i = 0; !folder.empty() && i < range; ++i) {
    const uint32_t prefix = (start + i) % range + 1;
    sockaddr_un a;
    const socklen_t len = AddressOf(prefix, &a);
    if (len == 0) break;
    const std::string lockPath = SocketPath(prefix) + ".lock";
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) continue;
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {  // a live process holds this prefix
      close(lockFd);
      continue;
    }
    unlink(a.sun_path);  // left behind by an ended process
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && bind(fd, (sockaddr*)&a, len) == 0 && listen(fd, 64) == 0) {
      gListenFd = fd;
      gLockFd = lockFd;
      gPrefix.store(prefix);
      std::thread(Listen).detach();
      return prefix;
    }
    gClaimFailure = std::string("The Socket ") + a.sun_path + " Cannot Be Bound (" + strerror(errno) + ").";
    if (fd >= 0) close(fd);
    close(lockFd);
    break;
  }
  if (gClaimFailure.empty())
    gClaimFailure = folder.empty() ? PrivateFolderFailure() : "Every Window Prefix Is Taken.";
  // No channel: handles stay usable inside the process; nothing reaches it from outside.
  gPrefix.store(start + 1);
  return gPrefix.load();
}

std::string ChannelFailure() {
  ClaimWindowPrefix();
  return gListenFd >= 0 ? std::string() : gClaimFailure;
}

void ServeSection(const std::string& name, int fd) {
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return;
  std::lock_guard lk(gSectionLock);
  auto it = gSections.find(name);
  if (it != gSections.end()) close(it->second);
  gSections[name] = own;
}

void WithdrawSection(const std::string& name) {
  std::lock_guard lk(gSectionLock);
  auto it = gSections.find(name);
  if (it == gSections.end()) return;
  close(it->second);
  gSections.erase(it);
}

int ServedSection(const std::string& name) {
  std::lock_guard lk(gSectionLock);
  auto it = gSections.find(name);
  return it == gSections.end() ? -1 : fcntl(it->second, F_DUPFD_CLOEXEC, 0);
}

int FetchSection(uint32_t prefix, const std::string& name) {
  if (prefix == gPrefix.load()) return ServedSection(name);
  Request req{};
  req.magic = kMagicSection;
  if (name.size() >= sizeof req.name) return -1;
  memcpy(req.name, name.c_str(), name.size() + 1);
  const uint64_t deadline = NowMs() + 2000;
  const int c = ConnectTo(prefix, deadline, false);
  if (c < 0) return -1;
  int fd = -1;
  if (WriteAll(c, &req, sizeof req)) {
    Reply rep{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    size_t got = 0;
    while (got < sizeof rep && NowMs() < deadline) {
      iovec iov{reinterpret_cast<char*>(&rep) + got, sizeof rep - got};
      msghdr m{};
      m.msg_iov = &iov;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      const ssize_t r = recvmsg(c, &m, MSG_CMSG_CLOEXEC);
      if (r > 0) {
        for (cmsghdr* cm = CMSG_FIRSTHDR(&m); cm; cm = CMSG_NXTHDR(&m, cm))
          if (cm->cmsg_level == SOL_SOCKET && cm->cmsg_type == SCM_RIGHTS && fd < 0)
            memcpy(&fd, CMSG_DATA(cm), sizeof fd);
        got += (size_t)r;
        continue;
      }
      if (r == 0 || (errno != EAGAIN && errno != EINTR)) break;
      pollfd pfd{c, POLLIN, 0};
      poll(&pfd, 1, (int)(deadline - NowMs()));
    }
    if (fd >= 0 && (got != sizeof rep || rep.magic != kMagicReply || rep.ok != REPLY_OK)) {
      close(fd);
      fd = -1;
    }
  }
  close(c);
  return fd;
}

bool SendToProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result) {
  Request req{};
  req.magic = kMagicRequest;
  req.hwnd = (uint32_t)(uintptr_t)hwnd;
  req.timeoutMs = timeoutMs;
  req.wParam = (int64_t)wParam;
  req.lParam = (int64_t)lParam;
  const uint32_t prefix = PrefixOfHandle(hwnd);
  if (prefix == 0 || prefix == gPrefix.load() || msg < 0xC000 || msg > 0xFFFF ||
      !kuv::core::RegisteredMessageName(msg, req.name, sizeof req.name)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const uint64_t deadline = NowMs() + timeoutMs;
  const int fd = ConnectTo(prefix, deadline, true);
  if (fd < 0) return false;
  Reply rep{};
  bool ok = WriteAll(fd, &req, sizeof req) && ReadAll(fd, &rep, sizeof rep, deadline, true);
  close(fd);
  if (!ok) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  if (rep.magic != kMagicReply || rep.ok != REPLY_OK) {
    SetLastError(rep.magic == kMagicReply && rep.ok == REPLY_TIMEOUT ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (result) *result = (LRESULT)rep.result;
  return true;
}

}  // namespace kuv::ipc
