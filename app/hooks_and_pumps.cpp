// The UI thread's keyboard and mouse hooks with the keyboard shortcuts, the modifier test that
// every click handler uses, and the small message pumps of timed and long operations.
//
// Sections: modifier test | message pumps | keyboard hook | mouse hook
#include <cstdio>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "prefs/prefs.h"
#include "views/views.h"

int32_t gShiftLatch = 0, gCtrlLatch = 0, gAltLatch = 0;
int32_t gAltTapped = 0;
int32_t gTouchMouseThrough = 0;
int32_t gMixerNumberEntry = 0;

// =============================================================================================
// Modifier test
// =============================================================================================
namespace {
int32_t* LatchOf(int vk) {
  switch (vk) {
    case VK_SHIFT: return &gShiftLatch;
    case VK_CONTROL: return &gCtrlLatch;
    case VK_MENU: return &gAltLatch;
    default: return nullptr;
  }
}

bool HeldOnTouchPanel(int vk) {
  const int32_t* held = vk == VK_SHIFT ? gTouchPanelShiftLatch : vk == VK_CONTROL ? gTouchPanelCtrlLatch
                        : vk == VK_MENU ? gTouchPanelAltLatch : nullptr;
  return held != nullptr && (held[0] || held[1]);
}
}  // namespace

int IsKeyDown(int vk) {
  if (int32_t* latch = LatchOf(vk); latch != nullptr && *latch) {
    *latch = 0;
    return 1;
  }
  if (HeldOnTouchPanel(vk)) return 1;
  return (GetAsyncKeyState(vk) & 0x8000) ? 1 : 0;
}

// =============================================================================================
// Message pumps
// =============================================================================================
DWORD (*gPumpTickCount)() = GetTickCount;

int WaitForMessage(int timeoutMs, int messageId) {
  // Elapsed time by unsigned difference: a deadline past the tick count's wrap needs no
  // waiting of its own, and messages are served all along.
  const DWORD start = gPumpTickCount();
  const DWORD timeout = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 0;
  for (;;) {
    const DWORD elapsed = gPumpTickCount() - start;
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (messageId >= 0 && m.message == static_cast<UINT>(messageId)) return 1;
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // kept for the main loop
        return 0;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (elapsed >= timeout) return 0;
    Sleep(1);
  }
}

int PollAbortKey() {
  MSG m;
  if (PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    DispatchMessage(&m);
    return 0;
  }
  if (PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) return 0;
  if (PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) return m.wParam == VK_ESCAPE ? 1 : 0;
  PeekMessage(&m, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE);
  return 0;
}

void FlushKeyboardInput() {
  MSG m;
  while (PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
}

void FlushMouseInput() {
  MSG m;
  while (PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) ReleaseTouchPanelLatchButton(7);
  ClearTouchPanelLatches();
  ClearTouchPanelLrgLatches();
}

// =============================================================================================
// Keyboard hook
// =============================================================================================
namespace {
constexpr int KEY_FRESH = 0, KEY_REPEAT = 1;

void SnapshotSession() {
  HWND focus = GetFocus();
  SetNoticeText("", "Snapshot Session");
  ShowNotice(-1, -1, 200, 70, 500, -1);
  std::snprintf(gUndoPointName, sizeof(gUndoPointName), "%s", "_SnapShot-Session");
  gSnapshotKeyActive = 1;
  AddUndoPoint(0, 0);
  gSnapshotKeyActive = 0;
  if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
}

void SaveSessionFromKeyboard() {
  if (gSessionPath[0] != '\0')
    SaveSession(gSessionPath, 0, SAVE_KIND_USER, -1, -1);
  else
    SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1);
}

// A fresh key press past the Alt and rights rules: 1 when a shortcut took it.
int HandleShortcut(int vk) {
  if (vk >= VK_F1 && vk <= VK_F12) {
    // Alt+F4 is the system's (it closes the program); Alt with another key picks the
    // alternate layouts.
    if (vk == VK_F4 && (GetKeyState(VK_MENU) & 0x8000)) return 0;
    OnFunctionKey(vk);
    return 1;
  }
  if (vk == VK_CANCEL) {  // Ctrl+Break
    RequestEngineStop(ENGSTOP_FORCED);
    return 1;
  }
  if (vk == VK_ESCAPE) {
    if (!gMixerNumberEntry) return 0;
    CloseListNotice();
    gMixerNumberEntry = 0;
    return 1;
  }
  if (vk == VK_MULTIPLY) {
    if (!gModalUiOpen) SnapshotSession();
    return 1;
  }
  bool less = gVkLess != 0 && vk == gVkLess, greater = gVkGreater != 0 && vk == gVkGreater;
  bool save = gVkS != 0 && vk == gVkS && !gEditFieldRunning;
  // The key state as of this key message: Ctrl went down before it. Latches count too.
  if (!(less || greater || save)) return 0;
  if (!(GetKeyState(VK_CONTROL) & 0x8000) && !IsKeyDown(VK_CONTROL)) return 0;
  if (less) {
    if (!gModalUiOpen) UndoSteps(1);
    return 1;
  }
  if (greater) {
    if (!gModalUiOpen) RedoSteps(1);
    return 1;
  }
  if (!gModalUiOpen && !gSaveInProgress) SaveSessionFromKeyboard();
  return 1;
}
}  // namespace

LRESULT KeyboardHookProc(int, WPARAM wParam, LPARAM lParam) {
  int vk = static_cast<int>(wParam & 0xFF);
  int state = static_cast<int>((static_cast<uint32_t>(lParam) >> 30) & 3);
  if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) {
    if (state == KEY_FRESH) {
      gAltTapped = 1;
      return gPopupMenuOpen ? 1 : 0;
    }
    if (state == KEY_REPEAT) return 1;
    if (gAltTapped) {
      ActivateWindow(gMainWindow);
      gAltTapped = 0;
    }
    return 0;
  }
  if (state != KEY_FRESH) return 0;
  if (gMainWindow != nullptr && gActiveWindow == gMainWindow && gAltTapped) ActivateWindow(gPriorActiveWindow);
  gAltTapped = 0;
  // A remote without rights can use no shortcut and type nothing.
  if (gNetworkMode == NET_MODE_REMOTE && gOwnRights == UR_NO_ACCESS) return 1;
  return HandleShortcut(vk);
}

// =============================================================================================
// Mouse hook
// =============================================================================================
namespace {
bool IsViewWindow(HWND window) {
  if (window == nullptr) return false;
  for (const MixerViewState* v : {&gFullView, &gZoomView, &gEpldView, &gWideView, &gTouchView, &gTouchSectionView,
                                  &gIoihView, &gMonFView})
    if (v->window == window) return true;
  return false;
}

// A touch-generated left press or release: the first one while a popup menu is open is
// taken away (the menu opened on the touch itself); with no menu open it never reaches a view.
int TouchLeftButton(bool overView) {
  if (gPopupMenuOpen == 1) {
    gPopupMenuOpen = 2;
    return 1;
  }
  if (gPopupMenuOpen) return 0;
  return overView ? 1 : 0;
}
}  // namespace

LRESULT MouseHookProc(int, WPARAM wParam, LPARAM lParam) {
  const MOUSEHOOKSTRUCT* record = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
  if (!gWin8TouchActive || record == nullptr) return 0;
  if ((record->dwExtraInfo & TOUCH_SIGNATURE_MASK) != TOUCH_SIGNATURE) return 0;
  bool overView = IsViewWindow(record->hwnd);
  switch (wParam) {
    case WM_MOUSEMOVE: return overView && !gTouchMouseThrough ? 1 : 0;
    case WM_LBUTTONDOWN: return TouchLeftButton(overView);
    case WM_LBUTTONUP:
      if (gTouchMouseThrough) {
        gTouchMouseThrough = 0;
        return 0;
      }
      return TouchLeftButton(overView);
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return overView ? 1 : 0;
    default: return 0;
  }
}
