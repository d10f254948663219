// The skin pieces the popups draw from: bitmaps taken from the skin libraries by name, and the
// popups' title bar.
#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"

// A copy of the named skin bitmap for the caller to delete: from the shades file in use, else
// from the graphics library behind it.
HBITMAP LoadSkinPiece(const char* name) {
  HBITMAP piece = gSkin.primary != nullptr ? LoadBitmap(gSkin.primary, name) : nullptr;
  if (piece == nullptr && gSkin.fallback != nullptr) piece = LoadBitmap(gSkin.fallback, name);
  return piece;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP b{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof(b), &b) == 0) return SIZE{0, 0};
  return SIZE{b.bmWidth, b.bmHeight};
}

SIZE MeasureUiText(const char* text, int width) {
  HDC measure = gMainDC != nullptr ? gMainDC : GetDC(nullptr);
  if (measure == nullptr) return SIZE{0, 0};
  HGDIOBJ oldFont = gUiFont != nullptr ? SelectObject(measure, gUiFont) : nullptr;
  RECT size{0, 0, width, 20};
  DrawText(measure, text != nullptr ? text : "", -1, &size, DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP);
  if (oldFont != nullptr) SelectObject(measure, oldFont);
  if (measure != gMainDC) ReleaseDC(nullptr, measure);
  return SIZE{size.right, size.bottom};
}

void GrowToClientHeight(HWND window, int clientHeight) {
  RECT client, frame;
  if (window == nullptr || !GetClientRect(window, &client) || !GetWindowRect(window, &frame)) return;
  const int missing = clientHeight - client.bottom;
  if (missing <= 0) return;
  const int height = frame.bottom - frame.top + missing;
  int top = frame.top;
  if (top + height > gScreenHeight) top = gScreenHeight - height > 0 ? gScreenHeight - height : 0;
  SetWindowPos(window, nullptr, frame.left, top, frame.right - frame.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintPopupTitleBar(HWND window, HDC dc, int showClose, int showOk) { PaintTitleBar(window, dc, showClose, showOk); }
