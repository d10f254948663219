// Entry points through which tests and the display backends feed input into the layer, routed
// exactly as input from a real display: mouse to the capture window or the window under the
// point, keys to the focus window, through the target thread's hooks into its queue.
#pragma once

#include "win32_base.h"

// A mouse event at a screen position: msg is WM_MOUSEMOVE, WM_[LRM]BUTTONDOWN / UP or
// WM_MOUSEWHEEL (wheelDelta in multiples of WHEEL_DELTA); extraInfo is what
// GetMessageExtraInfo and the mouse hook see (touch-generated input carries its signature).
// Returns FALSE when no window takes the event.
BOOL KuvInjectMouse(UINT msg, int screenX, int screenY, int wheelDelta, ULONG_PTR extraInfo);

// A touch at a screen position: kind KUV_TOUCH_DOWN, KUV_TOUCH_MOVE or KUV_TOUCH_UP of the touch
// `id` (any value the source uses; a down of an id already down is a move). The touch belongs to
// the window under its down point: a window registered for touch gets WM_TOUCH; the first touch
// of a gesture also moves the pointer with touch-signed mouse input (see win32_touch.h).
// Returns FALSE when the touch lies over no window of the program (it is dropped).
#define KUV_TOUCH_DOWN 1
#define KUV_TOUCH_MOVE 2
#define KUV_TOUCH_UP 3
BOOL KuvInjectTouch(UINT kind, DWORD id, double screenX, double screenY);

// A key press (down TRUE, repeated while already down) or release of a virtual key.
// Returns FALSE when no window takes the key (the key-state table is updated all the same).
BOOL KuvInjectKey(UINT vk, BOOL down);

// The program gains (TRUE) or loses (FALSE) the foreground to another program: the active
// window is deactivated or re-activated with WM_ACTIVATEAPP.
void KuvSetAppActive(BOOL active);

// GlobalAlloc refuses every block larger than largest bytes (0: no limit), as a machine short of
// memory would.
void KuvSetGlobalAllocLimit(size_t largest);
