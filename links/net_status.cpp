// What the main window's title strip shows and opens of the console network and timecode:
// the remote slot, this computer's address, the rights text, the two network menus and the
// sync lamp's toggle. The menus and the sync toggle come with the network and timecode work.
#include <cstdio>

#include "links/links.h"

int32_t gRemoteSlot = 0;
int32_t gRemoteWaitCursor = 0;
char gLocalAddress[64] = "";

void FormatUserRights(int32_t rights, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  if (rights == UR_FOH)
    std::snprintf(out, size, "FOH");
  else if (rights == UR_MON)
    std::snprintf(out, size, "MON");
  else if (rights == UR_MON_FOH)
    std::snprintf(out, size, "MON/FOH");
  else if (rights >= UR_PER_MON_1 && rights < UR_PER_MON_1 + 24)
    std::snprintf(out, size, "MON %d", static_cast<int>(rights));
  else
    std::snprintf(out, size, "No Access");
}

void ShowConnectedRemotesMenu() {}
void ShowRemoteSessionMenu() {}
void ToggleSyncFromLamp(int) {}
void StopMtcTriggerAndChase() {}
