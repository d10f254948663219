// Test entry points of the X11 display (plain types; the display must be the one in use).
#pragma once

#include <cstdint>
#include <vector>

#include "core/display_backend.h"

namespace kuv::x11 {

// Feeds an XInput2 device event (an XIDeviceEvent of type evtype) through the backend's touch
// translation as if the server had sent it; false when it is no touch event or lies over no window.
bool FeedXiTouchEvent(int evtype, const void* xiDeviceEvent);
// The server offers XInput 2.2 and the program's windows select its touch events.
bool TouchEventsSelected();
// Sends a left click to whatever X window lies at a screen point, through the server, as a
// pointer would (the pointer is moved there first).
bool ServerClick(int screenX, int screenY);
// The pixels the server holds for a window's X window (0x00RRGGBB, top row first).
bool ServerWindowPixels(uint32_t id, std::vector<uint32_t>& pixels, int& width, int& height);
// The pixels the server shows in a rectangle of the screen (whatever windows lie there).
bool ServerScreenPixels(const core::BackendRect& rect, std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace kuv::x11
