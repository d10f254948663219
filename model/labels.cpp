// Channel and aux-master labels of every mixer.
#include <cstring>

#include "model/model.h"

char gChannelLabels[MIXER_COUNT][LABEL_SLOTS][LABEL_CHARS];

void ClearAllLabels(int confirm) {
  // Asking first belongs to the label menus; start-up and resets clear without asking.
  (void)confirm;
  std::memset(gChannelLabels, 0, sizeof(gChannelLabels));
}
