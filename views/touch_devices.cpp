// Touch devices: the 3M MicroTouch serial protocol and the system's multitouch. Neither device
// kind is read yet; the options stay off and the poll thread idles while resumed.
#include "app/app.h"
#include "views/views.h"

int32_t gMicroTouchActive = 0;
int32_t gTouchFlickReverse = 0;

void EnableWin8Touch() {}
void DisableWin8Touch() {
  if (gTouchPollThread != nullptr && gWin8TouchActive) SuspendThread(gTouchPollThread);
  gWin8TouchActive = 0;
}
void OpenMicroTouchDevice() {}
void CloseMicroTouchDevice() {}

DWORD TouchPollThreadProc(LPVOID) {
  for (;;) Sleep(1);
}

void ToggleMicroTouch() {}
void PromptMicroTouchResolution() {}
void PromptMicroTouchXOffset() {}
void PromptMicroTouchYOffset() {}
void ToggleWin8Touch() {}
void ToggleTouchFlickReverse() {
  gTouchFlickReverse = !gTouchFlickReverse;
  CheckMainMenuItem(40436, gTouchFlickReverse != 0);
}
