// A remote console played by a script, over a real TCP connection to a host: it proves the
// network key in the hello exchange (or fails to, when told), sends requests as raw frames and
// reports every frame it receives.
//
//   kuv_remote_peer PORT KEYFILE SCRIPT REPORT
//
// Script lines (one command each; '#' starts a comment):
//   connect                  connect to 127.0.0.1:PORT
//   hello NAME [nonce-bytes] NM_HELLO_REQ with a fresh challenge (nonce-bytes: how many to append)
//   expect-hello             wait for NM_HELLO and check the host's proof ("hello-ok SLOT" / "hello-bad")
//   proof | badproof         the remote's proof (right, or one byte wrong)
//   ints TYPE V...           a frame of 32-bit values
//   text TYPE V... -- TEXT   values, then TEXT with its NUL
//   raw HEX                  bytes as they stand (frames in pieces, bad headers)
//   bytewise TYPE V...       a frame of values sent one byte per send
//   expect TYPE              read until a frame of TYPE arrived ("got TYPE N HEX"); 10 s at most
//   drain MS                 read and report frames for MS milliseconds
//   idle MS                  neither read nor send (a peer that stops reading)
//   waitclose                read until the host closes ("closed") or 10 s pass ("open")
//   close                    close the connection
//   reset                    close the connection with a reset (RST) instead of a FIN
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win32_crypto.h"

namespace {

int gFd = -1;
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
  } else if (c == "waitclose") {
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < until) NextFrame(100, &type, &p, &closed);
    Report(closed ? "closed" : "open");
  } else if (c == "close") {
    if (gFd >= 0) close(gFd);
    gFd = -1;
  } else if (c == "reset") {
    const linger abort{1, 0};
    if (gFd >= 0) {
      setsockopt(gFd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      close(gFd);
    }
    gFd = -1;
  } else if (c == "frames") {
    const long want = std::atol(w[1].c_str());
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    long got = 0;
    while (got < want && NextFrame(10000, &type, &p, &closed)) ++got;
    Report(got == want ? "frames " + w[1] : closed ? "closed" : "missing");
  } else if (c == "session") {
    std::ofstream out(w[1], std::ios::binary);
    int32_t type = 0;
    std::vector<uint8_t> p;
    bool closed = false;
    long count = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!closed && std::chrono::steady_clock::now() < until) {
      if (!NextFrame(100, &type, &p, &closed)) continue;
      if (type < 40750 || type > 40769) continue;
      std::vector<uint8_t> head;
      Put32(head, type);
      Put32(head, static_cast<int32_t>(p.size()));
      out.write(reinterpret_cast<const char*>(head.data()), 8);
      out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
      ++count;
      if (type == 40769) {
        out.flush();
        Report("session-end " + std::to_string(count));
        return;
      }
    }
    Report(closed ? "closed" : "missing");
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
  return 0;
}
