// The main window's title strip and button bar, the message window class and the dialog
// position options. The skinned strips and buttons come with the title-strip work; the
// main window shows its tiled background and the program's name.
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"

int32_t gTitleBarHeight = 20;
int32_t gMainStripBottom = 60;

void TileMainBackground(HDC dc) {
  RECT client;
  if (gMainWindow == nullptr || !GetClientRect(gMainWindow, &client)) return;
  HBRUSH brush = gMainBackgroundBrush != nullptr ? gMainBackgroundBrush : gDarkBrush;
  if (brush != nullptr) FillRect(dc, &client, brush);
}

void PaintMainWindow(HDC dc) {
  RECT title{0, 0, 0, gTitleBarHeight};
  RECT client;
  if (!GetClientRect(gMainWindow, &client)) return;
  title.right = client.right;
  if (gDarkBrush != nullptr) FillRect(dc, &title, gDarkBrush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(220, 220, 220));
  static const char kTitle[] = "KUV";
  DrawText(dc, kTitle, static_cast<int>(std::strlen(kTitle)), &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void UpdateMainTitleStrip(int) {
  if (gMainWindow != nullptr) InvalidateRect(gMainWindow, nullptr, FALSE);
}
void OnTitleStripLeftClick() {}
void OnSecondStripLeftClick() {}
void OnSecondStripRightClick() {}
