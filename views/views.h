// Shared names of the mixer views that the console model calls.
#pragma once

#include <cstdint>

#include "win32.h"

extern int32_t gEditMixer;  // mixer of the strip last located under the cursor

// View windows, created by the console model's start-up step.
void CreateFullMixerWindow();
void CreateZoomMixerWindow();
void CreateEpldMixerWindow();
void CreateWideMixerWindow();
void CreateTouchMixerWindow();
void CreateTouchSectionWindow();
void CreateIoihMixerWindow();
void CreateMonFMixerWindow();

// Redraw one parameter of one strip of the current mixer (nothing when the view does not show it).
void DrawFullMixerParam(int strip, int parameter);
void DrawZoomMixerParam(int strip, int parameter);
void DrawEpldMixerParam(int strip, int parameter);
void DrawWideMixerParam(int strip, int parameter);
void DrawTouchMixerParam(int strip, int parameter);
void DrawTouchSectionParam(int strip, int parameter);
void DrawMonFMixerParam(int mixer, int parameter);

// Redraw every element (all 1) or those whose working value differs from the notified one.
void RedrawFullMixerChanges(int all);
void RedrawZoomMixerChanges(int all);
void RedrawEpldMixerChanges(int all);
void RedrawWideMixerChanges(int all);
void RedrawTouchMixerChanges(int all);
void RedrawMonFMixerChanges(int all);

// Observation seam: called by each view entry above with the view's number in the order
// Full 0, Zoom 1, Exploded 2, Wide 3, Touch 4, Touch section 5, IOIH 6, Monitor F 7.
enum ViewCall { VIEW_CREATE, VIEW_DRAW_PARAM, VIEW_REDRAW_CHANGES };
extern void (*gViewCallHook)(ViewCall call, int view, int a, int b);
