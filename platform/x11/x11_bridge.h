// What the X11 display backend asks of the rest of the layer, in plain types: the backend's
// sources include Xlib, whose names (Window, None, Bool, Status) clash with the Win32-shaped
// headers, so they reach the window core and the surfaces only through these calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/display_backend.h"

namespace kuv::x11 {

// ---- Input, routed exactly as injected input ----
enum MouseKind { PTR_MOVE, PTR_LEFT_DOWN, PTR_LEFT_UP, PTR_RIGHT_DOWN, PTR_RIGHT_UP, PTR_MIDDLE_DOWN, PTR_MIDDLE_UP, PTR_WHEEL };
bool InjectMouse(MouseKind kind, int screenX, int screenY, int wheelDelta);
bool InjectKey(unsigned vk, bool down);
enum TouchKind { TOUCH_BEGIN, TOUCH_UPDATE, TOUCH_END };
bool InjectTouch(TouchKind kind, uint32_t id, double screenX, double screenY);
// The program gained or lost the foreground. Runs on a worker of its own (activation sends
// messages and waits for the windows' threads), so the caller never blocks.
void SetAppActive(bool active);
// The virtual-key code of an X key symbol, 0 for keys the layer does not know.
unsigned VirtualKeyOfKeysym(unsigned long keysym);

// ---- Window state ----
// A window's text (its caption), empty for an unknown window.
std::string WindowTextOf(uint32_t id);
// The window manager asks to close a top-level window: it gets WM_CLOSE, as from its system menu.
void RequestClose(uint32_t id);
// Top-level windows, top of the stacking order first.
std::vector<uint32_t> TopLevelOrder();
// The top-level window of the capture window, 0 for none.
uint32_t CaptureTopLevel();
// The active window, 0 for none.
uint32_t ActiveWindow();
// The cursor clipping rectangle, false when the cursor is free.
bool CursorClip(core::BackendRect* clip);

// ---- Surfaces ----
// Takes the changed part of a top-level window's surface (plus `extra`, in surface coordinates,
// for areas the server lost) as 0x00RRGGBB rows. False when there is nothing to show.
bool TakeDirtyPixels(uint32_t id, const core::BackendRect* extra, std::vector<uint32_t>& pixels,
                     core::BackendRect* rect);

// ---- Cursor ----
struct PointerImage {
  uintptr_t handle;  // identifies the cursor (0: none)
  int stockId;       // IDC_ value of a stock cursor, 0 for an image
  int hotX, hotY, width, height;
  std::vector<uint32_t> pixels;  // width x height 0xAARRGGBB, top row first (images only)
};
// The cursor the program has set; false when it has set none.
bool CurrentCursor(PointerImage* shape);

}  // namespace kuv::x11
