// The view entries the console model calls. No view window exists yet: each entry does what
// its view does when it is not shown, which is nothing.
#include "views/views.h"

int32_t gEditMixer = 0;
void (*gViewCallHook)(ViewCall, int, int, int) = nullptr;

static void Note(ViewCall call, int view, int a = 0, int b = 0) {
  if (gViewCallHook) gViewCallHook(call, view, a, b);
}

void CreateTouchMixerWindow() { Note(VIEW_CREATE, 4); }
void CreateTouchSectionWindow() { Note(VIEW_CREATE, 5); }

void DrawTouchMixerParam(int strip, int parameter) { Note(VIEW_DRAW_PARAM, 4, strip, parameter); }
void DrawTouchSectionParam(int strip, int parameter) { Note(VIEW_DRAW_PARAM, 5, strip, parameter); }

void RedrawTouchMixerChanges(int all) { Note(VIEW_REDRAW_CHANGES, 4, all); }
