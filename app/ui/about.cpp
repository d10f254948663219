// The About window: the program's own picture with a few lines about the program, closed by
// any key or click.
#include "app/app.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"

// Shows a modal window with its own message loop and draws its contents. ShowAboutBox loads the
// picture and its size into file-level variables, which PaintAbout reads while the loop dispatches
// messages. When the loop ends, the picture and window are released and the focus moves on.
HWND gAboutWindow = nullptr;

namespace {
HBITMAP sAboutBitmap = nullptr;
SIZE sAboutSize{0, 0};

}  // namespace

const char gAboutText[] =
    "KUV64\n\nLive-sound mixing console\n\n25 mixers of up to 150 channels, effects, scenes and "
    "networked consoles\n\nPress any key or click to close";

void ShowAboutBox() {
  sAboutBitmap = LoadBitmap(GetModuleHandle(nullptr), "About");
  sAboutSize = BitmapSize(sAboutBitmap);
  int width = sAboutSize.cx + 300, height = sAboutSize.cy + gFrameExtraHeight + 20;
  int x = -1, y = -1;
  PositionPopup(x, y, width, height);
  gAboutWindow = CreateWindowEx(POPUP_EX_STYLE, "KUV_MESSAGE", "About",
                                WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME, x, y, width,
                                height, gMainWindow, nullptr, gInstance, nullptr);
  if (gAboutWindow == nullptr) {
    if (sAboutBitmap != nullptr) DeleteObject(sAboutBitmap);
    sAboutBitmap = nullptr;
    return;
  }
  // Tall enough for the picture and for the whole text as PaintAbout wraps it.
  RECT client;
  if (GetClientRect(gAboutWindow, &client)) {
    // The width equals that of the text rectangle in PaintAbout. With a client width of 600 and a
    // picture 280 wide, 600 - 10 - 300 leaves 290 for the text.
    const SIZE text = MeasureUiText(gAboutText, client.right - 10 - (sAboutSize.cx + 20));
    GrowToClientHeight(gAboutWindow, text.cy + 20 > sAboutSize.cy + 20 ? text.cy + 20 : sAboutSize.cy + 20);
  }
  UpdateWindow(gAboutWindow);
  SetFocus(gAboutWindow);
  // With the capture, clicks beside the window are sent to it as well, so they pass the window
  // test in the loop.
  SetCapture(gAboutWindow);
  bool quit = false;
  int quitCode = 0;
  while (IsWindow(gAboutWindow)) {
    Sleep(1);
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) continue;
    if (m.message == WM_QUIT) {
      // This loop has taken the quit message from the queue. It is posted again at the end, or the
      // outer loop would never see it.
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if ((m.message == WM_KEYDOWN || m.message == WM_LBUTTONDOWN) && m.hwnd == gAboutWindow) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (GetCapture() == gAboutWindow) ReleaseCapture();
  if (sAboutBitmap != nullptr) DeleteObject(sAboutBitmap);
  // Cleared before the window goes, so a late paint skips the picture.
  sAboutBitmap = nullptr;
  if (IsWindow(gAboutWindow)) DestroyWindow(gAboutWindow);
  gAboutWindow = nullptr;
  ActivateWindow(gLastFocusWindow);
  if (quit) PostQuitMessage(quitCode);
}

void PaintAbout(HDC dc) {
  RECT client;
  GetClientRect(gAboutWindow, &client);
  HBITMAP tile = LoadSkinPiece("OBU_Bkgrnd_03");
  HBRUSH brush = tile != nullptr ? CreatePatternBrush(tile) : nullptr;
  FillRect(dc, &client, brush != nullptr ? brush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The pattern brush may go only after the fill that uses it; the stock brush is not ours to
  // delete.
  if (brush != nullptr) DeleteObject(brush);
  if (tile != nullptr) DeleteObject(tile);
  if (gUiFont != nullptr) SelectObject(dc, gUiFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT text{sAboutSize.cx + 20, 10, client.right - 10, client.bottom};
  DrawText(dc, gAboutText, -1, &text, DT_WORDBREAK | DT_CENTER);
  if (sAboutBitmap != nullptr) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, sAboutBitmap);
    GuardedBitBlt(dc, 10, 10, sAboutSize.cx, sAboutSize.cy, memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so it is taken out first.
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
}
