// The channel menu shared by the mixer views.
#include "views/view_channel_menu.h"

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"

// Fills a caller-made menu with one mixer's strips, then shows it and returns the chosen command.
// Ids carry the strip position, not the channel, so a caller subtracts CHANNEL_MENU_FIRST_ID and
// looks the channel up in gStripOrder. TrackChannelMenu destroys the menu, so it has to be filled
// anew for each showing.
void AppendChannelMenuItems(HMENU menu, int m, int checkedPosition, int checkedChannel) {
  // Counts the rows of the current column, separators included.
  int counter = 0;
  int previousKind = CK_INPUT;
  int32_t colourRun = CheckedLabelColor(gLabelColors[m][0]);
  for (int p = 0; p < CHANNEL_COUNT; ++p) {
    const int c = gStripOrder[m][p];
    if (c < 0 || c >= CHANNEL_COUNT) continue;
    const int kind = gChannelKind[c];
    char text[64];
    const char* label = gChannelLabels[m][c];
    // Numbers restart at 1 for each kind: channel index 120 is return 1 and index 126 is output 1.
    if (kind == CK_INPUT) std::snprintf(text, sizeof text, "[Input %.02u]", c + 1);
    else if (kind == CK_RETURN) std::snprintf(text, sizeof text, "[Rtn %.02u]", c - 119);
    else std::snprintf(text, sizeof text, "[Output %.02u]", c - 125);
    if (label[0] != 0) {
      const size_t n = std::strlen(text);
      std::snprintf(text + n, sizeof text - n, " - %.24s", label);
    }
    ++counter;
    const int32_t colour = CheckedLabelColor(gLabelColors[m][c]);
    if (kind != previousKind) {
      if (counter != 1 && counter < 30) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      ++counter;
      // Taking over the new colour here keeps the colour test below from adding a second separator
      // for the same strip.
      colourRun = colour;
    }
    if (colour != colourRun) {
      if (counter != 1 && counter < 30) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      ++counter;
    }
    colourRun = colour;
    previousKind = kind;
    UINT flags = MF_STRING;
    // This item opens the new column and is its row 1. A group change at row 30 gets no separator:
    // the count goes to 31 and the column break divides the groups.
    if (counter > 30) {
      flags |= MF_MENUBARBREAK;
      counter = 1;
    }
    if (p == checkedPosition || c == checkedChannel) flags |= MF_CHECKED;
    AppendMenu(menu, flags, CHANNEL_MENU_FIRST_ID + p, text);
  }
}

int TrackChannelMenu(HMENU menu, int (*hook)(HMENU menu), HWND owner, int leftAligned) {
  int command;
  gPopupMenuOpen = 1;
  if (hook != nullptr) {
    command = hook(menu);
  } else {
    POINT p;
    GetCursorPos(&p);
    // With TPM_RETURNCMD the chosen id is returned here, 0 when the menu is dismissed.
    command = TrackPopupMenu(menu, TPM_RETURNCMD | (leftAligned ? TPM_LEFTALIGN : TPM_RIGHTALIGN), p.x, p.y, 0,
                             owner, nullptr);
  }
  DestroyMenu(menu);
  UpdateAllWindows();
  gPopupMenuOpen = 0;
  FlushMouseInput();
  return command;
}
