// A console network peer played by a script over real TCP connections, in either role.
// As a remote it connects to a host, proves the network key in the hello exchange (or fails to,
// when told), sends requests as raw frames and reports every frame it receives. As a host it
// listens, answers a remote's hello with its own challenge and proof, checks the remote's proof
// and plays frames to it: built from values, cut from a file of recorded frames, or broken on
// purpose; it can end the connection at any point, with FIN or RST.
//
//   kuv_remote_peer PORT KEYFILE SCRIPT REPORT
//
// Script lines (one command each; '#' starts a comment):
//   connect                  connect to 127.0.0.1:PORT
//   hello NAME [nonce-bytes] NM_HELLO_REQ with a fresh challenge (nonce-bytes: how many to append)
//   expect-hello             wait for NM_HELLO and check the host's proof ("hello-ok SLOT" / "hello-bad")
//   proof | badproof         the remote's proof (right, or one byte wrong)
//   listen                   listen on 127.0.0.1:PORT ("listening")
//   accept                   take one connection, 10 s at most ("accepted" / "no-connection")
//   expect-hello-req         wait for NM_HELLO_REQ ("hello-req NAME"), keeping its name and challenge
//   hello-reply [SLOT [VERSION [bad]]]  NM_HELLO with the host's challenge and proof (bad: one byte wrong)
//   expect-proof             wait for the remote's proof ("proof-ok" / "proof-bad")
//   ints TYPE V...           a frame of 32-bit values
//   text TYPE V... -- TEXT   values, then TEXT with its NUL
//   frame TYPE ITEM...       a frame of items: V (i32), V*N (N times V), z:N (N zero bytes),
//                            r:N:HH (N bytes of HH), s:TEXT (TEXT and its NUL), f:N:TEXT (TEXT in
//                            a zero-filled field of N), b:HEX (bytes as they stand)
//   raw HEX                  bytes as they stand (frames in pieces, bad headers)
//   bytewise TYPE V...       a frame of values sent one byte per send
//   save FILE TYPE           read until a frame of TYPE arrived, every frame's bytes written to FILE
//                            ("saved COUNT"); 60 s at most
//   replay FILE FIRST COUNT  send frames FIRST.. of a file of frames (COUNT -1: to its end)
//   expect TYPE              read until a frame of TYPE arrived ("got TYPE N HEX"); 10 s at most
//   drain MS                 read and report frames for MS milliseconds
//   idle MS                  neither read nor send (a peer that stops reading)
//   await PATH               neither read nor send until the file PATH exists (60 s at most)
//   waitclose                read until the other side closes ("closed") or 10 s pass ("open")
//   close                    close the connection (FIN)
//   reset                    close the connection with RST (unsent and unread bytes dropped)
//   frames K                 read until K frames arrived ("frames K" / "closed" / "missing"); 10 s at most
//   session FILE             read until NM_SESSION_END, writing every full-session frame whole (header
//                            included) to FILE: "session-end COUNT" / "closed" / "missing"; 60 s at most
// Every received frame is reported as "frame TYPE N HEX" (HEX: the first 64 payload bytes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "win32_crypto.h"

namespace {

int gFd = -1;
int gListenFd = -1;
bool gQuiet = false;  // frames read by save are not reported one by one
FILE* gReport = nullptr;
uint8_t gKey[32];
uint8_t gHostNonce[32], gRemoteNonce[32];
std::string gName;
std::vector<uint8_t> gIn;

void Report(const std::string& line) {
  std::fprintf(gReport, "%s\n", line.c_str());
  std::fflush(gReport);
}

void Put32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    s += b;
  }
  return s;
}

bool SendAll(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(gFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::vector<uint8_t> Frame(int32_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> f;
  Put32(f, type);
  Put32(f, static_cast<int32_t>(payload.size()));
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

void Proof(const char* label, const uint8_t* a, const uint8_t* b, uint8_t out[32]) {
  const void* parts[4] = {label, a, b, gName.c_str()};
  const size_t sizes[4] = {std::strlen(label) + 1, 32, 32, gName.size() + 1};
  KuvHmacSha256(gKey, sizeof gKey, parts, sizes, 4, out);
}

// One frame out of the received bytes, or false when none is whole (after waiting up to ms).
// closed turns true when the host closed the connection.
bool NextFrame(int ms, int32_t* type, std::vector<uint8_t>* payload, bool* closed) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (gIn.size() >= 8) {
      const int32_t n = Get32(gIn.data() + 4);
      if (n >= 0 && gIn.size() >= 8 + static_cast<size_t>(n)) {
        *type = Get32(gIn.data());
        payload->assign(gIn.begin() + 8, gIn.begin() + 8 + n);
        gIn.erase(gIn.begin(), gIn.begin() + 8 + n);
        if (!gQuiet)
          Report("frame " + std::to_string(*type) + " " + std::to_string(n) + " " +
                 Hex(payload->data(), payload->size() < 64 ? payload->size() : 64));
        return true;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || gFd < 0) return false;
    pollfd p{gFd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    uint8_t buffer[65536];
    const ssize_t got = recv(gFd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      *closed = true;
      return false;
    }
    gIn.insert(gIn.end(), buffer, buffer + got);
  }
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

std::vector<uint8_t> Values(const std::vector<std::string>& w, size_t from, size_t* stop) {
  std::vector<uint8_t> b;
  size_t i = from;
  for (; i < w.size() && w[i] != "--"; ++i) Put32(b, static_cast<int32_t>(std::strtoll(w[i].c_str(), nullptr, 0)));
  if (stop) *stop = i;
  return b;
}

// One payload item of the frame command (see the list at the top); false when it is not one.
bool PutItem(std::vector<uint8_t>& b, const std::string& item) {
  if (item.rfind("z:", 0) == 0) {
    b.insert(b.end(), std::strtoul(item.c_str() + 2, nullptr, 0), 0);
  } else if (item.rfind("r:", 0) == 0) {
    char* rest = nullptr;
    const size_t count = std::strtoul(item.c_str() + 2, &rest, 0);
    if (rest == nullptr || *rest != ':') return false;
    b.insert(b.end(), count, static_cast<uint8_t>(std::strtoul(rest + 1, nullptr, 16)));
  } else if (item.rfind("s:", 0) == 0) {
    b.insert(b.end(), item.begin() + 2, item.end());
    b.push_back(0);
  } else if (item.rfind("f:", 0) == 0) {
    char* rest = nullptr;
    const size_t size = std::strtoul(item.c_str() + 2, &rest, 0);
    if (rest == nullptr || *rest != ':') return false;
    std::string text(rest + 1);
    text.resize(size, '\0');
    b.insert(b.end(), text.begin(), text.end());
  } else if (item.rfind("b:", 0) == 0) {
    for (size_t i = 2; i + 1 < item.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoul(item.substr(i, 2), nullptr, 16)));
  } else {
    const size_t star = item.find('*');
    const int32_t v = static_cast<int32_t>(std::strtoll(item.c_str(), nullptr, 0));
    const long times = star == std::string::npos ? 1 : std::strtol(item.c_str() + star + 1, nullptr, 0);
    for (long i = 0; i < times; ++i) Put32(b, v);
  }
  return true;
}

// The frames of a file of recorded frames, each with its header.
std::vector<std::vector<uint8_t>> FramesOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<uint8_t>> frames;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const int32_t n = Get32(bytes.data() + at + 4);
    if (n < 0 || at + 8 + static_cast<size_t>(n) > bytes.size()) break;
    frames.emplace_back(bytes.begin() + at, bytes.begin() + at + 8 + n);
    at += 8 + static_cast<size_t>(n);
  }
  return frames;
}

// Reads frames until one of type `until` (60 s at most), writing those of types first..last
// whole to the file (quiet: without reporting them); the count written, or -1 when the
// connection closed, -2 when the time ran out.
long SaveFrames(const std::string& path, int32_t until, int32_t first, int32_t last, bool quiet) {
  std::ofstream out(path, std::ios::binary);
  int32_t type = 0;
  std::vector<uint8_t> p;
  bool closed = false;
  long count = 0;
  gQuiet = quiet;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end && !closed) {
    if (!NextFrame(100, &type, &p, &closed) || type < first || type > last) continue;
    const std::vector<uint8_t> f = Frame(type, p);
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    ++count;
    if (type == until) break;
  }
  gQuiet = false;
  return type == until ? count : closed ? -1 : -2;
}

void CloseConnection(bool reset) {
  if (gFd < 0) return;
  if (reset) {
    const linger hard{1, 0};
    setsockopt(gFd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  close(gFd);
  gFd = -1;
}

void Run(const std::string& line, uint16_t port) {
  const std::vector<std::string> w = Words(line);
  if (w.empty() || w[0][0] == '#') return;
  const std::string& c = w[0];
  if (c == "connect") {
    gFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(gFd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    const int on = 1;
    setsockopt(gFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Report(ok ? "connected" : "connect-failed");
  } else if (c == "hello") {
    gName = w.size() > 1 ? w[1] : "";
    if (gName == "-") gName = "";
    const size_t nonceBytes = w.size() > 2 ? std::strtoul(w[2].c_str(), nullptr, 0) : 32;
    KuvRandomBytes(gRemoteNonce, sizeof gRemoteNonce);
    std::vector<uint8_t> p;
    Put32(p, 2);
    p.insert(p.end(), gName.begin(), gName.end());
    p.push_back(0);
    for (size_t i = 0; i < nonceBytes; ++i) p.push_back(i < 32 ? gRemoteNonce[i] : 0);
    SendAll(Frame(30300, p));
  } else if (c == "expect-hello") {
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    while (NextFrame(10000, &type, &p, &closed)) {
      if (type != 40300) continue;
      if (p.size() != 8 + 64) break;
      std::memcpy(gHostNonce, p.data() + 8, 32);
      uint8_t expected[32];
      Proof("KUV64 host proof", gRemoteNonce, gHostNonce, expected);
      Report(std::memcmp(expected, p.data() + 40, 32) == 0 ? "hello-ok " + std::to_string(Get32(p.data()))
                                                           : "hello-bad");
      return;
    }
    Report(closed ? "closed" : "hello-missing");
  } else if (c == "proof" || c == "badproof") {
    uint8_t proof[32];
    Proof("KUV64 remote proof", gHostNonce, gRemoteNonce, proof);
    if (c == "badproof") proof[0] ^= 1;
    SendAll(Frame(30306, std::vector<uint8_t>(proof, proof + 32)));
  } else if (c == "ints" || c == "bytewise") {
    const std::vector<uint8_t> f = Frame(static_cast<int32_t>(std::strtol(w[1].c_str(), nullptr, 0)), Values(w, 2, nullptr));
    if (c == "ints") {
      SendAll(f);
    } else {
      for (uint8_t b : f) {
        SendAll(std::vector<uint8_t>{b});
        usleep(500);
      }
    }
  } else if (c == "text") {
    size_t stop = 0;
    std::vector<uint8_t> p = Values(w, 2, &stop);
    const size_t at = line.find(" -- ");
    const std::string t = at == std::string::npos ? "" : line.substr(at + 4);
    p.insert(p.end(), t.begin(), t.end());
    p.push_back(0);
    SendAll(Frame(static_cast<int32_t>(std::strtol(w[1].c_str(), nullptr, 0)), p));
  } else if (c == "raw") {
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < w[1].size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoul(w[1].substr(i, 2), nullptr, 16)));
    SendAll(b);
  } else if (c == "listen") {
    gListenFd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(gListenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = bind(gListenFd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(gListenFd, 4) == 0;
    Report(ok ? "listening" : "listen-failed");
  } else if (c == "accept") {
    pollfd p{gListenFd, POLLIN, 0};
    if (gListenFd < 0 || poll(&p, 1, 10000) <= 0) {
      Report("no-connection");
      return;
    }
    gFd = accept(gListenFd, nullptr, nullptr);
    const int on = 1;
    setsockopt(gFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    gIn.clear();
    Report(gFd >= 0 ? "accepted" : "no-connection");
  } else if (c == "expect-hello-req") {
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    while (NextFrame(10000, &type, &p, &closed)) {
      if (type != 30300) continue;
      const auto nul = std::find(p.begin() + (p.size() >= 4 ? 4 : p.size()), p.end(), 0);
      if (p.size() < 4 || nul == p.end() || p.end() - nul - 1 != 32) break;
      gName.assign(p.begin() + 4, nul);
      std::memcpy(gRemoteNonce, &*(nul + 1), 32);
      Report("hello-req " + gName);
      return;
    }
    Report(closed ? "closed" : "hello-req-missing");
  } else if (c == "hello-reply") {
    KuvRandomBytes(gHostNonce, sizeof gHostNonce);
    std::vector<uint8_t> p;
    Put32(p, w.size() > 1 ? std::atoi(w[1].c_str()) : 1);
    Put32(p, w.size() > 2 ? std::atoi(w[2].c_str()) : 10);
    p.insert(p.end(), gHostNonce, gHostNonce + 32);
    uint8_t proof[32];
    Proof("KUV64 host proof", gRemoteNonce, gHostNonce, proof);
    if (w.size() > 3 && w[3] == "bad") proof[0] ^= 1;
    p.insert(p.end(), proof, proof + 32);
    SendAll(Frame(40300, p));
  } else if (c == "expect-proof") {
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    while (NextFrame(10000, &type, &p, &closed)) {
      if (type != 30306) continue;
      uint8_t expected[32];
      Proof("KUV64 remote proof", gHostNonce, gRemoteNonce, expected);
      Report(p.size() == 32 && std::memcmp(expected, p.data(), 32) == 0 ? "proof-ok" : "proof-bad");
      return;
    }
    Report(closed ? "closed" : "proof-missing");
  } else if (c == "frame") {
    std::vector<uint8_t> p;
    for (size_t i = 2; i < w.size(); ++i)
      if (!PutItem(p, w[i])) Report("bad-item " + w[i]);
    SendAll(Frame(static_cast<int32_t>(std::strtol(w[1].c_str(), nullptr, 0)), p));
  } else if (c == "save") {
    const long count = SaveFrames(w[1], static_cast<int32_t>(std::strtol(w[2].c_str(), nullptr, 0)), INT32_MIN,
                                  INT32_MAX, true);
    Report(count >= 0 ? "saved " + std::to_string(count) : count == -1 ? "closed" : "missing " + w[2]);
  } else if (c == "replay") {
    const std::vector<std::vector<uint8_t>> frames = FramesOfFile(w[1]);
    const size_t first = std::strtoul(w[2].c_str(), nullptr, 0);
    const long count = std::strtol(w[3].c_str(), nullptr, 0);
    std::vector<uint8_t> out;
    for (size_t i = first; i < frames.size() && (count < 0 || i < first + static_cast<size_t>(count)); ++i)
      out.insert(out.end(), frames[i].begin(), frames[i].end());
    if (!SendAll(out)) Report("send-failed");
  } else if (c == "reset") {
    CloseConnection(true);
  } else if (c == "expect") {
    const int32_t want = static_cast<int32_t>(std::strtol(w[1].c_str(), nullptr, 0));
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    while (NextFrame(10000, &type, &p, &closed))
      if (type == want) {
        Report("got " + std::to_string(type) + " " + std::to_string(p.size()) + " " + Hex(p.data(), p.size() < 64 ? p.size() : 64));
        return;
      }
    Report(closed ? "closed" : "missing " + w[1]);
  } else if (c == "drain") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(w[1].c_str()));
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    while (std::chrono::steady_clock::now() < until && !closed) NextFrame(50, &type, &p, &closed);
    if (closed) Report("closed");
  } else if (c == "idle") {
    usleep(static_cast<useconds_t>(std::atoi(w[1].c_str())) * 1000);
  } else if (c == "await") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (access(w[1].c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < until) usleep(10000);
  } else if (c == "waitclose") {
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < until) NextFrame(100, &type, &p, &closed);
    Report(closed ? "closed" : "open");
  } else if (c == "close") {
    CloseConnection(false);
  } else if (c == "frames") {
    const long want = std::atol(w[1].c_str());
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    long got = 0;
    while (got < want && NextFrame(10000, &type, &p, &closed)) ++got;
    Report(got == want ? "frames " + w[1] : closed ? "closed" : "missing");
  } else if (c == "session") {
    const long count = SaveFrames(w[1], 40769, 40750, 40769, false);
    Report(count >= 0 ? "session-end " + std::to_string(count) : count == -1 ? "closed" : "missing");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s PORT KEYFILE SCRIPT REPORT\n", argv[0]);
    return 2;
  }
  gReport = std::fopen(argv[4], "a");
  if (gReport == nullptr) return 2;
  std::ifstream key(argv[2], std::ios::binary);
  key.read(reinterpret_cast<char*>(gKey), sizeof gKey);
  if (key.gcount() != static_cast<std::streamsize>(sizeof gKey)) {
    Report("no-key");
    return 2;
  }
  std::ifstream script(argv[3]);
  for (std::string line; std::getline(script, line);) Run(line, static_cast<uint16_t>(std::atoi(argv[1])));
  Report("done");
  if (gFd >= 0) close(gFd);
  if (gListenFd >= 0) close(gListenFd);
  return 0;
}
