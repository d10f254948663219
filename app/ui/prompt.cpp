// The text prompt: a skinned topmost popup with a caption, a hint and one edit field, and the
// edit field's own modal loop that the SMPTE time entry also uses.
#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"

// Shows a small modal prompt and returns how it ended, leaving the text in gPromptText.
// PromptForText creates the popup, places the button rectangles and the field, and hands over to
// RunEditField, whose message loop runs until the field is gone. Keys arrive through EditFieldProc
// and clicks are caught in the loop itself; both finish through EndField. The state is file-wide,
// so one field exists at a time and a new one destroys the old.
char gPromptText[PROMPT_TEXT_CHARS];
HWND gPromptWindow = nullptr;
int32_t gEditFieldRunning = 0;

namespace {
// Enter has a code of its own while the loop runs; RunEditField returns it as PR_ACCEPTED.
// RESULT_NONE lies outside the PromptResult values, so a field that vanished without an answer can
// be told apart.
constexpr int RESULT_NONE = -1, RESULT_ENTER = 3;
constexpr int DEFAULT_CLOSE_WIDTH = 24, DEFAULT_OK_WIDTH = 32;  // the title-bar buttons without a skin

RECT sPromptCloseRect{}, sPromptOkRect{};
HWND sField = nullptr;
WNDPROC sFieldProc = nullptr;  // the edit control's own procedure
int sFieldMaxLength = 0;
int sFieldResult = RESULT_NONE;

void ReadField() {
  // GetWindowText counts the terminating NUL, hence limit + 1 below: a maxLength of 5 passes 6,
  // and a maxLength of 5000 is cut to 1023 and passes 1024, the full buffer.
  int limit = std::clamp(sFieldMaxLength, 0, PROMPT_TEXT_CHARS - 1);
  gPromptText[0] = '\0';
  if (sField != nullptr) GetWindowText(sField, gPromptText, limit + 1);
}

// Ends the field: destroying it clears the running flag, which ends RunEditField's loop.
void EndField(int result, bool read) {
  sFieldResult = result;
  // The text has to be read before the window goes. DestroyWindow sends WM_DESTROY straight into
  // EditFieldProc, which already clears sField and the flag; the last two lines cover a field that
  // was no longer a window.
  if (read) ReadField();
  if (sField != nullptr && IsWindow(sField)) DestroyWindow(sField);
  sField = nullptr;
  gEditFieldRunning = 0;
}

int WidthOfPiece(const char* name, int fallback) {
  HBITMAP piece = LoadSkinPiece(name);
  if (piece == nullptr) return fallback;
  int width = BitmapSize(piece).cx;
  DeleteObject(piece);
  return width;
}

bool IsButtonPress(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_NCRBUTTONDOWN;
}
}  // namespace

LRESULT EditFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC own = sFieldProc;
  if (message == WM_KEYDOWN && window == sField) {
    switch (wParam) {
      case VK_RETURN: EndField(RESULT_ENTER, true); return 0;
      case VK_TAB: EndField(PR_TAB, true); return 0;
      case VK_ESCAPE: EndField(PR_CANCELLED, false); return 0;
      default: break;
    }
  }
  // Also catches a field destroyed from outside, for instance along with its parent: the loop then
  // ends with no result set, which RunEditField reports as PR_CANCELLED.
  if (message == WM_DESTROY && window == sField) {
    sField = nullptr;
    gEditFieldRunning = 0;
  }
  return own != nullptr ? CallWindowProc(own, window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

int RunEditField(const RECT* rect, HWND parent, int maxLength, int framed, int numbersOnly, int autoFinish) {
  if (sField != nullptr && IsWindow(sField)) DestroyWindow(sField);
  sField = nullptr;
  // An auto-finishing field starts empty; otherwise gPromptText is the initial text, and
  // cancelling leaves it as it was.
  if (autoFinish) gPromptText[0] = '\0';
  if (rect == nullptr) return PR_CANCELLED;
  DWORD style = WS_CHILD | ES_AUTOHSCROLL | (framed ? WS_DLGFRAME : 0) | (numbersOnly ? ES_NUMBER : 0);
  HWND field = CreateWindowEx(0, "EDIT", gPromptText, style, rect->left, rect->top, rect->right - rect->left,
                              rect->bottom - rect->top, parent, nullptr, gInstance, nullptr);
  if (field == nullptr) return PR_CANCELLED;
  sField = field;
  sFieldMaxLength = maxLength;
  sFieldResult = RESULT_NONE;
  sFieldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditFieldProc)));
  if (gUiFont != nullptr) SendMessage(field, WM_SETFONT, reinterpret_cast<WPARAM>(gUiFont), 0);
  SetFocus(field);
  SendMessage(field, EM_LIMITTEXT, static_cast<WPARAM>(std::max(maxLength, 0)), 0);
  SendMessage(field, EM_SETSEL, 0, maxLength);
  ShowWindow(field, SW_SHOW);
  UpdateWindow(field);
  gEditFieldRunning = 1;

  bool quit = false;
  int quitCode = 0;
  while (gEditFieldRunning && sField != nullptr && IsWindow(sField)) {
    Sleep(1);
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) continue;
    if (m.message == WM_QUIT) {  // kept for the main loop; the prompt is cancelled
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      EndField(PR_CANCELLED, false);
      break;
    }
    // Tested before the general button press below, which would cancel on the popup too. Clicks in
    // the field carry the field's own handle and are dispatched as usual.
    if (m.message == WM_LBUTTONDOWN && m.hwnd != nullptr && m.hwnd == gPromptWindow) {
      gLastClickX = static_cast<int16_t>(LOWORD(m.lParam));
      gLastClickY = static_cast<int16_t>(HIWORD(m.lParam));
      if (IsLastClickInRect(&sPromptOkRect, 0, 0))
        EndField(PR_ACCEPTED, true);
      else if (IsLastClickInRect(&sPromptCloseRect, 0, 0))
        EndField(PR_CANCELLED, false);
      continue;  // elsewhere on the prompt the click is dropped
    }
    // A press on a window other than the field cancels and is swallowed, so it does not also act
    // on what was clicked.
    if (IsButtonPress(m.message) && m.hwnd != sField) {
      EndField(PR_CANCELLED, false);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
    // Dispatching may already have ended the field, and ReadField empties gPromptText first, so
    // calling it then would wipe the accepted text. With maxLength 2 the second character finishes
    // the field as PR_TAB.
    if (autoFinish && sFieldResult == RESULT_NONE && sField != nullptr) {
      ReadField();
      if (static_cast<int>(std::strlen(gPromptText)) >= maxLength) EndField(PR_TAB, false);
    }
  }
  if (sField != nullptr && IsWindow(sField)) DestroyWindow(sField);
  sField = nullptr;
  gEditFieldRunning = 0;
  int result = sFieldResult == RESULT_NONE ? PR_CANCELLED : sFieldResult;
  if (result == RESULT_ENTER) result = PR_ACCEPTED;
  if (gActiveWindow != nullptr) SetFocus(gActiveWindow);
  if (quit) PostQuitMessage(quitCode);
  return result;
}

int PromptForText(const RECT* rect, HWND owner, int maxLength, int numbersOnly) {
  if (gPromptWindow != nullptr && IsWindow(gPromptWindow)) DestroyWindow(gPromptWindow);
  gPromptWindow = nullptr;
  FlushMouseInput();
  if (rect != nullptr)
    gPromptWindow = CreateWindowEx(POPUP_EX_STYLE, "KUV_MESSAGE", "",
                                   WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME, rect->left,
                                   rect->top, rect->right - rect->left, rect->bottom - rect->top, owner, nullptr,
                                   gInstance, nullptr);
  if (gPromptWindow == nullptr) {
    gPromptText[0] = '\0';
    return PR_CANCELLED;
  }
  RECT client;
  GetClientRect(gPromptWindow, &client);
  const int closeWidth = WidthOfPiece("OBU_TitleBar_Close", DEFAULT_CLOSE_WIDTH);
  const int okWidth = WidthOfPiece("OBU_TitleBar_Ok", DEFAULT_OK_WIDTH);
  sPromptCloseRect = RECT{client.right - closeWidth, 0, client.right, gTitleBarHeight};
  // In a client area 300 wide without a skin, Close spans 276 to 300 and Ok 244 to 276.
  // IsLastClickInRect counts both edges, so x = 276 lies in both and Ok, tested first, wins.
  sPromptOkRect = RECT{client.right - closeWidth - okWidth, 0, client.right - closeWidth, gTitleBarHeight};
  const RECT field{10, client.bottom - 26 - gFrameExtraHeight, client.right - 10, client.bottom - 10};
  UpdateWindow(gPromptWindow);
  int result = RunEditField(&field, gPromptWindow, maxLength, 1, numbersOnly, 0);
  if (gPromptWindow != nullptr && IsWindow(gPromptWindow)) DestroyWindow(gPromptWindow);
  gPromptWindow = nullptr;
  return result;
}

void PaintPrompt(HDC dc) {
  RECT client;
  GetClientRect(gPromptWindow, &client);
  HBRUSH background = gNoticeBrush != nullptr ? gNoticeBrush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FillRect(dc, &client, background);
  PaintPopupTitleBar(gPromptWindow, dc, 1, 1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, gActiveCaptionColor);
  RECT caption{CAPTION_INSET, 0, client.right, gTitleBarHeight};
  DrawText(dc, gNoticeCaption, -1, &caption, DT_SINGLELINE | DT_VCENTER);
  // The hint ends 4 pixels above the edit field, whose top is 26 rather than 30 above the same
  // edge.
  RECT hint{CAPTION_INSET, gTitleBarHeight, client.right - CAPTION_INSET, client.bottom - gFrameExtraHeight - 30};
  DrawText(dc, gNoticeText, -1, &hint, DT_WORDBREAK | DT_CENTER);
}
