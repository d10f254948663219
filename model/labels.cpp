// Channel and aux-master labels of every mixer, and their clearing.
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"

char gChannelLabels[MIXER_COUNT][LABEL_SLOTS][LABEL_CHARS];

namespace {
bool Confirm(const char* text) {
  return ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_QUESTION_BOX, MBB_YES_NO, -1, -1) == IDYES;
}

void ClearSlot(int mixer, int slot) { std::memset(gChannelLabels[mixer][slot], 0, LABEL_CHARS); }
}  // namespace

void ClearAllLabels(int confirm) {
  if (confirm && !Confirm("Clear All Mixer Labels!\nAre You Sure?")) return;
  std::memset(gChannelLabels, 0, sizeof(gChannelLabels));
  RedrawAllViews();
  RedrawCurrentMixerCaption();
}

// An input's label cleared on FOH is cleared on every monitor mixer too; a return's clear also
// clears its aux master's label.
void ClearMixerLabels(int mixer, int confirm) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  if (confirm && !Confirm("Clear Selected Mixer Labels!\nAre You Sure?")) return;
  const bool all = gSelectionCount == 0;
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (!all && !gSelection[mixer][c]) continue;
    ClearSlot(mixer, c);
    if (c < FIRST_RETURN && mixer == MIXER_FOH)
      for (int m = 1; m < MIXER_COUNT; ++m) ClearSlot(m, c);
    if (c >= FIRST_RETURN && c < FIRST_OUTPUT) ClearSlot(mixer, CHANNEL_COUNT + c - FIRST_RETURN);
  }
  RedrawAllViews();
  RedrawCurrentMixerCaption();
}
