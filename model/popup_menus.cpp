// Tracking of the console model's popup menus.
#include "app/app.h"
#include "model/model.h"

// Shows a popup menu, through the hook when one is set, and returns the chosen command or 0 for
// none. The menu is destroyed here, so callers must not use its handle afterwards.
int (*gModelPopupHook)(HMENU, int, int) = nullptr;

int TrackModelPopup(HMENU menu, int x, int y, HWND owner) {
  if (menu == nullptr) return 0;
  gPopupMenuOpen = 1;
  int chosen;
  if (gModelPopupHook)
    chosen = gModelPopupHook(menu, x, y);
  else
    chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTBUTTON, x, y, 0,
                                             owner != nullptr ? owner : gMainWindow, nullptr));
  DestroyMenu(menu);
  UpdateAllWindows();
  gPopupMenuOpen = 0;
  FlushMouseInput();
  return chosen;
}
