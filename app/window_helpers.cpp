// Window management: which window is active, the topmost band of the popups, and hiding,
// disabling or refreshing all of the program's windows together.
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "prefs/prefs.h"
#include "views/views.h"

HWND gActiveWindow = nullptr, gPriorActiveWindow = nullptr, gRestoreWindow = nullptr,
     gAppDeactivatedWindow = nullptr, gLastFocusWindow = nullptr;
int32_t gLastClickX = 0, gLastClickY = 0;
int32_t gPopupMenuOpen = 0;
int32_t gModalUiOpen = 0;
int32_t gFileDialogOpen = 0;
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
  if (gNoticeWindow != nullptr) UpdateWindow(gNoticeWindow);
}


void UpdateAllWindowsExcept(int kind) {
  for (int k = WK_MAIN; k <= WK_LAST; ++k)
    if (k != kind && (k == WK_MAIN || WindowKindOf(WindowOfKind(k)) == k))
      if (HWND w = WindowOfKind(k); w != nullptr) UpdateWindow(w);
}

void HideAllWindows() {
  ForEachToolWindow([](HWND w) { ShowWindow(w, SW_HIDE); });
  for (HWND w : {gTouchPanelWindow, gTouchPanelLrgWindow})
    if (w != nullptr) ShowWindow(w, SW_HIDE);
  for (MixerViewState* v : kViews) {
    if (v->window != nullptr) ShowWindow(v->window, SW_HIDE);
    v->visible = 0;
  }
  gTouchSection.visible = 0;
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

// Modal UI may open inside modal UI (a box raised while a box waits): only the outermost pair
// disables and enables the windows.
int32_t sDisableDepth = 0;
}  // namespace

void DisableAllWindows() {
  if (sDisableDepth++ > 0) return;
  EnableAll(FALSE);
  NotifyFxUiDisabled();
}

void EnableAllWindows() {
  if (sDisableDepth > 0 && --sDisableDepth > 0) return;
  // A remote without rights stays locked.
  if (gNetworkMode == NET_MODE_REMOTE && gOwnRights == UR_NO_ACCESS) return;
  EnableAll(TRUE);
  NotifyFxUiEnabled();
}

void DropPopupsTopmost() {
  if (gSelfMinimised || gPopupsDropped) return;
  gPopupsDropped = 1;
  if (gHelperWindow != nullptr)
    SetWindowPos(gHelperWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

namespace {
// The windows brought back to the topmost band, by class: the helper window, the popups of
// KUV_MESSAGE (notice, list notice, About, prompt, message box), the debug window, the
// undocked plug-in editors and property pages, the SMPTE time entry, the popup fader, the
// touch panels and the touch section view; and every setup window (classes KUV_...SETUP).
constexpr const char* kTopmostClasses[] = {"KUV_MAIN_ALT1",         "KUV_MESSAGE",        "OBU_DEBUG",
                                           "Tarnel_DirXPropertyPage", "Tarnel_VstPropertyPage", "KUV_USERINPUTSMPTE",
                                           "KUV_POPUPFADER",         "KUV_TOUCHPANEL",     "KUV_TOUCHPANELLRG",
                                           "KUV_TOUCHSECTION"};

bool BelongsToTopmostBand(HWND window) {
  char name[64] = "";
  if (GetClassName(window, name, sizeof(name)) <= 0) return false;
  for (const char* c : kTopmostClasses)
    if (std::strcmp(name, c) == 0) return true;
  const size_t n = std::strlen(name);
  return std::strncmp(name, "KUV_", 4) == 0 && n > 9 && std::strcmp(name + n - 5, "SETUP") == 0;
}

// lParam 1: the window is in the band whatever its class.
BOOL CALLBACK RestoreOneTopmost(HWND window, LPARAM listed) {
  if (VstEditorLeftOutOfTopmost(window)) return TRUE;
  if (listed == 1 || BelongsToTopmostBand(window))
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  return TRUE;
}
}  // namespace

void RestorePopupsTopmost() {
  if (gSelfMinimised) {
    gSelfMinimised = 0;
    return;
  }
  if (!gPopupsDropped) return;
  gPopupsDropped = 0;
  for (HWND w : {gHelperWindow, gNoticeWindow, gListNoticeWindow, gAboutWindow, gPromptWindow, gMessageBoxWindow,
                 gPopupFaderWindow, gTouchPanelWindow, gTouchPanelLrgWindow, gTouchSectionView.window, gAudioSetupWindow})
    if (w != nullptr && IsWindow(w)) RestoreOneTopmost(w, 1);
  // And every other top-level window of the band, by its class; a docked plug-in editor is a
  // child window and stays where its dock is.
  EnumWindows(RestoreOneTopmost, 0);
  UpdateAllWindows();
}

// The main title strip, and the title bars of the Scenes and FX windows and of the views that
// are shown: each of them draws its title in the active or inactive colour when it paints.
void RepaintAllTitleBars() {
  UpdateMainTitleStrip(0);
  auto title = [](HWND w) {
    if (w == nullptr || !IsWindowVisible(w)) return;
    RECT bar;
    if (!GetClientRect(w, &bar)) return;
    bar.bottom = gTitleBarHeight;
    InvalidateRect(w, &bar, FALSE);
  };
  ForEachToolWindow(title);
  for (const MixerViewState* v : kViews) title(v->window);
}

void StartCaptionDrag(HWND window) {
  if (window == nullptr || !IsWindow(window)) return;
  UpdateWindow(window);
  POINT p{gLastClickX, gLastClickY};
  ClientToScreen(window, &p);
  SendMessage(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
}

void PlaceWindowNearCursor(HWND window, int dx, int dy) {
  RECT r;
  POINT cursor;
  if (window == nullptr || !GetWindowRect(window, &r) || !GetCursorPos(&cursor)) return;
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = cursor.x + dx, y = cursor.y + dy;
  int seamX = gScreenWidth / 2, seamY = gScreenHeight / 2;
  if (gPrefs.monitorConfig == MC_DUAL_LEFT_RIGHT && x < seamX && x + width > seamX) x = seamX - width - 10;
  if (gPrefs.monitorConfig == MC_DUAL_TOP_BOTTOM && y < seamY && y + height > seamY) y = seamY - height - 10;
  if (x + width > gScreenWidth) x = gScreenWidth - width;
  if (y + height > gScreenHeight) y = gScreenHeight - height;
  SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void ClipCursorToClientRect(HWND window, const RECT* clientRect) {
  if (window == nullptr || clientRect == nullptr) return;
  POINT topLeft{clientRect->left, clientRect->top}, bottomRight{clientRect->right, clientRect->bottom};
  ClientToScreen(window, &topLeft);
  ClientToScreen(window, &bottomRight);
  RECT screen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  ClipCursorToRect(&screen);
}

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
