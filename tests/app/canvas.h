// Pixel fixtures of the UI tests: a memory DC over a 32-bit DIB section, and a source bitmap
// whose every pixel names its own coordinates.
#pragma once

#include <string>

#include "win32.h"

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width, height;
  Canvas(int w, int h, COLORREF fill = RGB(0, 0, 0)) : width(w), height(h) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void Fill(COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // One character per pixel of a row: '#' for ink, '.' otherwise.
  std::string Row(int y, int x0, int x1, COLORREF ink) const {
    std::string s;
    for (int x = x0; x < x1; ++x) s += At(x, y) == ink ? '#' : '.';
    return s;
  }
};

// The colour a coordinate bitmap holds at (x, y).
inline COLORREF CoordColour(int x, int y) { return RGB(x, y, 200); }

// A bitmap (not selected anywhere) whose pixel (x, y) is CoordColour(x, y).
inline HBITMAP MakeCoordBitmap(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(dc, x, y, CoordColour(x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}
