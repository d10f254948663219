// The display backend as tests and demos see it.
#pragma once

#include <vector>

#include "win32_base.h"

// The display in use: "headless" or "x11".
LPCSTR KuvDisplayName();

// Brings the screen up to date with the windows and what was drawn into them, and lets the
// display deliver the input it has read. Headless: nothing to wait for. FALSE on timeout.
BOOL KuvDisplayFlush(DWORD timeoutMs);

// X11 only (FALSE elsewhere): a left click sent through the X server to whatever lies at a
// screen point; the pixels the server holds for a top-level window, or shows in a rectangle of
// the screen whatever windows lie there (0x00RRGGBB, top row first).
BOOL KuvDisplayServerClick(int screenX, int screenY);
BOOL KuvDisplayServerPixels(HWND hwnd, std::vector<DWORD>& pixels, int& width, int& height);
BOOL KuvDisplayServerScreenPixels(const RECT* rect, std::vector<DWORD>& pixels, int& width, int& height);

// Feeds an XInput2 device event (an XIDeviceEvent, of XI2 type evtype) through the X11 display's
// touch translation, as if the server had sent it; works whatever display is in use. FALSE when
// it is no touch event or the touch lies over no window of the program.
BOOL KuvDisplayFeedXiTouch(int evtype, const void* xiDeviceEvent);
// TRUE when the X11 display is in use and its windows select XInput2 touch events.
BOOL KuvDisplayTouchEventsSelected();
