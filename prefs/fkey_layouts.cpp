// Storing and recalling function-key layouts, the function keys, and window kinds.
#include "app/app.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

void (*gFunctionKeyHook)(int vk) = nullptr;

void CaptureFKeyStartLayout(int) {}

void StoreFKeyLayout(int slot) {
  if (slot < 1 || slot > 12) return;
  OpenFKeyProperties(&gFKeyRecords[IsKeyDown(VK_MENU) ? 1 : 0], slot);
}

void RecallFKeyLayout(int slot) {
  if (slot < 0 || slot > 12 || gMainWindow == nullptr) return;
  if (gTouchSection.visible) HideTouchSectionWindow();
  const FKeyRecord& r = gFKeyRecords[IsKeyDown(VK_MENU) ? 1 : 0];
  MoveWindow(gMainWindow, r.mainX[slot], r.mainY[slot], r.mainWidth[slot], r.mainHeight[slot], TRUE);
}

void OnFunctionKey(int vk) {
  if (vk < VK_F1 || vk > VK_F12 || gFileDialogOpen || IsKeyDown(VK_CONTROL)) return;
  if (gFunctionKeyHook) gFunctionKeyHook(vk);
  const int slot = vk - VK_F1 + 1;
  if (IsKeyDown(VK_SHIFT))
    StoreFKeyLayout(slot);
  else
    RecallFKeyLayout(slot);
}

HWND WindowOfKind(int kind) {
  switch (kind) {
    case WK_FULL: return gFullView.window;
    case WK_ZOOM: return gZoomView.window;
    case WK_EXPLODED: return gEpldView.window;
    case WK_FX_CHOICES: return gFxChoicesWindow;
    case WK_FX_PRE_PATCHES: return gFxPrePatchesWindow;
    case WK_FX_POST_PATCHES: return gFxPostPatchesWindow;
    case WK_FX_SOLO_PATCHES: return gFxSoloPatchesWindow;
    case WK_WIDE: return gWideView.window;
    case WK_SCENES: return gScenesWindow;
    case WK_TOUCH_MIXER: return gTouchView.window;
    case WK_TOUCH_SECTION: return gTouchSectionView.window;
    case WK_IOIH: return gIoihView.window;
    case WK_MONITOR_F: return gMonFView.window;
    default: return gMainWindow;
  }
}

int32_t WindowKindOf(HWND window) {
  static constexpr int kOrder[] = {1, 2, 18, 19, 20, 21, 3, 4, 5, 17, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};
  if (window == nullptr) return 0;
  for (int kind : kOrder)
    if (WindowOfKind(kind) == window && (window != gMainWindow)) return kind;
  return 0;
}

int32_t ActiveWindowKind() { return WindowKindOf(GetActiveWindow()); }

void FocusWindowKind(int kind) {
  if (kind == WK_MAIN) ActivateWindow(gMainWindow);
}
