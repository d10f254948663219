// The view windows as the frame creates, shows and destroys them.
// The views' own drawing and input come with the mixer views; until then a view window does
// not exist and every operation on it does nothing.
#include "app/app.h"
#include "views/views.h"

MixerViewState gFullView, gZoomView, gEpldView, gWideView, gTouchView, gTouchSectionView, gIoihView, gMonFView;
HWND gPopupFaderWindow = nullptr;
int32_t gWin8TouchActive = 0;
int32_t gFullMixerLabelPosition = 0;

namespace {
void DestroyView(MixerViewState& view) {
  if (view.window != nullptr && IsWindow(view.window)) DestroyWindow(view.window);
  view = MixerViewState{};
}
}  // namespace

void DestroyIoihMixerWindow() { DestroyView(gIoihView); }

LRESULT IoihMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

static void NoteRefresh(int view, int redrawAll, int invalidate) {
  if (gViewCallHook) gViewCallHook(VIEW_REFRESH, view, redrawAll, invalidate);
}
void RefreshIoihMixer(int invalidate) { NoteRefresh(6, 1, invalidate); }

void TrackZoomMixerGrabFlick() {}
void TrackTouchMixerGrabFlick() {}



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
