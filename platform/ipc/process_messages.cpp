// Registered messages between processes of the same user.
//
// Each process that uses windows claims a window-handle prefix by binding the abstract local
// socket "kuv64-wnd-<prefix>"; the socket disappears with the process, so a prefix is free again
// once its owner has ended. A listener thread accepts one request at a time from processes of
// the same user (SO_PEERCRED), hands the message to the window's thread with a timeout and
// writes the answer back. The message travels by name, since two processes may number a
// registered name differently.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "ipc/ipc_internal.h"
#include "win32.h"

namespace kuv::ipc {

namespace {

constexpr uint32_t kMagicRequest = 0x4b555652;  // "KUVR"
constexpr uint32_t kMagicReply = 0x4b555641;    // "KUVA"
constexpr int kReadTimeoutMs = 1000;             // a request must arrive whole within this
constexpr UINT kMaxServeTimeoutMs = 60000;
constexpr int kWaitSliceMs = 2;

struct Request {
  uint32_t magic;
  uint32_t hwnd;
  uint32_t timeoutMs;
  uint32_t reserved;
  int64_t wParam;
  int64_t lParam;
  char name[64];   // registered message name, NUL-terminated
};

enum ReplyStatus : uint32_t { REPLY_FAILED = 0, REPLY_OK = 1, REPLY_TIMEOUT = 2 };

struct Reply {
  uint32_t magic;
  uint32_t ok;       // ReplyStatus
  int64_t result;
};

uint32_t gPrefix = 0;
int gListenFd = -1;

socklen_t AddressOf(uint32_t prefix, sockaddr_un* a) {
  memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  int n = snprintf(a->sun_path + 1, sizeof a->sun_path - 1, "kuv64-wnd-%u", prefix);
  return (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + n);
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

void Serve(int c) {
  Request req;
  if (!SameUser(c) || !ReadAll(c, &req, sizeof req, NowMs() + kReadTimeoutMs, false)) return;
  Reply rep{kMagicReply, 0, 0};
  if (req.magic == kMagicRequest && memchr(req.name, 0, sizeof req.name) != nullptr) {
    HWND hwnd = (HWND)(uintptr_t)req.hwnd;
    UINT id = RegisterWindowMessage(req.name);
    DWORD_PTR r = 0;
    UINT timeout = req.timeoutMs < kMaxServeTimeoutMs ? req.timeoutMs : kMaxServeTimeoutMs;
    if (id != 0 && PrefixOfHandle(hwnd) == gPrefix && IsWindow(hwnd) &&
        SendMessageTimeout(hwnd, id, (WPARAM)req.wParam, (LPARAM)req.lParam, SMTO_NORMAL, timeout, &r)) {
      rep.ok = REPLY_OK;
      rep.result = (int64_t)r;
    } else if (GetLastError() == ERROR_TIMEOUT) {
      rep.ok = REPLY_TIMEOUT;
    }
  }
  WriteAll(c, &rep, sizeof rep);
}

void Listen() {
  for (;;) {
    int c = accept4(gListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) Sleep(10);
      continue;
    }
    Serve(c);
    close(c);
  }
}

}  // namespace

uint32_t ClaimWindowPrefix() {
  if (gPrefix != 0) return gPrefix;
  const uint32_t range = IPC_PREFIX_COUNT - 1;
  const uint32_t start = (uint32_t)getpid() % range;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  for (uint32_t i = 0; fd >= 0 && i < range; ++i) {
    const uint32_t prefix = (start + i) % range + 1;
    sockaddr_un a;
    socklen_t len = AddressOf(prefix, &a);
    if (bind(fd, (sockaddr*)&a, len) == 0 && listen(fd, 16) == 0) {
      gPrefix = prefix;
      gListenFd = fd;
      std::thread(Listen).detach();
      return gPrefix;
    }
  }
  if (fd >= 0) close(fd);
  // No channel: handles stay usable inside the process; nothing reaches it from outside.
  gPrefix = start + 1;
  return gPrefix;
}

bool SendToProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result) {
  Request req{};
  req.magic = kMagicRequest;
  req.hwnd = (uint32_t)(uintptr_t)hwnd;
  req.timeoutMs = timeoutMs;
  req.wParam = (int64_t)wParam;
  req.lParam = (int64_t)lParam;
  const uint32_t prefix = PrefixOfHandle(hwnd);
  if (prefix == 0 || prefix == gPrefix || msg < 0xC000 || msg > 0xFFFF ||
      !kuv::core::RegisteredMessageName(msg, req.name, sizeof req.name)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const uint64_t deadline = NowMs() + timeoutMs;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  sockaddr_un a;
  socklen_t len = AddressOf(prefix, &a);
  int rc;
  while ((rc = connect(fd, (sockaddr*)&a, len)) != 0 && errno == EAGAIN && NowMs() < deadline) {
    poll(nullptr, 0, kWaitSliceMs);
    kuv::core::ServeSentMessages();
  }
  if (rc != 0) {
    close(fd);
    SetLastError(errno == EAGAIN ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (!SameUser(fd)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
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
