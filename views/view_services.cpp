// The view entries the console model calls. No view window exists yet: each entry does what
// its view does when it is not shown, which is nothing.
#include "views/views.h"

int32_t gEditMixer = 0;
void (*gViewCallHook)(ViewCall, int, int, int) = nullptr;

static void Note(ViewCall call, int view, int a = 0, int b = 0) {
  if (gViewCallHook) gViewCallHook(call, view, a, b);
}

void CreateIoihMixerWindow() { Note(VIEW_CREATE, 6); }

