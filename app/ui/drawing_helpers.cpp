// Drawing helpers: the guarded bit-block copy every window and the meter display use, the
// region copies and press feedback of skinned buttons, and a few fixed line drawings.
#include <algorithm>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"

// Copies parts of bitmaps to device contexts and draws a few shapes with plain GDI calls. The
// bitmap copies run through BlitFromBitmap to GuardedBitBlt, which holds gGdiLock while the engine
// runs; the line and fill drawings do not take that lock. The flash functions draw, wait in
// gPressFeedbackPause on the calling thread and draw again. PressBitmapButton instead leaves its
// picture up and, unless told not to capture, stores in sPressed what ReleasePressedButton needs
// to undo it.
void (*gPressFeedbackPause)(DWORD ms) = [](DWORD ms) { Sleep(ms); };

namespace {
// The button PressBitmapButton captured the mouse for.
struct PressedButton {
  RECT rect;
  HBITMAP restoreBitmap;
  HDC dc;
  HWND window;
  int dx, dy;
  int active;
};
PressedButton sPressed{};

// Copies (srcX, srcY, width, height) of bitmap to (x, y) of dst through a memory DC.
void BlitFromBitmap(HDC dst, int x, int y, int width, int height, HBITMAP bitmap, int srcX, int srcY) {
  // A missing skin bitmap ends here quietly, so callers can pass a null handle and simply get no
  // drawing.
  if (dst == nullptr || bitmap == nullptr) return;
  HDC memory = CreateCompatibleDC(dst);
  if (memory == nullptr) return;
  HGDIOBJ old = SelectObject(memory, bitmap);
  GuardedBitBlt(dst, x, y, width, height, memory, srcX, srcY, SRCCOPY);
  // A bitmap can be selected into only one DC at a time, so it is taken out here to be free for
  // the next copy.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Runs a drawing with the 2-pixel red pen selected.
template <typename F>
void WithRedPen(HDC dc, F draw) {
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  draw();
  // The pen has to leave the DC first, because DeleteObject fails on a pen that is still selected.
  SelectObject(dc, old);
  DeleteObject(pen);
}
}  // namespace

BOOL GuardedBitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  // Read once: the same answer decides whether the lock is left, so an engine that stops during
  // the copy cannot unbalance it.
  const bool guarded = gEngineRunning.load() != 0;
  if (guarded) EnterCriticalSection(&gGdiLock);
  BOOL ok = BitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  if (guarded) LeaveCriticalSection(&gGdiLock);
  return ok;
}

void BlitBitmapRegion(const RECT* rect, HBITMAP bitmap, HDC dst, int dx, int dy) {
  if (dst == nullptr || rect == nullptr) return;
  // Right and bottom count as the last pixels inside, hence the + 1: {10, 5, 29, 14} copies 20 by
  // 10 pixels.
  BlitFromBitmap(dst, rect->left + dx, rect->top + dy, rect->right - rect->left + 1, rect->bottom - rect->top + 1,
                 bitmap, rect->left, rect->top);
}

void FlashBitmapRegion(const RECT* rect, HBITMAP bitmap, HDC dst, int dx, int dy) {
  if (dst == nullptr || rect == nullptr) return;
  // Works inside a one-pixel border: {10, 5, 29, 14} gives l 11, t 6, w 18, h 8. The first copy
  // lands one pixel right and down and is one pixel smaller each way, so it stays off the border;
  // the second puts the area back in place.
  const int l = rect->left + 1, t = rect->top + 1;
  const int w = rect->right - rect->left - 1, h = rect->bottom - rect->top - 1;
  BlitFromBitmap(dst, l + 1 + dx, t + 1 + dy, w - 1, h - 1, bitmap, l, t);
  gPressFeedbackPause(PRESS_FLASH_MS);
  BlitFromBitmap(dst, l + dx, t + dy, w, h, bitmap, l, t);
}

void FlashInvertRegion(const RECT* rect, HBITMAP, HDC dst, int dx, int dy) {
  if (dst == nullptr || rect == nullptr) return;
  const int x = rect->left + 1 + dx, y = rect->top + 1 + dy;
  const int w = rect->right - rect->left - 2, h = rect->bottom - rect->top - 2;
  // DSTINVERT needs no source DC, and inverting the same pixels a second time restores them
  // without any bitmap.
  GuardedBitBlt(dst, x, y, w, h, nullptr, 0, 0, DSTINVERT);
  gPressFeedbackPause(PRESS_FLASH_MS);
  GuardedBitBlt(dst, x, y, w, h, nullptr, 0, 0, DSTINVERT);
}

void PressBitmapButton(const RECT* rect, HBITMAP restoreBitmap, HBITMAP pressedBitmap, HDC dst, HWND window,
                       int noCapture, int dx, int dy) {
  if (dst == nullptr || rect == nullptr) return;
  BlitFromBitmap(dst, rect->left + dx, rect->top + dy, rect->right - rect->left + 1, rect->bottom - rect->top + 1,
                 pressedBitmap, 0, 0);
  if (noCapture) return;
  // Only handles are stored, so dst and restoreBitmap must stay valid until ReleasePressedButton
  // draws with them.
  sPressed = {*rect, restoreBitmap, dst, window, dx, dy, 1};
  if (window != nullptr) SetCapture(window);
}

int ReleasePressedButton() {
  if (!sPressed.active) return 0;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a call back into this
  // function then finds nothing left to do.
  sPressed.active = 0;
  BlitBitmapRegion(&sPressed.rect, sPressed.restoreBitmap, sPressed.dc, sPressed.dx, sPressed.dy);
  if (sPressed.window != nullptr && GetCapture() == sPressed.window) ReleaseCapture();
  return 1;
}

void DrawSunkenBox(HDC dc, const RECT* rect, HBRUSH brush) {
  if (dc == nullptr || rect == nullptr) return;
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  // Rectangle stops at right - 1 and bottom - 1, and LineTo omits its end point, so these lines
  // lie just inside the frame.
  MoveToEx(dc, rect->left + 1, rect->bottom - 3, nullptr);
  LineTo(dc, rect->left + 1, rect->top + 1);
  LineTo(dc, rect->right - 1, rect->top + 1);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, rect->left + 2, rect->bottom - 2, nullptr);
  LineTo(dc, rect->right - 2, rect->bottom - 2);
  LineTo(dc, rect->right - 2, rect->top + 2);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

void DrawShadedBackground(HDC dc, const RECT* rect, int height, int r, int g, int b) {
  if (dc == nullptr || rect == nullptr) return;
  // With bottom 200 each band is 200 / 64 + 1 = 4 pixels high; a brightest channel of 128 gives a
  // step of 2 per band.
  const int band = rect->bottom / 64 + 1;
  const int step = std::max({0, r, g, b}) / 64;
  RECT area = *rect;
  area.bottom = area.top + band;
  auto fill = [&] {
    HBRUSH brush = CreateSolidBrush(RGB(r, g, b));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
  };
  for (int i = 0; i < 64; ++i) {
    fill();
    area.top = area.bottom;
    area.bottom = area.top + band;
    // A channel at or below the step is left alone, so none is taken below zero: with step 2, a
    // value of 3 goes to 1 and stays there.
    for (int* c : {&r, &g, &b})
      if (*c > step) *c -= step;
    if (area.bottom > height) {
      area.bottom = rect->bottom;
      fill();
      break;
    }
  }
}

void DrawRedSideBars(HDC dc, const RECT* rect, int dx, int dy) {
  if (dc == nullptr || rect == nullptr) return;
  WithRedPen(dc, [&] {
    for (int x : {rect->left + dx, rect->right + dx}) {
      MoveToEx(dc, x, rect->top + dy + 1, nullptr);
      LineTo(dc, x, rect->bottom + dy);
    }
  });
}

void DrawRedCross(HDC dc, const RECT* rect, int dx, int dy) {
  if (dc == nullptr || rect == nullptr) return;
  WithRedPen(dc, [&] {
    MoveToEx(dc, rect->left + dx, rect->top + dy, nullptr);
    LineTo(dc, rect->right + dx, rect->bottom + dy);
    MoveToEx(dc, rect->left + dx, rect->bottom + dy, nullptr);
    LineTo(dc, rect->right + dx, rect->top + dy);
  });
}
