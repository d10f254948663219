// A serial device for the tests: makes pseudo-terminal pairs whose slave ends stand for the
// console's serial ports, and reports the line settings the console gives each port.
//
//   kuv_serial_peer PORTS REPORT-FILE SECONDS
//
// The report starts with one line "slave N PATH" per port (N from 1), then "ready"; after that a
// line "N speed=S csize=C cstopb=B parenb=P parodd=O cmspar=M" whenever port N's settings
// change, and "N rx HEX..." for bytes the console writes. Exit 0 after SECONDS.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

unsigned SpeedBits(speed_t s) {
  static const struct {
    speed_t speed;
    unsigned bits;
  } kRates[] = {{B110, 110},     {B300, 300},     {B600, 600},       {B1200, 1200},     {B2400, 2400},
                {B4800, 4800},   {B9600, 9600},   {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                {B115200, 115200}, {B230400, 230400}};
  for (const auto& r : kRates)
    if (r.speed == s) return r.bits;
  return 0;
}

std::string Describe(const termios& t) {
  const int sizes[4] = {5, 6, 7, 8};
  char line[160];
  std::snprintf(line, sizeof line, "speed=%u csize=%d cstopb=%d parenb=%d parodd=%d cmspar=%d", SpeedBits(cfgetospeed(&t)),
                sizes[(t.c_cflag & CSIZE) == CS5 ? 0 : (t.c_cflag & CSIZE) == CS6 ? 1 : (t.c_cflag & CSIZE) == CS7 ? 2 : 3],
                (t.c_cflag & CSTOPB) != 0, (t.c_cflag & PARENB) != 0, (t.c_cflag & PARODD) != 0,
                (t.c_cflag & CMSPAR) != 0);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kuv_serial_peer PORTS REPORT-FILE SECONDS\n");
    return 1;
  }
  const int ports = std::atoi(argv[1]);
  FILE* out = std::fopen(argv[2], "w");
  const long seconds = std::atol(argv[3]);
  if (out == nullptr || ports < 1 || ports > 4) return 1;
  struct Port {
    int master, slave;
    std::string last;
  };
  std::vector<Port> list;
  for (int n = 1; n <= ports; ++n) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
    const char* name = ptsname(master);
    if (name == nullptr) return 2;
    // The slave is kept open here too: its settings are read through it, and the pair stays up
    // while the console closes and opens the port.
    const int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) return 2;
    std::fprintf(out, "slave %d %s\n", n, name);
    list.push_back({master, slave, ""});
  }
  std::fprintf(out, "ready\n");
  std::fflush(out);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= seconds) break;
    for (size_t i = 0; i < list.size(); ++i) {
      termios t;
      if (tcgetattr(list[i].slave, &t) == 0) {
        const std::string d = Describe(t);
        if (d != list[i].last) {
          std::fprintf(out, "%zu %s\n", i + 1, d.c_str());
          list[i].last = d;
        }
      }
      pollfd p{list[i].master, POLLIN, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        unsigned char buf[256];
        const ssize_t n = read(list[i].master, buf, sizeof buf);
        if (n > 0) {
          std::fprintf(out, "%zu rx", i + 1);
          for (ssize_t k = 0; k < n; ++k) std::fprintf(out, " %02X", buf[k]);
          std::fprintf(out, "\n");
        }
      }
    }
    std::fflush(out);
    usleep(10000);
  }
  return 0;
}
