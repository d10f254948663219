// A MIDI surface for the tests: holds the far end of a virtual MIDI pair of the console running
// as another process, writes every byte it receives to a report file (hex, one line per read),
// and sends bytes that the test appends to a send file (hex pairs, whitespace between), or echoes
// what it receives.
//
//   kuv_midi_surface PAIR REPORT-FILE SECONDS [echo | SEND-FILE]
//
// Exit: 0 after SECONDS or when the console closed the pair, 2 when the pair cannot be reached.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win32.h"
#include "win32_midi_testing.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kuv_midi_surface PAIR REPORT-FILE SECONDS [echo | SEND-FILE]\n");
    return 1;
  }
  const UINT pair = static_cast<UINT>(std::atoi(argv[1]));
  const std::string report = argv[2];
  const DWORD seconds = static_cast<DWORD>(std::atoi(argv[3]));
  const bool echo = argc > 4 && std::strcmp(argv[4], "echo") == 0;
  const std::string sendFile = argc > 4 && !echo ? argv[4] : "";

  HANDLE far = MidiFarEndConnect(pair, 20000);
  if (!far) return 2;
  FILE* out = std::fopen(report.c_str(), "w");
  if (!out) return 1;
  std::fprintf(out, "connected\n");
  std::fflush(out);

  size_t sentChars = 0;
  const DWORD start = GetTickCount();
  BYTE buf[4096];
  while (GetTickCount() - start < seconds * 1000) {
    const int n = MidiFarEndRead(far, buf, sizeof(buf), 10);
    if (n < 0) break;
    if (n > 0) {
      for (int i = 0; i < n; ++i) std::fprintf(out, "%02X ", buf[i]);
      std::fprintf(out, "\n");
      std::fflush(out);
      if (echo) MidiFarEndWrite(far, buf, static_cast<DWORD>(n));
    }
    if (!sendFile.empty()) {
      std::ifstream f(sendFile);
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (text.size() > sentChars) {
        // Only whole lines are taken, so a half-written line waits for its end.
        const size_t end = text.rfind('\n');
        if (end != std::string::npos && end + 1 > sentChars) {
          std::istringstream in(text.substr(sentChars, end + 1 - sentChars));
          std::vector<BYTE> bytes;
          std::string hex;
          while (in >> hex) bytes.push_back(static_cast<BYTE>(std::strtoul(hex.c_str(), nullptr, 16)));
          if (!bytes.empty()) MidiFarEndWrite(far, bytes.data(), static_cast<DWORD>(bytes.size()));
          sentChars = end + 1;
        }
      }
    }
  }
  std::fclose(out);
  MidiFarEndClose(far);
  return 0;
}
