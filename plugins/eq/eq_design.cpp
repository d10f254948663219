// Coefficient design of the equaliser's nine stages, the frequency limit under half the sample
// rate, and the loading of an instance's DSP state from its current parameters.
#include <cmath>
#include <cstring>

#include "eq.h"

// Static storage starts zeroed, so each stage sequence starts even. An input gain of 0 mutes the
// signal until ApplyEqInstance loads the real one.
EqDspState gEqDsp;
int32_t gEqSampleRate = 44100;
int32_t gFrequencyLimitHz = 0;

// =============================================================================================
// Publishing a stage
// =============================================================================================
void PublishStage(int32_t instance, int32_t stage, const EqBiquad& c) {
  EqStageCoeffs& s = gEqDsp.stageCoeffs[instance][stage];
  // The sequence is read and then stored in separate steps, so a stage can have only one writer at
  // a time. One update takes it from 6 to 7 and then to 8.
  uint32_t seq = s.sequence.load(std::memory_order_relaxed);
  s.sequence.store(seq + 1, std::memory_order_relaxed);
  // The fence keeps the odd number ahead of the coefficients: a reader that picks up a new
  // coefficient also finds that the sequence has moved.
  std::atomic_thread_fence(std::memory_order_release);
  s.b0.store(c.b0, std::memory_order_relaxed);
  s.b1.store(c.b1, std::memory_order_relaxed);
  s.b2.store(c.b2, std::memory_order_relaxed);
  s.a1.store(c.a1, std::memory_order_relaxed);
  s.a2.store(c.a2, std::memory_order_relaxed);
  // Release order makes all five coefficients visible to a reader that sees the new even number.
  s.sequence.store(seq + 2, std::memory_order_release);
}

// Copies first and checks afterwards, without a lock. The loop repeats while a write is under way,
// so the filter never gets a mix of old and new coefficients.
EqBiquad ReadStage(int32_t instance, int32_t stage) {
  const EqStageCoeffs& s = gEqDsp.stageCoeffs[instance][stage];
  EqBiquad c;
  for (;;) {
    uint32_t before = s.sequence.load(std::memory_order_acquire);
    c.b0 = s.b0.load(std::memory_order_relaxed);
    c.b1 = s.b1.load(std::memory_order_relaxed);
    c.b2 = s.b2.load(std::memory_order_relaxed);
    c.a1 = s.a1.load(std::memory_order_relaxed);
    c.a2 = s.a2.load(std::memory_order_relaxed);
    // Keeps the coefficient loads ahead of the second sequence load; otherwise a late load could
    // escape the check.
    std::atomic_thread_fence(std::memory_order_acquire);
    if ((before & 1) == 0 && s.sequence.load(std::memory_order_relaxed) == before) return c;
  }
}

// =============================================================================================
// Designs
// =============================================================================================
EqBiquad DesignPeakingBand(double f, double bw, double g, double rate) {
  // The centre frequency in radians per sample: 11025 Hz at a rate of 44100 gives pi / 2.
  double w0 = f * (EQ_PI * 2) / rate;
  double s = std::sin(w0);
  // The bandwidth is in tenths of an octave, so 10 means one octave. The factor w0 / s compensates
  // for the narrowing of bands near half the rate and needs a nonzero sine.
  double alpha = std::sinh(std::log(2.0) * 0.5 * (bw / 10) * (w0 / s)) * s;
  // Dividing by 40 gives the square root of the amplitude ratio, because A acts on both numerator
  // and denominator. For 12 dB, A is about 1.995 and the gain at the centre is A squared, about
  // 3.98.
  double A = std::pow(10.0, g / 40);
  double a0 = 1 + alpha / A;
  EqBiquad c;
  c.b0 = (1 + alpha * A) / a0;
  c.b1 = -2 * std::cos(w0) / a0;
  c.b2 = (1 - alpha * A) / a0;
  c.a1 = c.b1;
  c.a2 = (1 - alpha / A) / a0;
  return c;
}

EqBiquad DesignHighPass(double f, double rate) {
  double w0 = f * (EQ_PI * 2) / rate;
  // The divisor is twice the Q, so both pass filters have a Q of 0.6.
  double alpha = std::sin(w0) / 1.2;
  double c = std::cos(w0);
  double a0 = 1 + alpha;
  EqBiquad q;
  // The three numerator terms sum to zero, which blocks a constant signal completely.
  q.b0 = (1 + c) * 0.5 / a0;
  q.b1 = -(1 + c) / a0;
  q.b2 = q.b0;
  q.a1 = -2 * c / a0;
  q.a2 = (1 - alpha) / a0;
  return q;
}

EqBiquad DesignLowPass(double f, double rate) {
  double w0 = f * (EQ_PI * 2) / rate;
  double alpha = std::sin(w0) / 1.2;
  double c = std::cos(w0);
  double a0 = 1 + alpha;
  EqBiquad q;
  // The denominator is built as in the high-pass. Here the numerator sums to 2(1 - c), the same as
  // the denominator, so a constant signal passes at gain 1.
  q.b0 = (1 - c) * 0.5 / a0;
  q.b1 = (1 - c) / a0;
  q.b2 = q.b0;
  q.a1 = -2 * c / a0;
  q.a2 = (1 - alpha) / a0;
  return q;
}

// =============================================================================================
// Stages of an instance
// =============================================================================================
namespace {
// Limits an index to 0..243 so that a stray parameter value cannot read outside the frequency
// table.
int32_t FrequencyIndex(int32_t v) { return v < 0 ? 0 : v >= EQ_FREQUENCIES ? EQ_FREQUENCIES - 1 : v; }
}  // namespace

void ComputePeakingBand(int32_t frequencyParam, int32_t instance) {
  if (frequencyParam < EQP_BAND1_FREQ || frequencyParam > EQP_BAND7_FREQ) return;
  // Bands count from 1 here. For parameter 12, k is 4: the frequency comes from parameter 12, the
  // width from 19, and the stage index is 3.
  int32_t k = frequencyParam - EQP_BAND1_FREQ + 1;
  double f = EqFrequencyTable[FrequencyIndex(CurrentParam(instance, 8 + k))];
  int32_t width = CurrentParam(instance, 15 + k);
  width = width < 0 ? 0 : width > 29 ? 29 : width;
  double bw = EqBandwidthTable[width];
  // The gain comes from the DSP state and not from the parameters, so callers must store
  // bandGainDb before asking for a design.
  double g = gEqDsp.bandGainDb[instance][k - 1].load(std::memory_order_relaxed);
  PublishStage(instance, k - 1, DesignPeakingBand(f, bw, g, gEqSampleRate));
}

void ComputePluginHighPass(int32_t frequencyIndex, int32_t instance) {
  PublishStage(instance, EQ_STAGE_HIGHPASS,
               DesignHighPass(EqFrequencyTable[FrequencyIndex(frequencyIndex)], gEqSampleRate));
}

void ComputePluginLowPass(int32_t frequencyIndex, int32_t instance) {
  PublishStage(instance, EQ_STAGE_LOWPASS,
               DesignLowPass(EqFrequencyTable[FrequencyIndex(frequencyIndex)], gEqSampleRate));
}

void ComputeEqCoefficients(int32_t instance) {
  for (int32_t p = EQP_BAND1_FREQ; p <= EQP_BAND7_FREQ; p++) ComputePeakingBand(p, instance);
  ComputePluginHighPass(CurrentParam(instance, EQP_HIGHPASS_FREQ), instance);
  ComputePluginLowPass(CurrentParam(instance, EQP_LOWPASS_FREQ), instance);
}

// Band and low-pass frequencies above half the rate less 1000 Hz are lowered to the highest
// table frequency within that limit (40 Hz when none is); the stored record keeps its values.
void ClampBandFrequencies(int32_t instance) {
  // At 44100 the limit is 21050 Hz, at 22050 it is 10025 Hz.
  int32_t limit = gEqSampleRate / 2 - 1000;
  gFrequencyLimitHz = limit;
  // Searches from the top, which relies on the table rising with its index.
  auto highestWithin = [limit]() {
    for (int32_t i = EQ_FREQUENCIES - 1; i > 1; i--)
      if (static_cast<int64_t>(EqFrequencyTable[i]) <= limit) return i;
    return 1;
  };
  for (int32_t p = EQP_BAND1_FREQ; p <= EQP_BAND7_FREQ; p++) {
    // The table is unsigned while the limit is negative for rates under 2000, so both sides are
    // compared as 64-bit signed values.
    if (static_cast<int64_t>(EqFrequencyTable[FrequencyIndex(CurrentParam(instance, p))]) > limit) {
      // The lowered index must be stored first, because ComputePeakingBand reads the parameter
      // again.
      SetCurrentParam(instance, p, highestWithin());
      ComputePeakingBand(p, instance);
    }
  }
  if (static_cast<int64_t>(EqFrequencyTable[FrequencyIndex(CurrentParam(instance, EQP_LOWPASS_FREQ))]) > limit) {
    int32_t index = highestWithin();
    SetCurrentParam(instance, EQP_LOWPASS_FREQ, index);
    ComputePluginLowPass(index, instance);
  }
}

void ApplyEqInstance(int32_t instance) {
  // Gains go first because the band designs below read them from the DSP state.
  for (int32_t k = 1; k <= EQ_BANDS; k++)
    gEqDsp.bandGainDb[instance][k - 1].store(EqGainDb(CurrentParam(instance, 1 + k)), std::memory_order_relaxed);
  ComputeEqCoefficients(instance);
  ClampBandFrequencies(instance);
  gEqDsp.inputGain[instance].store(EqInputGain(CurrentParam(instance, EQP_INPUT_GAIN)), std::memory_order_relaxed);
  for (int32_t k = 1; k <= EQ_BANDS; k++)
    gEqDsp.bandOn[instance][k - 1].store(CurrentParam(instance, 26 + k), std::memory_order_relaxed);
  gEqDsp.highPassOn[instance].store(CurrentParam(instance, EQP_HIGHPASS_ON), std::memory_order_relaxed);
  gEqDsp.lowPassOn[instance].store(CurrentParam(instance, EQP_LOWPASS_ON), std::memory_order_relaxed);
  // Old filter memory belongs to the previous settings, so the stages restart from rest. The
  // silence flag is set to match that state.
  std::memset(static_cast<void*>(gEqDsp.stageHistory[instance]), 0, sizeof gEqDsp.stageHistory[instance]);
  gEqDsp.silent[instance] = 1;
}

// One parameter's effect on the DSP state.
void ApplyEqParam(int32_t instance, int32_t p) {
  // The value is read back from the current parameters, so callers store it before calling. Bypass
  // has no branch here because the processing call reads it directly.
  int32_t v = CurrentParam(instance, p);
  if (p == EQP_INPUT_GAIN) {
    gEqDsp.inputGain[instance].store(EqInputGain(v), std::memory_order_relaxed);
  } else if (p >= EQP_BAND1_GAIN && p <= EQP_BAND7_GAIN) {
    gEqDsp.bandGainDb[instance][p - EQP_BAND1_GAIN].store(EqGainDb(v), std::memory_order_relaxed);
    // A gain or width change redesigns the whole band, since all its coefficients depend on both.
    // The arithmetic finds the band's frequency parameter: gain 5 and width 19 both lead to 12.
    ComputePeakingBand(p - EQP_BAND1_GAIN + EQP_BAND1_FREQ, instance);
  } else if (p >= EQP_BAND1_FREQ && p <= EQP_BAND7_FREQ) {
    ComputePeakingBand(p, instance);
  } else if (p >= EQP_BAND1_WIDTH && p <= EQP_BAND7_WIDTH) {
    ComputePeakingBand(p - EQP_BAND1_WIDTH + EQP_BAND1_FREQ, instance);
  } else if (p == EQP_LOWPASS_FREQ) {
    ComputePluginLowPass(v, instance);
  } else if (p == EQP_HIGHPASS_FREQ) {
    ComputePluginHighPass(v, instance);
  } else if (p == EQP_LOWPASS_ON) {
    gEqDsp.lowPassOn[instance].store(v, std::memory_order_relaxed);
  } else if (p == EQP_HIGHPASS_ON) {
    gEqDsp.highPassOn[instance].store(v, std::memory_order_relaxed);
  } else if (p >= EQP_BAND1_ON && p <= EQP_BAND7_ON) {
    gEqDsp.bandOn[instance][p - EQP_BAND1_ON].store(v, std::memory_order_relaxed);
  }
}

void HandleEqSampleRateChange(int32_t rate) {
  if (rate == gEqSampleRate || rate <= 0) return;
  // Set before the loop because each design reads the rate from this global.
  gEqSampleRate = rate;
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) {
    if (!gSlots[i].inUse) continue;
    // The designs and the clamping share one rebuild bracket, so both steps fall inside it for
    // each used instance.
    BeginInstanceRebuild(i);
    ComputeEqCoefficients(i);
    ClampBandFrequencies(i);
    EndInstanceRebuild(i);
  }
}
