// Where the program's popups appear: the Message/Dialog Box Position option, the Monitor
// Configuration option with its seam rule, and their menu groups.
#include "app/app.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"

// Picks a popup's place from two stored options and keeps it off the middle of a screen spanning
// two monitors. Both options are references into gPrefs, so setting one changes the preferences
// directly along with its menu check mark. PositionPopup resolves the requested place first, then
// the seam, then the screen edges, each step correcting the one before.
int32_t& gDialogPosition = gPrefs.dialogPosition;
int32_t& gMonitorConfig = gPrefs.monitorConfig;

namespace {
// Unchecks the group's items, stores the value and checks its item (none for a value outside).
void SetMenuOption(int32_t& option, int value, UINT firstId, int count) {
  if (value == option) return;
  for (int i = 0; i < count; ++i) CheckMainMenuItem(firstId + i, false);
  option = value;
  if (value >= 0 && value < count) CheckMainMenuItem(firstId + value, true);
}
}  // namespace

void SetDialogPosition(int position) { SetMenuOption(gDialogPosition, position, DIALOG_POSITION_MENU_FIRST, 10); }

void SetMonitorConfiguration(int config) { SetMenuOption(gMonitorConfig, config, MONITOR_CONFIG_MENU_FIRST, 3); }

void PositionPopup(int& x, int& y, int width, int height) {
  const int sw = gScreenWidth, sh = gScreenHeight, hx = sw / 2, hy = sh / 2;
  // One coordinate of -1 is enough to have both replaced by the option's place.
  if (x == -1 || y == -1) {
    int p = gDialogPosition;
    if (p == DP_FOLLOW_MOUSE) {
      POINT cursor{0, 0};
      GetCursorPos(&cursor);
      x = cursor.x + 10;
      y = cursor.y + 10;
    } else if (p >= DP_TOP_LEFT && p <= DP_BOTTOM_RIGHT) {
      // The remainder picks the column and the quotient the row. For p = 5 on 1920 x 1080, a 400 x
      // 200 popup goes to the right column, x = 960 + (960 - 400) / 2 = 1240, and the middle row,
      // y = 440.
      switch (p % 3) {
        case 0: x = width < hx ? (hx - width) / 2 : 100; break;
        case 1: x = (sw - width) / 2; break;
        default: x = width < hx ? hx + (hx - width) / 2 : sw - width - 100; break;
      }
      switch (p / 3) {
        case 0: y = height < hy ? (hy - height) / 2 : 100; break;
        case 1: y = (sh - height) / 2; break;
        default: y = height < hy ? hy + (hy - height) / 2 : sh - height - 100; break;
      }
    }
  }
  // A popup across the seam moves wholly to the left or upper monitor, 10 pixels short of it: x =
  // 800 and width 400 with hx = 960 give 550.
  if (gMonitorConfig == MC_DUAL_LEFT_RIGHT && x < hx && x + width > hx) x = hx - width - 10;
  if (gMonitorConfig == MC_DUAL_TOP_BOTTOM && y < hy && y + height > hy) y = hy - height - 10;
  if (x < 0) x = 10;
  if (y < 0) y = 10;
  if (x + width > sw) x = sw - width - 10;
  if (y + height > sh) y = sh - height - 10;
}

// Applies the seam rule alone, with no gap and no screen-edge check. Given a rectangle, it moves
// that, keeping its size, and leaves x and y untouched; otherwise it adjusts x and y.
void KeepOffMonitorSeam(RECT* rect, int& x, int& y, int width, int height) {
  const int hx = gScreenWidth / 2, hy = gScreenHeight / 2;
  if (rect != nullptr) {
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (gMonitorConfig == MC_DUAL_LEFT_RIGHT && rect->left < hx && rect->left + w > hx) {
      rect->left = hx - w;
      rect->right = rect->left + w;
    } else if (gMonitorConfig == MC_DUAL_TOP_BOTTOM && rect->top < hy && rect->top + h > hy) {
      rect->top = hy - h;
      rect->bottom = rect->top + h;
    }
    return;
  }
  if (gMonitorConfig == MC_DUAL_LEFT_RIGHT && x < hx && x + width > hx) x = hx - width;
  if (gMonitorConfig == MC_DUAL_TOP_BOTTOM && y < hy && y + height > hy) y = hy - height;
}
