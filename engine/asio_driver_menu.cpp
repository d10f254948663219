// The "Asio Protocol" item of the Audio Driver Model menu: a popup of the installed ASIO
// drivers at the cursor; the chosen one becomes the driver.
#include "app/app.h"
#include "engine/engine.h"

void ShowAsioDriverMenu() {
  AsioMenuLine lines[12];
  BuildAsioDriverMenu(lines);
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return;
  for (int i = 0; i < 12; ++i)
    AppendMenu(popup, MF_STRING | (lines[i].checked ? MF_CHECKED : 0) | (lines[i].greyed ? MF_GRAYED : 0),
               10000 + i, lines[i].text);
  POINT at{0, 0};
  GetCursorPos(&at);
  gPopupMenuOpen = 1;
  const int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, 0, gMainWindow, nullptr);
  gPopupMenuOpen = 0;
  DestroyMenu(popup);
  FlushMouseInput();  // the click that closed the popup goes nowhere else
  if (chosen >= 10000 && chosen < 10012) SelectAsioDriver(chosen - 10000);
}
