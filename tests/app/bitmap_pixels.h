// The pixels of a rectangle of a bitmap (right and bottom inclusive), as the drawing layer
// reads them from a device context, for comparing with what a window shows.
#pragma once

#include <vector>

#include "win32.h"
#include "win32_gdi_testing.h"

inline std::vector<DWORD> BitmapRegionPixels(HBITMAP bitmap, const RECT& r) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT area{r.left, r.top, r.right + 1, r.bottom + 1};
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  KuvReadDcPixels(memory, &area, pixels, w, h);
  SelectObject(memory, old);
  DeleteDC(memory);
  return pixels;
}
