// The view windows, touch panels and popup fader as the frame creates, shows and destroys them.
// The views' own drawing and input come with the mixer views; until then a view window does
// not exist and every operation on it does nothing, and the touch panels are plain hidden
// windows of their classes.
#include "app/app.h"
#include "views/views.h"

MixerViewState gFullView, gZoomView, gEpldView, gWideView, gTouchView, gTouchSectionView, gIoihView, gMonFView;
HWND gTouchPanelWindow = nullptr, gTouchPanelLrgWindow = nullptr, gPopupFaderWindow = nullptr;
int32_t gTouchPanelRightLatch[2] = {};
int32_t gTouchPanelCtrlLatch[2] = {}, gTouchPanelShiftLatch[2] = {}, gTouchPanelAltLatch[2] = {};
int32_t gWin8TouchActive = 0;
int32_t gFullMixerLabelPosition = 0;

namespace {
void DestroyView(MixerViewState& view) {
  if (view.window != nullptr && IsWindow(view.window)) DestroyWindow(view.window);
  view = MixerViewState{};
}

int32_t CreateHiddenPopup(HWND* window, const char* className, int width, int height) {
  if (*window != nullptr) return 0;
  *window = CreateWindowEx(WS_EX_TOPMOST, className, "", WS_POPUP, 0, 0, width, height, gMainWindow, nullptr,
                           gInstance, nullptr);
  return *window != nullptr ? 0 : 2;
}

void DestroyPopup(HWND* window) {
  if (*window != nullptr && IsWindow(*window)) DestroyWindow(*window);
  *window = nullptr;
}
}  // namespace

void DestroyWideMixerWindow() { DestroyView(gWideView); }
void DestroyTouchMixerWindow() { DestroyView(gTouchView); }
void DestroyTouchSectionWindow() { DestroyView(gTouchSectionView); }
void DestroyIoihMixerWindow() { DestroyView(gIoihView); }

LRESULT WideMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT TouchMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT TouchSectionWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT IoihMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT TouchPanelWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT TouchPanelLrgWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

int32_t CreateTouchPanelWindow() { return CreateHiddenPopup(&gTouchPanelWindow, "KUV_TOUCHPANEL", 240, 200); }
int32_t CreateTouchPanelLrgWindow() { return CreateHiddenPopup(&gTouchPanelLrgWindow, "KUV_TOUCHPANELLRG", 360, 300); }
void DestroyTouchPanelWindow() { DestroyPopup(&gTouchPanelWindow); }
void DestroyTouchPanelLrgWindow() { DestroyPopup(&gTouchPanelLrgWindow); }

static void NoteRefresh(int view, int redrawAll, int invalidate) {
  if (gViewCallHook) gViewCallHook(VIEW_REFRESH, view, redrawAll, invalidate);
}
void RefreshTouchMixer(int redrawAll, int invalidate) { NoteRefresh(4, redrawAll, invalidate); }
void RefreshIoihMixer(int invalidate) { NoteRefresh(6, 1, invalidate); }

void TrackZoomMixerGrabFlick() {}
void TrackTouchMixerGrabScroll() {}
void TrackTouchMixerGrabFlick() {}
void TrackWideMixerGrabScroll() {}

void BlinkTouchPanelLatches(int) {}
void ReleaseTouchPanelLatchButton(int button) {
  if (button == 7) gTouchPanelRightLatch[0] = gTouchPanelRightLatch[1] = 0;
}

void ClearTouchPanelLatches() { gTouchPanelCtrlLatch[0] = gTouchPanelShiftLatch[0] = gTouchPanelAltLatch[0] = 0; }
void ClearTouchPanelLrgLatches() { gTouchPanelCtrlLatch[1] = gTouchPanelShiftLatch[1] = gTouchPanelAltLatch[1] = 0; }

void ShowWideMixer(int) {}

void CreateAllMixerWindows() {
  CreateFullMixerWindow();
  CreateZoomMixerWindow();
  CreateEpldMixerWindow();
  CreateWideMixerWindow();
  CreateTouchMixerWindow();
  CreateTouchSectionWindow();
  CreateIoihMixerWindow();
  CreateMonFMixerWindow();
}

void DestroyAllMixerWindows() {
  DestroyFullMixerWindow();
  DestroyZoomMixerWindow();
  DestroyEpldMixerWindow();
  DestroyWideMixerWindow();
  DestroyTouchMixerWindow();
  DestroyTouchSectionWindow();
  DestroyIoihMixerWindow();
  DestroyMonFMixerWindow();
}
