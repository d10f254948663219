// Dither of the device outputs: values read in sequence from the loaded table.
#include "engine/mix/mix.h"

// Adds table values to the stage buffer, the same value on both sides, and keeps a read position
// per device so that each block continues the sequence where the last one stopped, wrapping at the
// table's end.
void ApplyDither(int device) {
  if (gEngineDither == 0 || gDitherDisabled || device < 0 || device >= DEVICE_SLOTS) return;
  const int16_t* const start = gDitherTable;
  const int16_t* const end = gDitherTableEnd;
  if (start == nullptr || end <= start) return;
  const int16_t* p = start + gDitherPos[device] / 2;
  if (p >= end) p = start;
  StereoFrame* __restrict f = gStageBuffer;
  for (uint32_t i = 0; i < gStageFrames; ++i) {
    const int32_t v = *p;
    f[i].left = WrapAdd(f[i].left, v);
    f[i].right = WrapAdd(f[i].right, v);
    if (++p >= end) p = start;
  }
  gDitherPos[device] = static_cast<uint32_t>(p - start) * 2;
}
