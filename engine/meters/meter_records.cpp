// Meter records of every channel and aux master, and the resets of their display state.
#include <initializer_list>

#include "engine/engine.h"

MeterRecord gMeterRecords[ENGINE_MIXERS][METERS_PER_MIXER];
uint32_t gMeterLatency = 0;
uint32_t gMeterInterval = 1024;
int32_t gPeakHoldMode = 0;

void ResetChannelMeter(int mixer, int channel) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || channel < 0 || channel >= METERS_PER_MIXER) return;
  MeterRecord& r = gMeterRecords[mixer][channel];
  for (MeterViewCache* c : {&r.fullCache, &r.monFCache, &r.zoomCache, &r.explodedCache,
                            &r.wideCache, &r.touchCache}) {
    c->drawnL = c->drawnR = 0;
    c->holdL = c->holdR = gPeakHoldMode;
  }
}

void ResetGainReductionMeter(int mixer, int input) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS) return;
  gDynamicsRecords[mixer][input].grDrawnWidth = 0;
  for (auto& side : gGrMeterPoints)
    for (int32_t& g : side) g = FIXED_UNITY;
}
