// Window management: which window is active, the topmost band of the popups, and hiding,
// disabling or refreshing all of the program's windows together.
#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "views/views.h"

HWND gActiveWindow = nullptr, gPriorActiveWindow = nullptr, gRestoreWindow = nullptr,
     gAppDeactivatedWindow = nullptr, gLastFocusWindow = nullptr;
int32_t gLastClickX = 0, gLastClickY = 0;
int32_t gPopupMenuOpen = 0;
int32_t gModalUiOpen = 0;
int32_t gPopupsDropped = 0, gSelfMinimised = 0;

namespace {
MixerViewState* const kViews[] = {&gFullView, &gZoomView, &gEpldView, &gWideView,
                                  &gTouchView, &gTouchSectionView, &gIoihView, &gMonFView};

// The tool windows that are shown, hidden and disabled with the views.
template <typename F>
void ForEachToolWindow(F f) {
  for (HWND w : {gScenesWindow, gFxChoicesWindow, gFxPrePatchesWindow, gFxPostPatchesWindow, gFxSoloPatchesWindow})
    if (w != nullptr) f(w);
}
}  // namespace

void ActivateWindow(HWND window) {
  if (window == nullptr) return;
  RestorePopupsTopmost();
  if (window != gActiveWindow) {
    gPriorActiveWindow = gActiveWindow;
    if (gActiveWindow != nullptr && gActiveWindow == gLastFocusWindow) gRestoreWindow = gActiveWindow;
    gActiveWindow = window;
    BringWindowToTop(window);
    UpdateWindow(window);
    RepaintAllTitleBars();
  }
  SetFocus(window);
}

void UpdateAllWindows() {
  if (gMainWindow != nullptr) UpdateWindow(gMainWindow);
  for (MixerViewState* v : kViews)
    if (v->window != nullptr) UpdateWindow(v->window);
  ForEachToolWindow([](HWND w) { UpdateWindow(w); });
}

void HideAllWindows() {
  ForEachToolWindow([](HWND w) { ShowWindow(w, SW_HIDE); });
  for (HWND w : {gTouchPanelWindow, gTouchPanelLrgWindow})
    if (w != nullptr) ShowWindow(w, SW_HIDE);
  for (MixerViewState* v : kViews) {
    if (v->window != nullptr) ShowWindow(v->window, SW_HIDE);
    v->visible = 0;
  }
  UpdateAllWindows();
}

namespace {
void EnableAll(BOOL enable) {
  ForEachToolWindow([enable](HWND w) { EnableWindow(w, enable); });
  for (MixerViewState* v : kViews)
    if (v->window != nullptr) EnableWindow(v->window, enable);
  for (HWND w : {gTouchPanelWindow, gTouchPanelLrgWindow})
    if (w != nullptr) EnableWindow(w, enable);
}
}  // namespace

void DisableAllWindows() {
  EnableAll(FALSE);
  NotifyFxUiDisabled();
}

void EnableAllWindows() {
  // A remote without rights stays locked.
  if (gNetworkMode == NET_MODE_REMOTE && gLocalRights == UR_NO_ACCESS) return;
  EnableAll(TRUE);
  NotifyFxUiEnabled();
}

void DropPopupsTopmost() {
  if (gSelfMinimised || gPopupsDropped) return;
  gPopupsDropped = 1;
  if (gHelperWindow != nullptr)
    SetWindowPos(gHelperWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void RestorePopupsTopmost() {
  if (gSelfMinimised) {
    gSelfMinimised = 0;
    return;
  }
  if (!gPopupsDropped) return;
  gPopupsDropped = 0;
  for (HWND w : {gHelperWindow, gPopupFaderWindow, gTouchPanelWindow, gTouchPanelLrgWindow, gTouchSectionView.window,
                 gMessageBoxWindow})
    if (w != nullptr) SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  UpdateAllWindows();
}

void RepaintAllTitleBars() { UpdateMainTitleStrip(0); }

void ClipCursorToRect(const RECT* rect) {
  if (rect == nullptr) {
    ClipCursor(nullptr);
    return;
  }
  Sleep(20);
  ClipCursor(rect);
}

int IsLastClickInRect(const RECT* rect, int dx, int dy) {
  return gLastClickX >= rect->left + dx && gLastClickX <= rect->right + dx && gLastClickY >= rect->top + dy &&
         gLastClickY <= rect->bottom + dy;
}
