// Meter records of every channel and aux master, and the meter timing of the engine.
#include "engine/engine.h"

MeterRecord gMeterRecords[ENGINE_MIXERS][METERS_PER_MIXER];
uint32_t gMeterLatency = 0;
uint32_t gMeterInterval = 1024;
int32_t gPeakHoldMode = PEAK_HOLD_SLOW;
