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

void PaintPopupTitleBar(HWND window, HDC dc, int showClose, int showOk) { PaintTitleBar(window, dc, showClose, showOk); }
