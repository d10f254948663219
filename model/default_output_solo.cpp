// Default output solo: a set of main outputs (1-8) of the mixer in hand stays soloed while
// nothing else is, steps aside while other solos exist and comes back after the last.
#include <atomic>

#include "app/app.h"
#include "links/links.h"
#include "model/model.h"

int32_t gDefaultSoloCount = 0;
int32_t gDefaultSoloBusy = 0;

namespace {
constexpr int MAIN_OUTPUTS = 8;

bool IsMainOutput(int channel) { return channel >= FIRST_OUTPUT && channel < FIRST_OUTPUT + MAIN_OUTPUTS; }

int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

void SetDefaultSet(int mixer, int32_t value) {
  for (int j = 0; j < MAIN_OUTPUTS; ++j) {
    if (!gDefaultSoloOutputs[mixer][j]) continue;
    const int out = FIRST_OUTPUT + j;
    const int strip = ChannelToStrip(mixer, out);
    gDefaultSoloBusy = 1;
    SetChannelParam(mixer, out, CP_OUT_SOLO, value, 0);
    if (value) RegisterSolo(mixer, strip);
    else UnregisterSolo(mixer, strip);
    gDefaultSoloBusy = 0;
    RedrawParamInAllViews(strip, CP_OUT_SOLO);
    PostControlOut(mixer, out, CP_OUT_SOLO, value);
  }
}
}  // namespace

void EngageDefaultOutputSolo(int mixer) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  gDefaultSoloCount = 1;
  PaintSoloIndicator(1);
  bool any = false;
  for (int j = 0; j < MAIN_OUTPUTS; ++j) any = any || gDefaultSoloOutputs[mixer][j] != 0;
  if (!any) gDefaultSoloOutputs[mixer][0] = 1;
  SetDefaultSet(mixer, 1);
}

void SuspendDefaultOutputSolo(int channel) {
  if (gDefaultSoloBusy) return;
  const int m = Mixer();
  if (IsMainOutput(channel) && gDefaultSoloCount == 1) {
    gDefaultSoloOutputs[m][channel - FIRST_OUTPUT] = 1;
    return;
  }
  if (gDefaultSoloCount++ == 1) SetDefaultSet(m, 0);
}

void ResumeDefaultOutputSolo(int channel) {
  if (gDefaultSoloBusy) return;
  const int m = Mixer();
  if (IsMainOutput(channel) && gDefaultSoloCount == 1) {
    gDefaultSoloOutputs[m][channel - FIRST_OUTPUT] = 0;
    return;
  }
  if (gDefaultSoloCount <= 0) return;
  if (gDefaultSoloCount-- != 2) return;
  // The last other solo ended: the indicator goes dark and the default set comes back.
  gSoloIndicatorLit = 0;
  PaintSoloIndicator(0);
  PostControlOut(m, -1, CTL_SOLO_ACTIVE, 0);
  if (std::atomic_ref<int32_t>(gBlinkCount).load() > 0) std::atomic_ref<int32_t>(gBlinkCount).fetch_sub(1);
  EngageDefaultOutputSolo(m);
}
