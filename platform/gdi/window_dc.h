// Window surfaces as the display backends see them (internal to the platform layer).
#pragma once

#include <cstdint>
#include <memory>

#include "gdi/gdi_internal.h"

namespace kuv::gdi {

// The surface of a top-level window (null when it has none yet).
std::shared_ptr<Surface> TopLevelSurface(uint32_t id);

// The screen area a window's DC may draw in, the screen position of its device (0, 0), its
// top-level window and that window's screen rectangle. False for a stale window.
bool WindowArea(uint32_t id, bool whole, RECT& area, POINT& corner, uint32_t& root, RECT& rootRect);

// Draws the layer's frame of a window (nothing for a window without one).
void PaintWindowFrame(HWND hwnd);

}  // namespace kuv::gdi
