// Notices: the topmost, non-modal popup with a caption and a centred text that closes itself
// after a time (or at a given message) or stays until closed, and the list notice below it.
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"

// Shows two independent popups, a notice and a list notice, whose words live in shared buffers and
// not in the windows. The buffers must be filled before the popup is shown, since PaintNotice
// reads them at each repaint and a later change appears only when the window is painted again.
// ShowNotice either leaves its window up until CloseNotice, or blocks until its wait ends and
// removes the window itself. Each popup has one handle, so showing it again replaces the earlier
// window.
char gNoticeCaption[NOTICE_CAPTION_CHARS];
char gNoticeText[NOTICE_TEXT_CHARS];
char gListNoticeLines[LIST_NOTICE_LINES][LIST_NOTICE_LINE_CHARS];
// Parallel to gListNoticeLines: a non-zero entry draws the line of the same index in the active
// caption colour.
int32_t gListNoticeHighlight[LIST_NOTICE_LINES];
HWND gNoticeWindow = nullptr, gListNoticeWindow = nullptr;

// When set, it takes the place of the window: ShowNotice returns right after the call, with no
// popup and no wait.
void (*gShowNoticeHook)(const NoticeCall& call) = nullptr;
// Runs in addition to the normal closing, so a window that is still up is destroyed as well.
void (*gCloseNoticeHook)() = nullptr;

namespace {
// Cuts the text to size - 1 bytes and always terminates it; null gives an empty string. The size
// must be at least 1, or size - 1 would wrap. With size 8 and a 10-character source, 7 bytes are
// copied and dst[7] gets the terminator.
void CopyBounded(char* dst, size_t size, const char* src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n >= size) n = size - 1;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

HWND CreateNoticeWindow(int x, int y, int width, int height) {
  PositionPopup(x, y, width, height);
  return CreateWindowEx(POPUP_EX_STYLE, "KUV_MESSAGE", "",
                        WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME, x, y, width, height,
                        gMainWindow, nullptr, gInstance, nullptr);
}

// Clears the caller's handle through the reference, so a second call does nothing.
void DestroyPopup(HWND& window) {
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
  window = nullptr;
}
}  // namespace

void SetNoticeText(const char* caption, const char* text) {
  CopyBounded(gNoticeCaption, sizeof(gNoticeCaption), caption);
  CopyBounded(gNoticeText, sizeof(gNoticeText), text);
}

void ShowNotice(int x, int y, int width, int height, int timeoutMs, int endMessageId) {
  if (gShowNoticeHook) {
    gShowNoticeHook({gNoticeCaption, gNoticeText, x, y, width, height, timeoutMs, endMessageId});
    return;
  }
  DestroyPopup(gNoticeWindow);
  gNoticeWindow = CreateNoticeWindow(x, y, width, height);
  if (gNoticeWindow == nullptr) return;
  // The box grows to hold its whole text as PaintNotice wraps it.
  RECT client;
  if (GetClientRect(gNoticeWindow, &client)) {
    // The width leaves CAPTION_INSET on both sides and the height below adds 4, matching the body
    // rectangle in PaintNotice; change them together or the text may be clipped.
    const SIZE text = MeasureUiText(gNoticeText, client.right - 2 * CAPTION_INSET);
    GrowToClientHeight(gNoticeWindow, gTitleBarHeight + text.cy + 4);
  }
  // Paints at once, since the caller may not return to a message loop soon.
  UpdateWindow(gNoticeWindow);
  if (timeoutMs == -1) return;
  if (gActiveWindow != nullptr) SetFocus(gActiveWindow);
  WaitForMessage(timeoutMs, endMessageId);
  DestroyPopup(gNoticeWindow);
  ActivateWindow(gActiveWindow);
}

void CloseNotice() {
  if (gCloseNoticeHook) gCloseNoticeHook();
  DestroyPopup(gNoticeWindow);
}

void ShowListNotice(int x, int y, int width, int height) {
  DestroyPopup(gListNoticeWindow);
  gListNoticeWindow = CreateNoticeWindow(x, y, width, height);
  if (gListNoticeWindow != nullptr) UpdateWindow(gListNoticeWindow);
}

void CloseListNotice() { DestroyPopup(gListNoticeWindow); }

void PaintNotice(HWND window, HDC dc, int withList) {
  RECT client;
  GetClientRect(window, &client);
  HBRUSH background = gNoticeBrush != nullptr ? gNoticeBrush : gDarkBrush;
  FillRect(dc, &client, background != nullptr ? background : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  PaintPopupTitleBar(window, dc, 0, 0);
  if (gUiFont != nullptr) SelectObject(dc, gUiFont);
  SetBkMode(dc, TRANSPARENT);
  RECT caption{CAPTION_INSET, 0, client.right, gTitleBarHeight};
  SetTextColor(dc, gInactiveCaptionColor);
  DrawText(dc, gNoticeCaption, -1, &caption, DT_SINGLELINE | DT_VCENTER);
  RECT body{CAPTION_INSET, gTitleBarHeight, client.right - CAPTION_INSET, client.bottom - 4};
  SetTextColor(dc, gActiveCaptionColor);
  // DrawText returns the height of the text, so the list starts just under it: with a 20-pixel
  // title bar and 32 pixels of text, the first line is drawn at 52.
  int drawn = DrawText(dc, gNoticeText, -1, &body, DT_WORDBREAK | DT_CENTER);
  if (!withList) return;
  body.top += drawn;
  for (int i = 0; i < LIST_NOTICE_LINES; ++i) {
    char line[LIST_NOTICE_LINE_CHARS];
    size_t n = strnlen(gListNoticeLines[i], LIST_NOTICE_LINE_CHARS - 1);  // the caller's line may lack its end
    std::memcpy(line, gListNoticeLines[i], n);
    line[n] = '\0';
    SetTextColor(dc, gListNoticeHighlight[i] ? gActiveCaptionColor : gInactiveCaptionColor);
    body.top += DrawText(dc, line, -1, &body, DT_WORDBREAK | DT_LEFT);
  }
}
