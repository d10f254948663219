// Skinned face popups: small topmost windows whose whole client area is one skin bitmap with
// buttons and switches hit-tested by rectangle (Scene Properties, F-Key Properties).
#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"

HWND CreateFacePopup(const char* className, const char* title, WNDPROC proc, int faceSlot, int defaultWidth,
                     int defaultHeight) {
  // A window destroyed from outside could not take its class with it: that registration goes first.
  UnregisterClass(className, gInstance);
  WNDCLASS wc{};
  wc.style = CS_BYTEALIGNCLIENT | CS_CLASSDC;
  wc.lpfnWndProc = proc;
  wc.hInstance = gInstance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = gDarkBrush;
  wc.lpszClassName = className;
  if (RegisterClass(&wc) == 0) return nullptr;
  const bool skinned = SkinHandle(faceSlot) != nullptr;
  const int width = skinned ? SkinInfo(faceSlot).bmWidth : defaultWidth;
  const int height = skinned ? SkinInfo(faceSlot).bmHeight : defaultHeight;
  const DWORD style = WS_POPUP | WS_CAPTION, exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  RECT outer{0, 0, width, height};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  int x = cursor.x + 12, y = cursor.y + 12;
  PositionPopup(x, y, outer.right - outer.left, outer.bottom - outer.top);
  HWND window = CreateWindowEx(exStyle, className, title, style, x, y, outer.right - outer.left,
                               outer.bottom - outer.top, gMainWindow, nullptr, gInstance, nullptr);
  if (window == nullptr) UnregisterClass(className, gInstance);
  return window;
}

void PaintFace(HDC dc, int faceSlot) {
  if (SkinHandle(faceSlot) == nullptr) return;
  const RECT all{0, 0, SkinInfo(faceSlot).bmWidth - 1, SkinInfo(faceSlot).bmHeight - 1};
  BlitBitmapRegion(&all, SkinHandle(faceSlot), dc, 0, 0);
}
