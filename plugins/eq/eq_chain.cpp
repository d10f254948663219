// The equaliser's processing call: input gain, the silence test and the nine second-order
// stages over interleaved stereo 16- or 32-bit integer samples, in place.
#include <cfenv>
#include <cmath>
#include <limits>

#include "eq.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The integer nearest to y, halves to even (the default rounding mode), saturated to the width.
template <typename Sample>
Sample RoundToSample(long double y) {
  constexpr long double lo = std::numeric_limits<Sample>::min();
  constexpr long double hi = std::numeric_limits<Sample>::max();
  // NaN fails both limit tests below, and converting it to an integer is undefined, so it becomes
  // silence here.
  if (!(y == y)) return 0;
  long double r = std::rintl(y);  // the current mode rounds halves to even
  // The limits are tested before the cast because converting an out-of-range value is undefined.
  if (r <= lo) return std::numeric_limits<Sample>::min();
  if (r >= hi) return std::numeric_limits<Sample>::max();
  return static_cast<Sample>(r);
}

// ORs the samples together without an early exit; an empty block counts as silent.
template <typename Sample>
bool AllZero(const Sample* __restrict s, int32_t count) {
  Sample any = 0;
  for (int32_t n = 0; n < count; n++) any |= s[n];
  return any == 0;
}

// One pass of one stage over all frames: left with the L history, then right with the R history.
template <typename Sample>
void RunStage(const EqBiquad& c, EqStageHistory& h, Sample* __restrict s, int32_t count) {
  // Widening the coefficients makes the whole sum run in long double, while the history is kept in
  // double.
  const long double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
  double xL1 = h.xL1, xL2 = h.xL2, yL1 = h.yL1, yL2 = h.yL2;
  double xR1 = h.xR1, xR2 = h.xR2, yR1 = h.yR1, yR2 = h.yR2;
  // Counts samples, not frames; an odd last sample would be left untouched.
  for (int32_t n = 0; n + 1 < count; n += 2) {
    double x = s[n];
    long double y = b2 * xL2 + b1 * xL1 + b0 * x - a2 * yL2 - a1 * yL1;
    xL2 = xL1;
    xL1 = x;
    yL2 = yL1;
    // The history keeps the unrounded output, so the rounding of the integer sample does not
    // circulate in this stage. The next stage does read the rounded sample.
    yL1 = static_cast<double>(y);
    s[n] = RoundToSample<Sample>(y);
    x = s[n + 1];
    y = b2 * xR2 + b1 * xR1 + b0 * x - a2 * yR2 - a1 * yR1;
    xR2 = xR1;
    xR1 = x;
    yR2 = yR1;
    yR1 = static_cast<double>(y);
    s[n + 1] = RoundToSample<Sample>(y);
  }
  h = {xL1, xL2, yL1, yL2, xR1, xR2, yR1, yR2};
}

template <typename Sample>
void RunChain(int32_t i, Sample* __restrict s, int32_t count) {
  int32_t g = gEqDsp.inputGain[i].load(std::memory_order_relaxed);
  if (g != 128)
    for (int32_t n = 0; n < count; n++) s[n] = static_cast<Sample>((static_cast<int64_t>(s[n]) * g) >> 7);
  // Silence needs both a zero previous output and a zero input now. A filter tail therefore keeps
  // running after the input stops, until one whole block has rounded to zero.
  bool silentNow = gEqDsp.silent[i] == 1 && AllZero(s, count);
  for (int32_t stage = 0; stage < EQ_STAGES; stage++) {
    bool active;
    // At 0 dB a peaking band has equal numerator and denominator and passes the signal unchanged,
    // so it is skipped. A skipped stage keeps its history as it was.
    if (stage < EQ_BANDS)
      active = gEqDsp.bandOn[i][stage].load(std::memory_order_relaxed) != 0 &&
               gEqDsp.bandGainDb[i][stage].load(std::memory_order_relaxed) != 0;
    else if (stage == EQ_STAGE_HIGHPASS)
      active = gEqDsp.highPassOn[i].load(std::memory_order_relaxed) != 0;
    else
      active = gEqDsp.lowPassOn[i].load(std::memory_order_relaxed) != 0;
    if (!active) continue;
    EqStageHistory& h = gEqDsp.stageHistory[i][stage];
    // The samples are already zero, so clearing the history replaces the filtering and drops
    // remainders too small to be heard.
    if (silentNow) {
      h = {};
      continue;
    }
    RunStage(ReadStage(i, stage), h, s, count);
  }
  // Tested on the output of the last stage, for use by the next call.
  gEqDsp.silent[i] = AllZero(s, count) ? 1 : 0;
}

}  // namespace

// The count is in samples of both channels together, so a stereo frame counts as two.
void RunEqFilterChain16(int32_t instance, int16_t* samples, int32_t count) { RunChain(instance, samples, count); }
void RunEqFilterChain32(int32_t instance, int32_t* samples, int32_t count) { RunChain(instance, samples, count); }

FX_EXPORT void FxProcessBuffer(int32_t instance, void* buffer) noexcept {
  if (gHost == nullptr || buffer == nullptr || !IsInstanceIndex(instance)) return;
  int32_t bytes = gHost->bufferBytes;
  int32_t width = gHost->bytesPerSample == 4 ? 4 : 2;
  if (bytes <= 0 || bytes % (2 * width) != 0 || gHost->channelsPerFrame != 2) return;
  if (!EnterInstanceProcessing(instance)) return;
  // During bypass the samples, the histories and the silence flag all stay as they are.
  if (CurrentParam(instance, EQP_BYPASS) == 0) {
    if (width == 4)
      RunEqFilterChain32(instance, static_cast<int32_t*>(buffer), bytes / 4);
    else
      RunEqFilterChain16(instance, static_cast<int16_t*>(buffer), bytes / 2);
  }
  LeaveInstanceProcessing(instance);
}
