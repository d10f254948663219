// The console's own user rights and their check before an operation that changes shared state.
#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"

int32_t gOwnRights = UR_FOH;

int32_t CheckUserRights(int foh, int mon, int perMon) {
  if (gNetworkMode == NET_MODE_OFF) return 0;
  const int32_t r = gOwnRights;
  if (foh && (r == UR_FOH || r == UR_MON_FOH)) return 0;
  if (mon && (r == UR_MON || r == UR_MON_FOH)) return 0;
  if (perMon && r >= UR_PER_MON_1 && r <= UR_PER_MON_1 + 23) return 0;
  ShowMessageBox(nullptr, "You Currently Do Not Have User Rights Permission To Allow This Operation!", "WARNING!",
                 MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
  return 1;
}

