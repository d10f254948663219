// Virtual MIDI pairs: output k plays into input k, or, while another process of the same user
// holds the pair's far end through the pair's local socket, to that process, whose bytes then
// arrive at input k.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "midi/midi_internal.h"
#include "win32_midi_testing.h"

namespace kuv::midi {
namespace {

// Routes MIDI bytes inside the process and to peer processes over Unix stream sockets. VirtualInit
// opens a listening socket per pair and starts one detached Hub thread, which accepts far ends and
// passes what they send to PushInputBytes. VirtualSend goes the other way: to the far end if one
// is connected, otherwise straight to the attached input. Both paths share gPairs under gPairLock.
// The MidiFarEnd functions are the peer's half; they build the same socket path, so the folder
// variables must agree in both processes.
constexpr int MAX_PAIRS = 16;

// A descriptor of -1 means none. The input pointer is borrowed and stays across VirtualInit, which
// resets only the descriptors.
struct Pair {
  InPort* in = nullptr;
  int listenFd = -1;
  int farFd = -1;
};

// Held during PushInputBytes and WriteAll as well as for table access. The mutex is not recursive,
// so nothing reached from PushInputBytes may call back into VirtualSend or VirtualAttachInput on
// the same thread.
std::mutex gPairLock;
Pair gPairs[MAX_PAIRS];
int gPairCount = 0;
bool gHubStarted = false;

std::string SocketFolder() {
  if (const char* d = std::getenv("KUV_MIDI_DIR"); d && *d) return d;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) return std::string(r) + "/kuv64-midi";
  return "/tmp/kuv64-midi-" + std::to_string(getuid());
}

// The folder exists, belongs to this user and is private to it.
bool PrepareFolder(const std::string& dir) {
  // The result is ignored because the folder may already exist; the lstat below decides, and it
  // does not follow a symbolic link.
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

bool SocketAddress(UINT pair, sockaddr_un* addr) {
  const std::string path = SocketFolder() + "/pair-" + std::to_string(pair + 1);
  // Equality is refused too, which leaves room for the terminating zero that the memset provides.
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.c_str(), path.size());
  return true;
}

bool SameUser(int fd) {
  ucred cred {};
  socklen_t len = sizeof(cred);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Loops over partial sends. An error or an expired send timeout drops the rest without telling the
// caller.
void WriteAll(int fd, const BYTE* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

// Accepts far ends and carries their bytes to the inputs.
void Hub() {
  std::vector<pollfd> fds;
  std::vector<int> owner;  // pair index; negative: -1 - pair for a listener
  BYTE buf[512];
  for (;;) {
    fds.clear();
    owner.clear();
    {
      std::lock_guard<std::mutex> g(gPairLock);
      for (int k = 0; k < gPairCount; ++k) {
        if (gPairs[k].listenFd >= 0) {
          fds.push_back({gPairs[k].listenFd, POLLIN, 0});
          // The listener of pair 2 is stored as -3, and -1 - (-3) gives 2 back; a plain minus sign
          // could not mark pair 0.
          owner.push_back(-1 - k);
        }
        if (gPairs[k].farFd >= 0) {
          fds.push_back({gPairs[k].farFd, POLLIN, 0});
          owner.push_back(k);
        }
      }
    }
    // The timeout bounds how long a descriptor added by VirtualInit goes unnoticed, since nothing
    // wakes this poll.
    if (poll(fds.data(), fds.size(), 20) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      std::lock_guard<std::mutex> g(gPairLock);
      if (owner[i] < 0) {
        const int k = -1 - owner[i];
        // The lock was free during poll, so the snapshot may be stale; a pair whose descriptor has
        // changed is skipped.
        if (k >= gPairCount || gPairs[k].listenFd != fds[i].fd) continue;
        const int c = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        if (!SameUser(c)) {
          close(c);
          continue;
        }
        timeval limit{1, 0};  // a far end that stops reading cannot hold the pair for long
        setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        if (gPairs[k].farFd >= 0) close(gPairs[k].farFd);  // a new far end replaces the old one
        gPairs[k].farFd = c;
      } else {
        const int k = owner[i];
        if (k >= gPairCount || gPairs[k].farFd != fds[i].fd) continue;
        // Accepted sockets are blocking, so without MSG_DONTWAIT a stale readiness would stall
        // here with the lock held.
        const ssize_t n = recv(fds[i].fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
          close(gPairs[k].farFd);
          gPairs[k].farFd = -1;
        } else if (n > 0 && gPairs[k].in) {
          PushInputBytes(*gPairs[k].in, buf, static_cast<size_t>(n));
        }
      }
    }
  }
}

}  // namespace

void VirtualInit(int pairs) {
  std::lock_guard<std::mutex> g(gPairLock);
  for (int k = 0; k < gPairCount; ++k) {
    if (gPairs[k].listenFd >= 0) close(gPairs[k].listenFd);
    if (gPairs[k].farFd >= 0) close(gPairs[k].farFd);
    gPairs[k].listenFd = gPairs[k].farFd = -1;
  }
  gPairCount = std::min(pairs, MAX_PAIRS);
  if (gPairCount == 0 || !PrepareFolder(SocketFolder())) return;
  for (int k = 0; k < gPairCount; ++k) {
    sockaddr_un addr {};
    if (!SocketAddress(static_cast<UINT>(k), &addr)) continue;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);  // accept never blocks
    if (fd < 0) continue;
    // A socket file left by an earlier run would make bind fail.
    unlink(addr.sun_path);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 2) != 0) {
      close(fd);
      continue;
    }
    chmod(addr.sun_path, 0600);
    gPairs[k].listenFd = fd;
  }
  if (!gHubStarted) {
    gHubStarted = true;
    std::thread(Hub).detach();
  }
}

int VirtualPairCount() {
  std::lock_guard<std::mutex> g(gPairLock);
  return gPairCount;
}

void VirtualAttachInput(int pair, InPort* in) {
  std::lock_guard<std::mutex> g(gPairLock);
  // The bound is MAX_PAIRS, not gPairCount, so an input can be attached before VirtualInit.
  if (pair >= 0 && pair < MAX_PAIRS) gPairs[pair].in = in;
}

void VirtualSend(int pair, const BYTE* bytes, size_t count) {
  std::lock_guard<std::mutex> g(gPairLock);
  if (pair < 0 || pair >= gPairCount) return;
  if (gPairs[pair].farFd >= 0) WriteAll(gPairs[pair].farFd, bytes, count);
  else if (gPairs[pair].in) PushInputBytes(*gPairs[pair].in, bytes, count);
}

}  // namespace kuv::midi

// ---- The far end, in a peer process -----------------------------------------------------------
namespace {
struct FarEnd {
  uint32_t magic;
  int fd;
};
constexpr uint32_t FAR_MAGIC = 0x4641524D;
FarEnd* AsFarEnd(HANDLE h) {
  auto* f = static_cast<FarEnd*>(h);
  return f && f->magic == FAR_MAGIC ? f : nullptr;
}
}  // namespace

HANDLE MidiFarEndConnect(UINT pair, DWORD timeoutMs) {
  sockaddr_un addr {};
  if (!kuv::midi::SocketAddress(pair, &addr)) return nullptr;
  // Each try uses a new socket. With timeoutMs 50 the tries come at waited 0, 20, 40 and 60, and
  // the last one gives up; 0 means a single try.
  for (DWORD waited = 0;; waited += 20) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
      if (!kuv::midi::SameUser(fd)) {
        close(fd);
        return nullptr;
      }
      return new FarEnd{FAR_MAGIC, fd};
    }
    close(fd);
    if (waited >= timeoutMs) return nullptr;
    usleep(20000);
  }
}

BOOL MidiFarEndWrite(HANDLE h, const BYTE* bytes, DWORD count) {
  FarEnd* f = AsFarEnd(h);
  if (!f || (count && !bytes)) return FALSE;
  kuv::midi::WriteAll(f->fd, bytes, count);
  return TRUE;
}

int MidiFarEndRead(HANDLE h, BYTE* bytes, DWORD maxCount, DWORD timeoutMs) {
  FarEnd* f = AsFarEnd(h);
  if (!f || !bytes || maxCount == 0) return -1;
  pollfd p {f->fd, POLLIN, 0};
  const int r = poll(&p, 1, static_cast<int>(timeoutMs));
  if (r <= 0) return 0;
  const ssize_t n = recv(f->fd, bytes, maxCount, 0);
  // Zero is kept for a timeout or a failed poll, so end of stream, where recv gives 0, becomes -1.
  return n > 0 ? static_cast<int>(n) : -1;
}

void MidiFarEndClose(HANDLE h) {
  FarEnd* f = AsFarEnd(h);
  if (!f) return;
  close(f->fd);
  f->magic = 0;
  delete f;
}
