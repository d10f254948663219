// Start-up rectangles of the views and tool windows: slot 0 of the main layout record.
#include <algorithm>

#include "app/app.h"
#include "prefs/prefs.h"

// Finds where a window kind keeps its placement in a layout record, and reads or adjusts the
// start-up placement in slot 0 of the main record. The lookup hands out pointers into the record
// itself, so a write through them changes the layout at once. Reading passes the stored numbers
// through the screen clamp and leaves the record as it was; only the width is ever written back,
// by the strip snapping.
bool FKeyPlaceOfKind(FKeyRecord& record, int kind, FKeyPlaceArrays* out) {
  auto take = [&](auto& block) {
    if (out != nullptr) *out = FKeyPlaceArrays{block.shown, block.x, block.y, block.width, block.height};
    return true;
  };
  switch (kind) {
    case WK_FULL: return take(record.views[FKV_FULL]);
    case WK_ZOOM: return take(record.views[FKV_ZOOM]);
    case WK_WIDE: return take(record.views[FKV_WIDE]);
    case WK_EXPLODED: return take(record.views[FKV_EXPLODED]);
    case WK_TOUCH_MIXER: return take(record.views[FKV_TOUCH]);
    case WK_MONITOR_F: return take(record.views[FKV_MONITOR_F]);
    case WK_FX_CHOICES: return take(record.windows[FKW_FX_CHOICES]);
    case WK_FX_PRE_PATCHES: return take(record.windows[FKW_FX_PRE_PATCHES]);
    case WK_FX_POST_PATCHES: return take(record.windows[FKW_FX_POST_PATCHES]);
    case WK_SCENES: return take(record.windows[FKW_SCENES]);
    case WK_FX_SOLO_PATCHES: return take(record.windows[FKW_FX_SOLO_PATCHES]);
    case WK_IOIH: return take(record.windows[FKW_IOIH]);
    default: return false;
  }
}

RECT KeepFKeyRectOnScreen(int32_t x, int32_t y, int32_t width, int32_t height) {
  // A window at least this far inside the screen can still be grabbed and moved back.
  constexpr int32_t kReach = 40;
  // An unknown screen size (0) falls back to the largest side, so the upper bounds below stay at 1
  // or more, as std::clamp requires.
  const int32_t screenW = gScreenWidth > 0 ? gScreenWidth : PREFS_MAX_SCREEN_SIDE;
  const int32_t screenH = gScreenHeight > 0 ? gScreenHeight : PREFS_MAX_SCREEN_SIDE;
  width = std::clamp<int32_t>(width, 1, screenW);
  height = std::clamp<int32_t>(height, 1, screenH);
  // On a 1920-pixel screen a 200-pixel window may sit at x from -160 to 1880, which leaves 40
  // pixels visible at either end.
  x = std::clamp<int32_t>(x, std::min<int32_t>(0, kReach - width), std::max<int32_t>(0, screenW - kReach));
  // The top edge carries the title bar: it stays on the screen.
  y = std::clamp<int32_t>(y, 0, std::max<int32_t>(0, screenH - kReach));
  return RECT{x, y, x + width, y + height};
}

bool GetFKeyWindowRect(int windowKind, RECT* out) {
  FKeyPlaceArrays place{};
  if (!FKeyPlaceOfKind(gFKeyRecords[0], windowKind, &place)) return false;
  if (out != nullptr) *out = KeepFKeyRectOnScreen(place.x[0], place.y[0], place.width[0], place.height[0]);
  return true;
}

void SetFKeyStartWidth(int windowKind, int32_t width) {
  FKeyPlaceArrays place{};
  if (FKeyPlaceOfKind(gFKeyRecords[0], windowKind, &place)) place.width[0] = width;
}

// With width 500, strips of 60 and a frame of 8, 500 / 60 gives 8 strips and a width of 488, which
// snaps to 8 again next time.
RECT SnapFKeyStartRect(int windowKind, int32_t stripWidth, int32_t maxStrips, int32_t frameWidth) {
  RECT r{0, 0, 1, 1};
  GetFKeyWindowRect(windowKind, &r);
  if (stripWidth <= 0) return r;
  const int32_t strips = std::clamp<int32_t>((r.right - r.left) / stripWidth, 1, std::max<int32_t>(maxStrips, 1));
  r.right = r.left + strips * stripWidth + frameWidth;
  SetFKeyStartWidth(windowKind, r.right - r.left);
  return r;
}
