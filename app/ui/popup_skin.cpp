// The skin pieces the popups draw from while the skin bitmap set is not there: bitmaps taken
// from the skin library by name, the caption colours, the notice brush and a plain title bar.
#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"

COLORREF gActiveCaptionColor = RGB(255, 255, 0);
COLORREF gInactiveCaptionColor = RGB(200, 200, 200);
COLORREF gMessageCaptionColor = RGB(255, 255, 255);
HBRUSH gNoticeBrush = nullptr;

HBITMAP LoadSkinPiece(const char* name) { return gSkinLibrary != nullptr ? LoadBitmap(gSkinLibrary, name) : nullptr; }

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
