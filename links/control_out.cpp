// MIDI control-out events posted by the console model.
#include "app/app.h"
#include "links/links.h"

int32_t gMidiControlOutActive = 0;
int32_t gControlOutSuppress = 0;
void (*gControlOutHook)(int, int, int, int) = nullptr;

void PostControlOut(int mixer, int channel, int code, int value) {
  if (!gStartupComplete || gControlOutSuppress || !gMidiControlOutActive) return;
  if (mixer < 0 || mixer > 25) return;
  if (gControlOutHook) gControlOutHook(mixer, channel, code, value);
}
