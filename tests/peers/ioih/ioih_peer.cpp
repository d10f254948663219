// An I/O interface unit on loopback: it listens, takes one connection and reports the frames
// the console sends.
//
//   kuv_ioih_peer MODE PORTFILE REPORT
//
// It writes its port to PORTFILE once listening. Modes:
//   read      report every frame as "frame TYPE N CHANNEL VALUE" and "closed" at the end
//   junk      as read, and first sends 1 MiB of junk bytes to the console
//   noread    accept and never read (a unit that hangs); runs until killed
//   blackhole never accept, with the backlog filled so a new connect is never answered
// Bytes that do not end a frame are reported as "partial N" at the close.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return 3;
  if (listen(listener, mode == "blackhole" ? 0 : 4) != 0) return 3;
  socklen_t len = sizeof at;
  getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);
  if (mode == "blackhole") {
    // Connections nobody accepts fill the queue; further handshakes go unanswered.
    for (int i = 0; i < 8; ++i) {
      const int f = socket(AF_INET, SOCK_STREAM, 0);
      fcntl(f, F_SETFL, O_NONBLOCK);
      connect(f, reinterpret_cast<sockaddr*>(&at), sizeof at);
    }
  }
  FILE* report = std::fopen(argv[3], "w");
  if (report == nullptr) return 3;
  {
    const std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (f == nullptr) return 3;
    std::fprintf(f, "%d\n", ntohs(at.sin_port));
    std::fclose(f);
    std::rename(tmp.c_str(), argv[2]);
  }
  if (mode == "blackhole" || mode == "noread") {
    if (mode == "noread") {
      const int c = accept(listener, nullptr, nullptr);
      std::fprintf(report, "accepted %d\n", c >= 0);
      std::fflush(report);
    }
    for (;;) pause();
  }
  const int c = accept(listener, nullptr, nullptr);
  if (c < 0) return 4;
  if (mode == "junk") {
    std::vector<char> junk(1 << 20);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 131 + 7);
    size_t off = 0;
    while (off < junk.size()) {
      const ssize_t n = send(c, junk.data() + off, junk.size() - off, MSG_NOSIGNAL);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    std::fprintf(report, "junk %zu\n", off);
    std::fflush(report);
  }
  std::vector<uint8_t> in;
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = recv(c, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    in.insert(in.end(), buffer, buffer + n);
    size_t at8 = 0;
    while (in.size() - at8 >= 8) {
      const uint32_t type = Get32(&in[at8]);
      const uint32_t count = Get32(&in[at8 + 4]);
      if (count > 8) {
        std::fprintf(report, "bad %u %u\n", type, count);
        at8 = in.size();
        break;
      }
      if (in.size() - at8 < 8 + count) break;
      if (count == 8)
        std::fprintf(report, "frame %u 8 %u %d\n", type, Get32(&in[at8 + 8]),
                     static_cast<int32_t>(Get32(&in[at8 + 12])));
      else
        std::fprintf(report, "frame %u %u\n", type, count);
      at8 += 8 + count;
    }
    in.erase(in.begin(), in.begin() + static_cast<long>(at8));
    std::fflush(report);
  }
  if (!in.empty()) std::fprintf(report, "partial %zu\n", in.size());
  std::fprintf(report, "closed\n");
  std::fclose(report);
  return 0;
}
