// Strip order of every mixer and the redraw requests that fan out to the views.
#include "model/model.h"
#include "views/views.h"

int32_t gStripOrder[MIXER_COUNT][CHANNEL_COUNT];

int ChannelToStrip(int mixer, int channel) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return -1;
  for (int p = 0; p < CHANNEL_COUNT; ++p)
    if (gStripOrder[mixer][p] == channel) return p;
  return -1;
}

void ResetAllStripOrders() {
  for (auto& row : gStripOrder)
    for (int p = 0; p < CHANNEL_COUNT; ++p) row[p] = p;
}

void RedrawParamInAllViews(int strip, int parameter) {
  DrawFullMixerParam(strip, parameter);
  DrawZoomMixerParam(strip, parameter);
  DrawEpldMixerParam(strip, parameter);
  DrawWideMixerParam(strip, parameter);
  DrawTouchMixerParam(strip, parameter);
  DrawTouchSectionParam(strip, parameter);
  DrawMonFMixerParam(gEditMixer, parameter);
}

void RedrawChangedInAllViews(int all) {
  RedrawFullMixerChanges(all);
  RedrawZoomMixerChanges(all);
  RedrawEpldMixerChanges(all);
  RedrawWideMixerChanges(all);
  RedrawTouchMixerChanges(all);
  RedrawMonFMixerChanges(all);
}
