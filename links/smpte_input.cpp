// The SMPTE time entry popup ("KUV_USERINPUTSMPTE"): five two-digit fields (hours, minutes,
// seconds, frames, subframes), each stepped, dragged, picked from a menu or typed, each with a
// lock; a zero button, Ok, and the auto-advance switch that moves typed entry along the fields.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"
#include "links/links.h"

SmpteEditRecord gSmpteEdit = {};
SmpteLocks gSmpteLocks = {};
int32_t gSubframeLockFixed = 0;
int32_t gSmpteAutoAdvance = 0;
char gSmpteInputTitle[41] = "";
HWND gSmpteInputWindow = nullptr;

// Panel coordinates (below the title bar).
const RECT kSmpteOkRect = {235, 140, 297, 164};
const RECT kSmpteZeroRect = {12, 139, 74, 163};
const RECT kSmpteDefKeyRect = {12, 12, 32, 28};

namespace {

constexpr int FIELD_SUBFRAMES = 0, FIELD_FRAMES = 1, FIELD_HOURS = 4;
constexpr RECT kDefKeyLamp = {12, 12, 40, 34};
// Indexed by field: subframes, frames, seconds, minutes, hours.
constexpr RECT kLocks[5] = {{264, 35, 289, 60}, {206, 35, 231, 60}, {146, 35, 171, 60}, {88, 35, 113, 60}, {30, 35, 55, 60}};
constexpr RECT kFields[5] = {{252, 64, 291, 85}, {193, 64, 232, 85}, {134, 64, 173, 85}, {75, 64, 114, 85}, {16, 64, 55, 85}};
constexpr RECT kTexts[5] = {{259, 64, 282, 85}, {200, 64, 223, 85}, {141, 64, 164, 85}, {82, 64, 105, 85}, {23, 64, 46, 85}};
constexpr const char* kLockBitmaps[5] = {"Audio_UserInput_Smpte_Lock_SFrames", "Audio_UserInput_Smpte_Lock_Frames",
                                         "Audio_UserInput_Smpte_Lock_Secs", "Audio_UserInput_Smpte_Lock_Mins",
                                         "Audio_UserInput_Smpte_Lock_Hrs"};
constexpr int STEP_CLICK_MS = 200;
constexpr int DEFAULT_CLOSE_WIDTH = 24;
constexpr UINT VALUE_MENU_FIRST = 10000;

int32_t* Value(int field) {
  int32_t* v[5] = {&gSmpteEdit.editSubframes, &gSmpteEdit.editFrames, &gSmpteEdit.editSeconds, &gSmpteEdit.editMinutes,
                   &gSmpteEdit.editHours};
  return v[field];
}
int32_t* Lock(int field) {
  int32_t* l[5] = {&gSmpteLocks.lockSubframes, &gSmpteLocks.lockFrames, &gSmpteLocks.lockSeconds,
                   &gSmpteLocks.lockMinutes, &gSmpteLocks.lockHours};
  return l[field];
}
int32_t Maximum(int field) {
  switch (field) {
    case FIELD_SUBFRAMES: return static_cast<int32_t>(SUBFRAMES_PER_FRAME) - 1;
    case FIELD_FRAMES: return static_cast<int32_t>(TcNominalFps()) - 1;
    case FIELD_HOURS: return 23;
    default: return 59;
  }
}

struct EditState {
  int field = -1;          // the field being edited, -1 none
  int32_t maximum = 0;
  RECT rect{};             // the field's client rectangle
  int centreY = 0;         // drag centre (screen)
  std::atomic<int> dragging{0};
};
EditState sEdit;
int sResult = 1;         // the answer of the open popup
int sCloseWidth = DEFAULT_CLOSE_WIDTH;
HDC sDc = nullptr;       // kept for the popup's life

int Top() { return gTitleBarHeight; }
RECT Client(const RECT& panel) { return RECT{panel.left, panel.top + Top(), panel.right, panel.bottom + Top()}; }
bool Hit(const RECT& panel) { return IsLastClickInRect(&panel, 0, Top()) != 0; }

void BlitSkin(HDC dc, const char* name, int x, int y) {
  const int slot = SkinSlot(name);
  HBITMAP bitmap = SkinHandle(slot);
  if (bitmap == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  GuardedBitBlt(dc, x, y, SkinInfo(slot).bmWidth, SkinInfo(slot).bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The panel's own picture of a region (a lamp switched off).
void RestorePanel(HDC dc, const RECT& panel) {
  const int slot = SkinSlot("Audio_UserInput_Smpte");
  HBITMAP bitmap = SkinHandle(slot);
  if (bitmap == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  GuardedBitBlt(dc, panel.left, panel.top + Top(), panel.right - panel.left, panel.bottom - panel.top, memory, panel.left,
                panel.top, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void DrawField(HDC dc, int field) {
  if (dc == nullptr) return;
  RestorePanel(dc, kFields[field]);
  char text[16];
  std::snprintf(text, sizeof(text), "%02u", static_cast<unsigned>(*Value(field)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, *Lock(field) ? gSmpteDigitDimColor : gSmpteDigitColor);
  HGDIOBJ old = gUiFont != nullptr ? SelectObject(dc, gUiFont) : nullptr;
  RECT r = Client(kTexts[field]);
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (old != nullptr) SelectObject(dc, old);
}

void DrawLock(HDC dc, int field) {
  if (*Lock(field))
    BlitSkin(dc, kLockBitmaps[field], kLocks[field].left, kLocks[field].top + Top());
  else
    RestorePanel(dc, kLocks[field]);
}

void DrawDefKey(HDC dc) {
  if (gSmpteAutoAdvance)
    BlitSkin(dc, "Audio_UserInput_Smpte_Sw_DefKey", kDefKeyLamp.left, kDefKeyLamp.top + Top());
  else
    RestorePanel(dc, kDefKeyLamp);
}

void Paint(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  PaintTitleBar(window, dc, 1, 0);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, gActiveCaptionColor);
  HGDIOBJ old = gUiFont != nullptr ? SelectObject(dc, gUiFont) : nullptr;
  RECT caption{CAPTION_INSET, 0, client.right - sCloseWidth, Top()};
  DrawText(dc, gSmpteInputTitle, -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (old != nullptr) SelectObject(dc, old);
  BlitSkin(dc, "Audio_UserInput_Smpte", 0, Top());
  DrawDefKey(dc);
  for (int f = 0; f < 5; ++f) {
    DrawLock(dc, f);
    DrawField(dc, f);
  }
}

void Close(int result) {
  sResult = result;
  if (gSmpteInputWindow != nullptr && IsWindow(gSmpteInputWindow)) DestroyWindow(gSmpteInputWindow);
}

// A click at the lower-left corner of a field: its typed entry.
void PostFieldClick(int field) {
  if (gSmpteInputWindow == nullptr) return;
  const RECT r = Client(kFields[field]);
  const LPARAM at = MAKELPARAM(r.left + 1, r.bottom - 2);
  PostMessage(gSmpteInputWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessage(gSmpteInputWindow, WM_LBUTTONUP, 0, at);
}

void StartAutoAdvance() {
  if (!gSmpteAutoAdvance) return;
  for (int f = FIELD_HOURS; f >= FIELD_FRAMES; --f)
    if (!*Lock(f)) return PostFieldClick(f);
  if (!*Lock(FIELD_SUBFRAMES)) PostFieldClick(FIELD_SUBFRAMES);
}

// The edited field takes the value; drop frame keeps the frames off the labels that do not exist.
void StoreValue(int32_t value) {
  if (sEdit.field < 0) return;
  *Value(sEdit.field) = value;
  DrawField(sDc, sEdit.field);
  if (gTcDropFrame && (gSmpteEdit.editFrames == 0 || gSmpteEdit.editFrames == 1) && gSmpteEdit.editSeconds == 0 &&
      gSmpteEdit.editMinutes % 10 != 0) {
    gSmpteEdit.editFrames = sEdit.field == FIELD_FRAMES && value == 1 ? static_cast<int32_t>(TcNominalFps()) - 1 : 2;
    DrawField(sDc, FIELD_FRAMES);
  }
}

void Step(int delta) {
  int32_t v = *Value(sEdit.field) + delta;
  if (v > sEdit.maximum) v = 0;
  if (v < 0) v = sEdit.maximum;
  StoreValue(v);
}

void EndDrag(bool toDefault) {
  if (!sEdit.dragging.exchange(0)) return;
  ClipCursor(nullptr);
  ReleaseCapture();
  ShowCursor(TRUE);
  ShowArrowCursor();
  if (toDefault) StoreValue(0);
}

void StartDrag(HWND window) {
  RECT r = Client(sEdit.rect);
  POINT corner{r.right - 1, (r.top + r.bottom) / 2};
  ClientToScreen(window, &corner);
  sEdit.centreY = corner.y;
  ShowCursor(FALSE);
  SetCursorPos(corner.x, corner.y);
  RECT column{corner.x, corner.y - (r.bottom - r.top) / 2, corner.x + 1, corner.y + (r.bottom - r.top) / 2};
  ClipCursorToRect(&column);
  if (gProgramCursors[1] != nullptr) SetCursor(gProgramCursors[1]);  // up / down
  SetCapture(window);
  sEdit.dragging = 1;
  __atomic_store_n(&gMouseTrackParkRequest, 0, __ATOMIC_RELEASE);
  if (gMouseTrackThread != nullptr) ResumeThread(gMouseTrackThread);
}

void ValueMenu(HWND window) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  for (int32_t n = 0; n <= sEdit.maximum; ++n) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(n));
    AppendMenu(menu, MF_STRING | (n == *Value(sEdit.field) ? MF_CHECKED : 0), VALUE_MENU_FIRST + static_cast<UINT>(n), text);
  }
  SetMenuDefaultItem(menu, VALUE_MENU_FIRST, FALSE);
  POINT at{0, 0};
  GetCursorPos(&at);
  gPopupMenuOpen = 1;
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, at.x, at.y, 0, window, nullptr));
  gPopupMenuOpen = 0;
  DestroyMenu(menu);
  if (chosen >= VALUE_MENU_FIRST && chosen <= VALUE_MENU_FIRST + static_cast<UINT>(sEdit.maximum))
    StoreValue(static_cast<int32_t>(chosen - VALUE_MENU_FIRST));
}

void TypedEntry(HWND window) {
  RECT r = Client(sEdit.rect);
  InflateRect(&r, gFrameExtraWidth / 2, gFrameExtraHeight / 2);
  std::snprintf(gPromptText, sizeof(gPromptText), "%02u", static_cast<unsigned>(*Value(sEdit.field)));
  const int field = sEdit.field;
  const int result = RunEditField(&r, window, 2, 1, 1, 0);
  if (gSmpteInputWindow == nullptr) return;
  SetFocus(window);
  if (result == PR_CANCELLED) return;
  sEdit.field = field;
  StoreValue(static_cast<int32_t>(std::strtoul(gPromptText, nullptr, 10)));
  if (result == PR_ACCEPTED) return Close(0);
  for (int f = field - 1; f >= FIELD_SUBFRAMES; --f)
    if (!*Lock(f)) return PostFieldClick(f);
  Close(0);
}

void OnFieldClick(HWND window, int field) {
  sEdit.field = field;
  sEdit.maximum = Maximum(field);
  sEdit.rect = kFields[field];
  const RECT& f = kFields[field];
  const int x = gLastClickX, y = gLastClickY - Top();
  const int midX = (f.left + f.right) / 2, midY = (f.top + f.bottom) / 2;
  if (x >= midX) {
    if (WaitForMessage(STEP_CLICK_MS, WM_LBUTTONUP))
      Step(y < midY ? 1 : -1);
    else
      StartDrag(window);
  } else if (y < midY) {
    ValueMenu(window);
  } else {
    TypedEntry(window);
  }
}

void OnLeftButton(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const RECT close{client.right - sCloseWidth, 0, client.right, Top()};
  if (IsLastClickInRect(&close, 0, 0)) return Close(1);
  if (Hit(kSmpteOkRect)) return Close(0);
  if (Hit(kSmpteZeroRect)) {
    gSmpteEdit = SmpteEditRecord{};
    for (int f = 0; f < 5; ++f) DrawField(sDc, f);
    return;
  }
  for (int f = 0; f < 5; ++f) {
    if (Hit(kFields[f])) {
      if (!*Lock(f)) OnFieldClick(window, f);
      return;
    }
  }
  if (Hit(kSmpteDefKeyRect)) {
    gSmpteAutoAdvance = !gSmpteAutoAdvance;
    DrawDefKey(sDc);
    StartAutoAdvance();
    return;
  }
  for (int f = 0; f < 5; ++f) {
    if (Hit(kLocks[f])) {
      if (f == FIELD_SUBFRAMES && gSubframeLockFixed) return;
      *Lock(f) = !*Lock(f);
      DrawLock(sDc, f);
      DrawField(sDc, f);
      return;
    }
  }
  SetFocus(window);
  StartCaptionDrag(window);
}

bool IsInput(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
         m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN;
}

}  // namespace

RECT SmpteFieldRect(int field) { return field >= 0 && field < 5 ? Client(kFields[field]) : RECT{}; }
RECT SmpteLockRect(int field) { return field >= 0 && field < 5 ? Client(kLocks[field]) : RECT{}; }

LRESULT SmpteInputWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc != nullptr) Paint(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      if (window != gSmpteInputWindow) break;
      gLastClickX = static_cast<int16_t>(LOWORD(lParam));
      gLastClickY = static_cast<int16_t>(HIWORD(lParam));
      OnLeftButton(window);
      return 0;
    case WM_LBUTTONUP: EndDrag(false); return 0;
    case WM_RBUTTONDOWN: EndDrag(true); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) Close(0);
      if (wParam == VK_ESCAPE) Close(1);
      return 0;
    case WM_CLOSE: Close(1); return 0;
    case WM_DESTROY:
      if (window == gSmpteInputWindow) {
        EndDrag(false);
        gSmpteInputWindow = nullptr;
        sEdit.field = -1;
        if (sDc != nullptr) ReleaseDC(window, sDc);
        sDc = nullptr;
        EnableAllWindows();
      }
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

int InputSmpteTime(HWND owner, int x, int y) {
  if (gSmpteInputWindow != nullptr) return 1;
  const int panel = SkinSlot("Audio_UserInput_Smpte");
  const int panelWidth = SkinHandle(panel) != nullptr ? SkinInfo(panel).bmWidth : 300;
  const int panelHeight = SkinHandle(panel) != nullptr ? SkinInfo(panel).bmHeight : 168;
  HBITMAP close = LoadSkinPiece("OBU_TitleBar_Close");
  sCloseWidth = close != nullptr ? BitmapSize(close).cx : DEFAULT_CLOSE_WIDTH;
  if (close != nullptr) DeleteObject(close);
  const int width = panelWidth + gFrameExtraWidth, height = panelHeight + Top() + gFrameExtraHeight;
  if (x + width > gScreenWidth - 4) x = gScreenWidth - 4 - width;
  if (y + height > gScreenHeight - 4) y = gScreenHeight - 4 - height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  HWND window = CreateWindowEx(POPUP_EX_STYLE, "KUV_USERINPUTSMPTE", gSmpteInputTitle, WS_POPUP | WS_DLGFRAME, x, y, width,
                               height, owner, nullptr, gInstance, nullptr);
  if (window == nullptr) return 1;
  gSmpteInputWindow = window;
  sResult = 1;
  sEdit.field = -1;
  sDc = GetDC(window);
  DisableAllWindows();
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetFocus(window);
  StartAutoAdvance();
  while (gSmpteInputWindow != nullptr && IsWindow(gSmpteInputWindow)) {
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(1);
      continue;
    }
    if (m.message == WM_QUIT) {  // kept for the main loop; the popup is cancelled
      PostQuitMessage(static_cast<int>(m.wParam));
      Close(1);
      break;
    }
    const bool mine = m.hwnd == window || (m.hwnd != nullptr && IsChild(window, m.hwnd));
    // Input meant for the other (disabled) windows is dropped; everything else is served.
    if (!mine && IsInput(m.message)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return sResult;
}

void DestroySmpteInputWindow() {
  if (gSmpteInputWindow != nullptr && IsWindow(gSmpteInputWindow)) Close(1);
}

void PollSmpteInputDrag() {
  if (!sEdit.dragging.load() || sEdit.field < 0) return;
  POINT at{0, 0};
  GetCursorPos(&at);
  const int offset = at.y - sEdit.centreY;
  const int distance = offset < 0 ? -offset : offset;
  const int d = IsKeyDown(VK_SHIFT) ? distance & ~1 : distance / 2;
  int32_t v = *Value(sEdit.field) + (offset > 0 ? -d : d);
  if (v < 0) v = 0;
  if (v > sEdit.maximum) v = sEdit.maximum;
  StoreValue(v);
  if (d >= 1 && d <= 4) Sleep(80);
}
