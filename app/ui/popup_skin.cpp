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

void PaintPopupTitleBar(HWND window, HDC dc, int showClose, int showOk) {
  RECT client;
  GetClientRect(window, &client);
  RECT strip{0, 0, client.right, gTitleBarHeight};
  FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  int right = client.right;
  const char* names[2] = {"OBU_TitleBar_Close", "OBU_TitleBar_Ok"};
  const int shown[2] = {showClose, showOk};
  for (int i = 0; i < 2; ++i) {
    if (!shown[i]) continue;
    HBITMAP piece = LoadSkinPiece(names[i]);
    SIZE size = BitmapSize(piece);
    if (piece == nullptr) continue;
    right -= size.cx;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, piece);
    GuardedBitBlt(dc, right, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(piece);
  }
}
