// Start-up rectangles of the views and tool windows: slot 0 of the main layout record.
#include "prefs/prefs.h"

bool GetFKeyWindowRect(int windowKind, RECT* out) {
  // x, y, width, height: where the layouts put a window they do not show.
  static constexpr struct {
    int kind, x, y, width, height;
  } kDefaults[] = {{WK_FX_CHOICES, 250, 200, 396, 300},
                   {WK_FX_PRE_PATCHES, 300, 250, 396, 200},
                   {WK_FX_POST_PATCHES, 330, 300, 396, 200},
                   {WK_FX_SOLO_PATCHES, 360, 300, 396, 100}};
  for (const auto& d : kDefaults)
    if (d.kind == windowKind && out != nullptr) {
      *out = RECT{d.x, d.y, d.x + d.width, d.y + d.height};
      return true;
    }
  return false;
}

void SetFKeyStartWidth(int, int32_t) {}
