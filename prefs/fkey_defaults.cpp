// Default function-key layouts computed from the screen and the skin.
#include "app/app.h"
#include "prefs/prefs.h"

void SetFKeyDefaults(int alternateSet) { FillFKeyDefaults(gFKeyRecords[alternateSet]); }
void CopyFKeySlotToLater(int alternateSet) { CopyFKeySlotToLater(gFKeyRecords[alternateSet]); }

void FillFKeyDefaults(FKeyRecord& r) {
  // Until the default arrangements exist: the main window as a strip across the top.
  for (int s = 0; s < 7; ++s) {
    r.focusKind[s] = WK_MAIN;
    r.mainMaximized[s] = 0;
    r.mainX[s] = 0, r.mainY[s] = 0, r.mainWidth[s] = gScreenWidth, r.mainHeight[s] = 90;
    r.restoreScroll[s] = 1;
  }
}

void CopyFKeySlotToLater(FKeyRecord& record) {
  auto* arrays = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&record) + 36);
  for (int k = 0; k < 132; ++k)
    for (int s = 7; s < FKEY_SLOTS; ++s) arrays[k * FKEY_SLOTS + s] = arrays[k * FKEY_SLOTS];
}
