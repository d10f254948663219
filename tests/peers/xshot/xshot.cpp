// kuv_xshot X Y WIDTH HEIGHT FILE: writes the pixels the X server of DISPLAY shows in that
// rectangle of its screen to FILE as 0x00RRGGBB words, top row first. Exit status 0 when done.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "win32.h"
#include "win32_display_testing.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: kuv_xshot X Y WIDTH HEIGHT FILE\n");
    return 2;
  }
  setenv("KUV_DISPLAY", "x11", 1);
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
  if (w <= 0 || h <= 0) return 2;
  RECT r{x, y, x + w, y + h};
  std::vector<DWORD> pixels;
  int width = 0, height = 0;
  if (!KuvDisplayServerScreenPixels(&r, pixels, width, height) || width != w || height != h) {
    std::fprintf(stderr, "kuv_xshot: no pixels from the X server\n");
    return 1;
  }
  std::FILE* f = std::fopen(argv[5], "wb");
  if (f == nullptr) return 1;
  const bool ok = std::fwrite(pixels.data(), sizeof(DWORD), pixels.size(), f) == pixels.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
