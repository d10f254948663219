// Clearing every mixer to its defaults.
#include <cstring>

#include "files/files.h"
#include "model/model.h"
#include "views/views.h"

int32_t gPreFxBeforeEqDyn[SIGNAL_FLOW_INPUTS];
int32_t gDynBeforeEq[SIGNAL_FLOW_INPUTS];

void ClearAllMixersToDefault(int confirm) {
  // Asking first belongs to the menu command; start-up clears without asking. Mix templates
  // are not read yet, so the built-in defaults always apply.
  (void)confirm;
  std::memset(gPreFxBeforeEqDyn, 0, sizeof(gPreFxBeforeEqDyn));
  std::memset(gDynBeforeEq, 0, sizeof(gDynBeforeEq));
  ResetAllMixersToDefaults();
  ApplyLoadedParams(1);
  ResetAllStripOrders();
  ClearGroupsAndLatches();
  ResetSoloState();
  RedrawChangedInAllViews(1);
}
