// The program's own modal message box, relayed to a network peer while the host executes a
// peer's request, and the window procedure of every popup of the class KUV_MESSAGE.
//
// Sections: state | relayed box | layout and painting | modal loop | window procedure
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "links/links.h"

int (*gShowMessageBoxHook)(const char* text, const char* caption, uint32_t flags, int buttons) = nullptr;
int32_t gMessageBoxOpen = 0;
HWND gMessageBoxWindow = nullptr;

// =============================================================================================
// State
// =============================================================================================
namespace {
enum BoxIcon { ICON_NONE, ICON_ERROR, ICON_QUESTION, ICON_WARNING };

// One running box. Boxes nest (a box raised while another waits, by an engine stop or a
// network message the outer loop served): each run keeps its own state, innermost on top.
struct MessageBoxRun {
  HWND window;
  HDC dc;              // kept for the box's life (the class keeps one DC per window)
  const char* text;    // the caller's text and caption, valid while the box is open
  const char* caption;
  RECT textRect;
  RECT okRect, cancelRect, yesRect, noRect;  // a button exists when its left edge is non-zero
  HBITMAP button;      // the skin's button, bw x bh
  SIZE buttonSize;
  int icon;
  int result;
  MessageBoxRun* outer;
};
MessageBoxRun* sBox = nullptr;

MessageBoxRun* FindBox(HWND window) {
  for (MessageBoxRun* run = sBox; run != nullptr; run = run->outer)
    if (run->window == window) return run;
  return nullptr;
}

bool Exists(const RECT& r) { return r.left != 0; }

int IconOf(uint32_t flags) {
  if ((flags & 0x30) == 0x30) return ICON_WARNING;
  if (flags & 0x20) return ICON_QUESTION;
  if (flags & 0x10) return ICON_ERROR;
  return ICON_NONE;
}

// The answers a button set can give; a relayed answer outside them counts as none.
bool AnswerFits(int buttons, int answer) {
  switch (buttons) {
    case MBB_OK: return answer == MBR_OK;
    case MBB_OK_CANCEL: return answer == MBR_OK || answer == MBR_CANCEL;
    case MBB_YES_NO_CANCEL: return answer == MBR_YES || answer == MBR_NO || answer == MBR_CANCEL;
    case MBB_YES_NO: return answer == MBR_YES || answer == MBR_NO;
    default: return false;
  }
}
}  // namespace

// =============================================================================================
// Relayed box
// =============================================================================================
namespace {
int RelayMessageBox(const char* text, const char* caption, uint32_t flags, int buttons) {
  if (gSuppressRelayedBox) return 0;
  char title[512];
  std::snprintf(title, sizeof(title), "%s - From Host", caption != nullptr ? caption : "");
  gNetArgs.A = static_cast<int32_t>(flags);
  gNetArgs.B = buttons;
  gNetArgs.S = text != nullptr ? text : "";
  gNetArgs.S2 = title;
  gRelayedAnswer = 0;
  if (SendToRemoteAndWait(NM_MESSAGE_BOX, NM_MESSAGE_BOX_REPLY, gRequesterSocket, 0) != 0) return 0;
  // The answer comes from the peer: only one of the box's own answers counts.
  return AnswerFits(buttons, gRelayedAnswer) ? gRelayedAnswer : 0;
}
}  // namespace

// =============================================================================================
// Layout and painting
// =============================================================================================
namespace {
constexpr int DEFAULT_BUTTON_WIDTH = 80, DEFAULT_BUTTON_HEIGHT = 24;  // without a skin

void LayOutButtons(MessageBoxRun& run, int buttons, int width, int height) {
  const int bw = run.buttonSize.cx, bh = run.buttonSize.cy;
  const int top = height - 10 - bh, bottom = height - 10;
  auto at = [&](int left) { return RECT{left, top, left + bw, bottom}; };
  const RECT left = at(10), centre = at((width - bw) / 2), right = at(width - 10 - bw);
  run.okRect = run.cancelRect = run.yesRect = run.noRect = RECT{};
  switch (buttons) {
    case MBB_OK: run.okRect = centre; break;
    case MBB_OK_CANCEL: run.okRect = left; run.cancelRect = right; break;
    case MBB_YES_NO: run.yesRect = left; run.noRect = right; break;
    case MBB_YES_NO_CANCEL: run.yesRect = left; run.noRect = centre; run.cancelRect = right; break;
    default: break;
  }
}

// The box's icons, drawn here: a coloured 32 x 32 plate with its sign.
void DrawIcon32(HDC dc, int x, int y, int icon) {
  static const struct {
    COLORREF colour;
    const char* sign;
  } kIcons[] = {{0, ""}, {RGB(200, 0, 0), "X"}, {RGB(0, 80, 200), "?"}, {RGB(230, 170, 0), "!"}};
  if (icon <= ICON_NONE || icon > ICON_WARNING) return;
  HBRUSH plate = CreateSolidBrush(kIcons[icon].colour);
  RECT r{x, y, x + 32, y + 32};
  FillRect(dc, &r, plate);
  DeleteObject(plate);
  COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, kIcons[icon].sign, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dc, old);
}

const char* const kButtonLabels[4] = {"Ok", "Cancel", "Yes", "No"};
}  // namespace

bool IsMessageBoxWindow(HWND window) { return window != nullptr && FindBox(window) != nullptr; }

void PaintMessageBox(HWND window, HDC dc) {
  MessageBoxRun* run = FindBox(window);
  if (run == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  DrawShadedBackground(dc, &client, client.bottom, 240, 240, 240);
  PaintPopupTitleBar(window, dc, 0, 0);
  if (gUiFont != nullptr) SelectObject(dc, gUiFont);
  SetBkMode(dc, TRANSPARENT);
  RECT caption{CAPTION_INSET, 0, client.right - 4, gTitleBarHeight};
  COLORREF old = SetTextColor(dc, gMessageCaptionColor);
  if (run->caption != nullptr)
    DrawText(dc, run->caption, -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK);
  SetTextColor(dc, old);
  DrawIcon32(dc, 10, gTitleBarHeight + 10, run->icon);
  RECT text = run->textRect;
  if (run->text != nullptr) DrawText(dc, run->text, -1, &text, DT_WORDBREAK);
  const RECT* rects[4] = {&run->okRect, &run->cancelRect, &run->yesRect, &run->noRect};
  HDC memory = run->button != nullptr ? CreateCompatibleDC(dc) : nullptr;
  HGDIOBJ previous = memory != nullptr ? SelectObject(memory, run->button) : nullptr;
  for (int i = 0; i < 4; ++i) {
    if (!Exists(*rects[i])) continue;
    RECT r = *rects[i];
    if (memory != nullptr) {
      GuardedBitBlt(dc, r.left, r.top, run->buttonSize.cx, run->buttonSize.cy, memory, 0, 0, SRCCOPY);
    } else {
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    DrawText(dc, kButtonLabels[i], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (memory != nullptr) {
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
}

// =============================================================================================
// Modal loop
// =============================================================================================
namespace {
bool IsInputMessage(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
         (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

void OnBoxClick(MessageBoxRun& run, const MSG& m) {
  gLastClickX = static_cast<int16_t>(LOWORD(m.lParam));
  gLastClickY = static_cast<int16_t>(HIWORD(m.lParam));
  const struct {
    const RECT* rect;
    int result;
  } buttons[4] = {{&run.okRect, MBR_OK}, {&run.cancelRect, MBR_CANCEL}, {&run.yesRect, MBR_YES}, {&run.noRect, MBR_NO}};
  for (const auto& b : buttons) {
    if (!Exists(*b.rect) || !IsLastClickInRect(b.rect, 0, 0)) continue;
    FlashInvertRegion(b.rect, nullptr, run.dc, 0, 0);
    gPressFeedbackPause(PRESS_FLASH_MS);
    run.result = b.result;
    return;
  }
  StartCaptionDrag(run.window);
}

// 1 when the key was the box's (answered or ignored), 0 when it goes to the box's procedure.
bool OnBoxKey(MessageBoxRun& run, UINT vk) {
  auto answer = [&](bool exists, int result) {
    if (exists) run.result = result;
    return true;
  };
  if (vk == VK_RETURN || vk == VK_SPACE) {
    if (Exists(run.okRect)) return answer(true, MBR_OK);
    return answer(Exists(run.yesRect), MBR_YES);
  }
  if (vk == VK_ESCAPE) return answer(Exists(run.cancelRect), MBR_CANCEL);
  if (gYesKey != 0 && vk == gYesKey) return answer(Exists(run.yesRect), MBR_YES);
  if (gNoKey != 0 && vk == gNoKey) return answer(Exists(run.noRect), MBR_NO);
  return false;
}

// Messages the loop takes for other windows that must not run while the box waits (menu
// commands, close requests) are kept and posted again, in order, once it closed.
struct KeptMessages {
  std::vector<MSG> messages;
  bool quit = false;
  int quitCode = 0;
  void PostAgain() const {
    for (const MSG& m : messages) {
      if (m.hwnd != nullptr)
        PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
      else
        PostThreadMessage(GetCurrentThreadId(), m.message, m.wParam, m.lParam);
    }
    if (quit) PostQuitMessage(quitCode);
  }
};

void RunModalLoop(MessageBoxRun& run, KeptMessages& kept) {
  while (run.result == MBR_NONE && IsWindow(run.window)) {
    Sleep(1);
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) continue;
    if (m.hwnd == run.window) {
      if (m.message == WM_LBUTTONDOWN) {
        OnBoxClick(run, m);
        continue;
      }
      if (m.message == WM_KEYDOWN && OnBoxKey(run, static_cast<UINT>(m.wParam))) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
      continue;
    }
    if (m.message == WM_QUIT) {
      kept.quit = true;
      kept.quitCode = static_cast<int>(m.wParam);
      continue;
    }
    // The other windows are disabled while the box waits: their input is dropped, and a
    // click that activated one of them gives the keys back to the box.
    if (IsInputMessage(m.message)) {
      if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN)
        SetFocus(run.window);
      continue;
    }
    // Painting, timers and the program's private and registered messages (engine stops and
    // ramps, socket notifications, redraw requests) keep being served.
    if (m.hwnd != nullptr && (m.message == WM_PAINT || m.message == WM_TIMER || m.message >= WM_USER)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
      continue;
    }
    kept.messages.push_back(m);
  }
}
}  // namespace

int ShowMessageBox(HWND, const char* text, const char* caption, uint32_t flags, int buttons, int x, int y) {
  ClipCursorToRect(nullptr);
  HWND remembered = gActiveWindow;
  if (gExecutingRequest == 1) return RelayMessageBox(text, caption, flags, buttons);
  if (gShowMessageBoxHook) return gShowMessageBoxHook(text, caption, flags, buttons);
  if (text == nullptr) text = "";

  MessageBoxRun run{};
  run.text = text;
  run.caption = caption;
  run.icon = IconOf(flags);
  run.button = LoadSkinPiece("OBU_Btn_01");
  run.buttonSize = run.button != nullptr ? BitmapSize(run.button) : SIZE{DEFAULT_BUTTON_WIDTH, DEFAULT_BUTTON_HEIGHT};

  // Measure the text as the box draws it: word-wrapped in the UI font, at most 600 wide.
  const SIZE size = MeasureUiText(text, 600);
  const int tw = size.cx, th = size.cy;
  // A short text must not make the buttons overlap: the box is at least as wide as its row
  // of buttons with their 10-pixel gaps.
  const int buttonCount = buttons == MBB_YES_NO_CANCEL ? 3 : buttons == MBB_OK ? 1 : 2;
  const int width = std::max(tw + 70, buttonCount * (run.buttonSize.cx + 10) + 10), height = th + 130;
  PositionPopup(x, y, width, height);
  run.textRect = RECT{60, gTitleBarHeight + 20, tw + 60, gTitleBarHeight + 20 + th};
  LayOutButtons(run, buttons, width, height);

  run.window = CreateWindowEx(POPUP_EX_STYLE, "KUV_MESSAGE", "", WS_POPUP | WS_VISIBLE | WS_DLGFRAME, x, y,
                              width + gFrameExtraWidth, height + gFrameExtraHeight, gMainWindow, nullptr, gInstance,
                              nullptr);
  if (run.window == nullptr) {
    if (run.button != nullptr) DeleteObject(run.button);
    return MBR_NONE;
  }
  run.outer = sBox;
  sBox = &run;
  run.dc = GetDC(run.window);
  SetBkMode(run.dc, TRANSPARENT);
  UpdateWindow(run.window);
  SetFocus(run.window);

  DisableAllWindows();
  const int32_t outerFileDialogOpen = gFileDialogOpen, outerBoxOpen = gMessageBoxOpen;
  const HWND outerBoxWindow = gMessageBoxWindow;
  gFileDialogOpen = 1;
  gMessageBoxOpen = 1;
  gMessageBoxWindow = run.window;

  KeptMessages kept;
  RunModalLoop(run, kept);

  gMessageBoxOpen = outerBoxOpen;
  ReleaseDC(run.window, run.dc);
  if (IsWindow(run.window)) DestroyWindow(run.window);
  if (run.button != nullptr) DeleteObject(run.button);
  sBox = run.outer;
  gMessageBoxWindow = outerBoxWindow;
  EnableAllWindows();
  gFileDialogOpen = outerFileDialogOpen;
  ActivateWindow(remembered);
  if (sBox != nullptr) SetFocus(sBox->window);  // the box that still waits keeps the keys
  kept.PostAgain();
  return run.result;
}

// =============================================================================================
// Window procedure
// =============================================================================================
LRESULT MessageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc != nullptr) {
        if (window == gPromptWindow)
          PaintPrompt(dc);
        else if (window == gNoticeWindow)
          PaintNotice(window, dc, 0);
        else if (IsMessageBoxWindow(window))
          PaintMessageBox(window, dc);
        else if (window == gAboutWindow)
          PaintAbout(dc);
        else if (window == gListNoticeWindow)
          PaintNotice(window, dc, 1);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (gRemoteSyncing) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      gLastClickX = static_cast<int16_t>(LOWORD(lParam));
      gLastClickY = static_cast<int16_t>(HIWORD(lParam));
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
