// Label colours of the channels and the Select Label Color popup.
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

int32_t gLabelColors[LABEL_COLOR_MIXERS][LABEL_COLOR_CHANNELS];
HWND gLabelColorPickerWindow = nullptr;

void ClearAllLabelColors() {
  for (auto& mixer : gLabelColors)
    for (int32_t& colour : mixer) colour = -1;
  RedrawChangedInAllViews(1);
}

void OpenLabelColorPicker(int) {}
