// The MIDI controller's bank window as the console model moves it. The strip resend itself
// comes with the control-out table of the MIDI-control work; until then the request is passed
// to the observation seam.
#include "app/app.h"
#include "links/links.h"

int32_t gControllerBankOffset = 0;
int32_t gControllerStripCount = 8;
void (*gRefreshControllerHook)(int, int, int) = nullptr;

void RefreshControllerStrips(int first, int end, int withMeters) {
  if (!gStartupComplete || !gMidiControlOutActive) return;
  if (gRefreshControllerHook) gRefreshControllerHook(first, end, withMeters);
}
