// The view windows as the frame creates, shows and destroys them.
#include "app/app.h"
#include "views/views.h"

// Holds the view records and a few shared view settings, and creates or destroys the eight view
// windows together. As globals the records start zeroed, so a view reads as hidden and without a
// window until it is created.
MixerViewState gFullView, gZoomView, gEpldView, gWideView, gTouchView, gTouchSectionView, gIoihView, gMonFView;
HWND gPopupFaderWindow = nullptr;
int32_t gWin8TouchActive = 0;
int32_t gFullMixerLabelPosition = 0;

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

// Runs in creation order, not in reverse.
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
