// Equaliser and dynamics tables, the biquad and key-filter coefficient formulas, and the
// preparation of every equaliser and dynamics record at engine start.
#include <array>
#include <initializer_list>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "model/model.h"

namespace {

// Turns stored parameter indices into the numbers the audio engine works with. Tables built at
// compile time map an index to a frequency, width, gain or time, and the formulas then derive
// filter coefficients from those values and the engine rate. PrepareEngineStart runs the whole
// chain: it copies the stored parameters, resets the meters, and prepares each equaliser and
// dynamics record. The Prepare functions read gEngineParams, so that copy has to come first.
// Frequencies are capped to suit the engine rate before they reach a formula.
template <typename T, size_t N, typename F>
constexpr std::array<T, N> Tabulate(F rule) {
  std::array<T, N> t{};
  for (size_t i = 0; i < N; ++i) t[i] = rule(static_cast<int>(i));
  return t;
}

}  // namespace

// Frequencies in Hz. Index 0 gives 0, then steps of 5 run from 40 to 100, steps of 10 up to 1000
// and steps of 100 beyond. Index 14, for example, gives 100 + 10 = 110. The key filters treat
// index 0 as off.
constexpr std::array<uint32_t, EQ_FREQ_ENTRIES> gEqFrequencyTable = Tabulate<uint32_t, EQ_FREQ_ENTRIES>([](int i) {
  if (i == 0) return 0;
  if (i <= 13) return 40 + 5 * (i - 1);
  if (i <= 103) return 100 + 10 * (i - 13);
  return 1000 + 100 * (i - 103);
});
// Widths in tenths of an octave, so index 9 gives 10, one octave. No entry is zero.
constexpr std::array<uint32_t, EQ_WIDTH_ENTRIES> gEqWidthTable = Tabulate<uint32_t, EQ_WIDTH_ENTRIES>([](int i) { return i + 1; });
// Gains in tenths of a decibel, from -15 dB upwards in half-decibel steps. Index 30 gives 0, which
// leaves a band flat.
constexpr std::array<int32_t, EQ_GAIN_ENTRIES> gEqGainTable = Tabulate<int32_t, EQ_GAIN_ENTRIES>([](int i) { return -150 + 5 * i; });
// Times in milliseconds with steps that widen as they grow: 1 up to 50, 2 up to 100, 5 up to 200,
// 10 up to 300 and 50 up to 1000. Later entries give 2000.
constexpr std::array<uint32_t, DYN_ATTACK_ENTRIES> gDynAttackMs = Tabulate<uint32_t, DYN_ATTACK_ENTRIES>([](int i) {
  if (i <= 50) return i;
  if (i <= 75) return 52 + 2 * (i - 51);
  if (i <= 95) return 105 + 5 * (i - 76);
  if (i <= 105) return 210 + 10 * (i - 96);
  if (i <= 119) return 350 + 50 * (i - 106);
  return 2000;
});
// Steps in milliseconds grow from 10 through 20, 50 and 200 to 500. Each range starts one new step
// after the last, so 480 is followed by 500 and 680 by 730.
constexpr std::array<uint32_t, DYN_RELEASE_ENTRIES> gDynReleaseMs = Tabulate<uint32_t, DYN_RELEASE_ENTRIES>([](int i) {
  if (i <= 48) return 10 * i;
  if (i <= 58) return 500 + 20 * (i - 49);
  if (i <= 64) return 730 + 50 * (i - 59);
  if (i <= 69) return 1180 + 200 * (i - 65);
  return 2480 + 500 * (i - 70);
});
// Checks the ends of the ranges at compile time. A wrong boundary index in one rule would shift
// later entries and change what stored indices mean.
static_assert(gEqFrequencyTable[13] == 100 && gEqFrequencyTable[103] == 1000 && gEqFrequencyTable[243] == 15000);
static_assert(gDynAttackMs[75] == 100 && gDynAttackMs[95] == 200 && gDynAttackMs[105] == 300 && gDynAttackMs[119] == 1000);
static_assert(gDynReleaseMs[48] == 480 && gDynReleaseMs[58] == 680 && gDynReleaseMs[64] == 980 &&
              gDynReleaseMs[69] == 1980 && gDynReleaseMs[73] == 3980);

constexpr std::array<int32_t, DYN_RATIO_ENTRIES> gDynRatioTable = {
    341, 512, 683, 768, 819, 853, 878, 896, 910, 922, 939,
    951, 960, 967, 973, 990, 998, 1004, 1007, 1009, 1024,
};

namespace {

constexpr double kPi = 3.14159265358979323846;

int32_t ClampIndex(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A rate of 0 is replaced by 44100 so that the formulas do not divide by zero.
double SampleRate() { return gEngineRate ? static_cast<double>(gEngineRate) : 44100.0; }

uint32_t Limit(uint32_t hz) {
  uint32_t fmax = EqMaxFrequency();
  return hz > fmax ? fmax : hz;
}

// A second-order filter with a Q of 0.6, each term divided by a0. The values are passed as a1, a2,
// b0, b1, b2, and b0 appears twice because the outer terms are equal. The high-pass terms add up
// to zero, which blocks a constant signal, while the low-pass lets one through at gain 1.
void SetCutSection(int mixer, int input, int section, uint32_t frequency, bool highPass) {
  double w0 = 2.0 * kPi * Limit(frequency) / SampleRate();
  double cw = std::cos(w0);
  double alpha = std::sin(w0) / (2.0 * 0.6);
  double a0 = 1.0 + alpha;
  double b0 = highPass ? (1.0 + cw) / 2.0 / a0 : (1.0 - cw) / 2.0 / a0;
  double b1 = highPass ? -(1.0 + cw) / a0 : (1.0 - cw) / a0;
  PublishEqSection(mixer, input, section, -2.0 * cw / a0, (1.0 - alpha) / a0, b0, b1, b0);
}

// Gives fixed-point coefficients equal to half those of an ordinary normalised biquad, here with a
// Q of 1 / 1.6 = 0.625. The high-pass and low-pass differ only in the sign of gamma within alpha.
void SetKeyFilter(int32_t* coefficients, uint32_t frequency, bool highPass) {
  double w0 = 2.0 * kPi * Limit(frequency) / SampleRate();
  double d = 0.8 * std::sin(w0);
  double beta = (1.0 - d) / (1.0 + d) / 2.0;
  double gamma = (0.5 + beta) * std::cos(w0);
  double alpha = (highPass ? 0.5 + beta + gamma : 0.5 + beta - gamma) / 4.0;
  // Halving keeps each value below 1 in size, so the scaled result fits in 32 bits. A beta of
  // 0.25, for example, becomes 33554432.
  constexpr double kScale = 134217728.0;  // 2^27
  coefficients[0] = static_cast<int32_t>(alpha * kScale);
  coefficients[1] = static_cast<int32_t>(beta * kScale);
  coefficients[2] = static_cast<int32_t>(gamma * kScale);
}

}  // namespace


// Stays 1000 Hz below half the sample rate, so 48000 gives 23000. At very low rates the result is
// 1, because the unsigned subtraction would wrap round.
uint32_t EqMaxFrequency() {
  uint32_t half = gEngineRate / 2;
  return half > 1000 ? half - 1000 : 1;
}

// ---- Equaliser ----------------------------------------------------------------------------------

void ComputePeakingEqBand(int band, int mixer, int input) {
  if (band < 1 || band > EQ_BANDS || mixer < 0 || mixer >= MIXER_COUNT || input < 0 || input >= INPUT_COUNT)
    return;
  // Bands count from 1 for callers but from 0 in the record and in the published section number.
  const EqBandEntry& e = gEqRecords[mixer][input].bandEntry[band - 1];
  // A frequency of 0 would divide by sin(0); the lowest table entry stands in.
  double f = e.frequency ? Limit(e.frequency) : gEqFrequencyTable[1];
  double w0 = 2.0 * kPi * f / SampleRate();
  double bw = e.width / 10.0;
  double sw = std::sin(w0);
  // Converts a width in octaves to the filter's alpha. The factor w0 / sw allows for the way the
  // digital filter squeezes bands near the top of the range, and it is why the sine must not be
  // zero.
  double alpha = sw * std::sinh(std::log(2.0) / 2.0 * bw * w0 / sw);
  // The gain is in tenths of a decibel and the formula wants 10 to the power dB / 40. A gain of 60
  // is 6 dB and gives about 1.41. At 0 the result is 1, both halves of the filter become equal and
  // the band changes nothing.
  double a = std::pow(10.0, e.gain / 10.0 / 40.0);
  double a0 = 1.0 + alpha / a;
  PublishEqSection(mixer, input, band - 1, -2.0 * std::cos(w0) / a0, (1.0 - alpha / a) / a0,
                   (1.0 + alpha * a) / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha * a) / a0);
}

void ComputeHighPass(uint32_t frequency, int mixer, int input) {
  if (mixer < 0 || mixer >= MIXER_COUNT || input < 0 || input >= INPUT_COUNT) return;
  // A frequency of 0 does not switch the filter off; it becomes 40 Hz. A true zero would put both
  // poles on the unit circle, and the filter would no longer settle.
  SetCutSection(mixer, input, EQ_SECTION_LOW_CUT, frequency ? frequency : gEqFrequencyTable[1], true);
}

void ComputeLowPass(uint32_t frequency, int mixer, int input) {
  if (mixer < 0 || mixer >= MIXER_COUNT || input < 0 || input >= INPUT_COUNT) return;
  // The low-pass fills the high-cut section, just as the high-pass above fills the low-cut one.
  // The frequency fields of the record are left to the caller.
  SetCutSection(mixer, input, EQ_SECTION_HIGH_CUT, frequency ? frequency : gEqFrequencyTable[1], false);
}

// Lowers the stored frequencies themselves, so the record shows what the filters really use. The
// indices are not checked here; the caller must pass valid ones.
void ClampEqFrequencies(int mixer, int input) {
  EqRecord& r = gEqRecords[mixer][input];
  for (EqBandEntry& e : r.bandEntry) e.frequency = Limit(e.frequency);
  r.lowCutHz = Limit(r.lowCutHz);
  r.highCutHz = Limit(r.highCutHz);
}

void ResetEqState(int mixer, int input) {
  if (mixer < 0 || mixer >= MIXER_COUNT || input < 0 || input >= INPUT_COUNT) return;
  EqRecord& r = gEqRecords[mixer][input];
  // Clears each section from x1L to its end and keeps the coefficients in front of it. The field
  // order of BiquadSection matters: whatever is placed after x1L is wiped as well.
  for (BiquadSection* s : {&r.band[0], &r.band[1], &r.band[2], &r.band[3], &r.band[4], &r.lowCut, &r.highCut})
    std::memset(&s->x1L, 0, sizeof(BiquadSection) - offsetof(BiquadSection, x1L));
}

// Looks up the table values, caps them, computes the seven sections and finally clears the filter
// history, so no old samples run through the new coefficients.
void PrepareEqCoefficients(int mixer, int input) {
  if (mixer < 0 || mixer >= MIXER_COUNT || input < 0 || input >= INPUT_COUNT) return;
  const int32_t* w = gEngineParams[mixer][input];
  EqRecord& r = gEqRecords[mixer][input];
  r.lastBlockSilent = 1;
  for (int band = 1; band <= EQ_BANDS; ++band) {
    // The parameters hold the bands from 5 down to 1, three words each: width, frequency, gain.
    // Band 5 starts at CP_IN_EQ5_WIDTH and band 1 twelve words later.
    int word = CP_IN_EQ5_WIDTH + (5 - band) * 3;
    EqBandEntry& e = r.bandEntry[band - 1];
    e.width = gEqWidthTable[ClampIndex(w[word], 0, EQ_WIDTH_ENTRIES - 1)];
    // The lower limit is 1 rather than 0, so an equaliser band always gets a real frequency of at
    // least 40 Hz before capping.
    e.frequency = gEqFrequencyTable[ClampIndex(w[word + 1], 1, EQ_FREQ_ENTRIES - 1)];
    e.gain = gEqGainTable[ClampIndex(w[word + 2], 0, EQ_GAIN_ENTRIES - 1)];
  }
  r.highCutHz = gEqFrequencyTable[ClampIndex(w[CP_IN_EQ_HICUT_FREQ], 1, EQ_FREQ_ENTRIES - 1)];
  r.lowCutHz = gEqFrequencyTable[ClampIndex(w[CP_IN_EQ_LOCUT_FREQ], 1, EQ_FREQ_ENTRIES - 1)];
  ClampEqFrequencies(mixer, input);
  for (int band = 1; band <= EQ_BANDS; ++band) ComputePeakingEqBand(band, mixer, input);
  ComputeHighPass(r.lowCutHz, mixer, input);
  ComputeLowPass(r.highCutHz, mixer, input);
  ResetEqState(mixer, input);
}

void PrepareAllEqCoefficients() {
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int i = 0; i < INPUT_COUNT; ++i) PrepareEqCoefficients(m, i);
}

// ---- Dynamics -----------------------------------------------------------------------------------

void ComputeKeyHighPass(uint32_t frequency, int mixer, int input) {
  if (mixer < 0 || mixer >= MIXER_COUNT || input < 0 || input >= INPUT_COUNT) return;
  // Unlike the equaliser cuts, nothing replaces a frequency of 0 here. PrepareDynamics calls this
  // only with table values from index 1 up.
  SetKeyFilter(gDynamicsRecords[mixer][input].keyHighPass, frequency, true);
}

void ComputeKeyLowPass(uint32_t frequency, int mixer, int input) {
  if (mixer < 0 || mixer >= MIXER_COUNT || input < 0 || input >= INPUT_COUNT) return;
  SetKeyFilter(gDynamicsRecords[mixer][input].keyLowPass, frequency, false);
}

void ClampKeyFrequencies(int mixer, int input) {
  DynamicsRecord& d = gDynamicsRecords[mixer][input];
  const int32_t fmax = static_cast<int32_t>(EqMaxFrequency());
  // SetKeyFilter caps the frequency by itself; this step brings the stored number into line with
  // it. Coefficients are computed again only when the stored value was too high.
  if (d.keyLowPassHz > fmax) {
    d.keyLowPassHz = fmax;
    ComputeKeyLowPass(static_cast<uint32_t>(fmax), mixer, input);
  }
  if (d.keyHighPassHz > fmax) {
    d.keyHighPassHz = fmax;
    ComputeKeyHighPass(static_cast<uint32_t>(fmax), mixer, input);
  }
}

// Loads one input's gate, compressor and key filter settings and puts the running gains in their
// starting state. On and reverse flags are copied as they are, while indices are clamped because
// they address tables.
void PrepareDynamics(int mixer, int input) {
  if (mixer < 0 || mixer >= MIXER_COUNT || input < 0 || input >= INPUT_COUNT) return;
  const int32_t* w = gEngineParams[mixer][input];
  DynamicsRecord& d = gDynamicsRecords[mixer][input];
  // The upper limit is INPUT_COUNT itself, so there is one more key source value than there are
  // inputs.
  d.keySource = ClampIndex(w[CP_IN_KEY_SOURCE], 0, INPUT_COUNT);
  d.keyLowPassOn = w[CP_IN_KEY_LPF_FREQ] != 0;
  // When the filter is off, its frequency and coefficients keep their earlier values, so the flag
  // has to be checked before they are used.
  if (d.keyLowPassOn) {
    d.keyLowPassHz = static_cast<int32_t>(gEqFrequencyTable[ClampIndex(w[CP_IN_KEY_LPF_FREQ], 1, EQ_FREQ_ENTRIES - 1)]);
    ComputeKeyLowPass(static_cast<uint32_t>(d.keyLowPassHz), mixer, input);
  }
  d.keyHighPassOn = w[CP_IN_KEY_HPF_FREQ] != 0;
  if (d.keyHighPassOn) {
    d.keyHighPassHz = static_cast<int32_t>(gEqFrequencyTable[ClampIndex(w[CP_IN_KEY_HPF_FREQ], 1, EQ_FREQ_ENTRIES - 1)]);
    ComputeKeyHighPass(static_cast<uint32_t>(d.keyHighPassHz), mixer, input);
  }
  d.keyListen = w[CP_IN_KEY_LISTEN];

  d.gateOn = w[CP_IN_GATE_ON];
  d.gateAttackIndex = ClampIndex(w[CP_IN_GATE_ATTACK], 0, DYN_ATTACK_ENTRIES - 1);
  d.gateReleaseIndex = ClampIndex(w[CP_IN_GATE_RELEASE], 0, DYN_RELEASE_ENTRIES - 1);
  d.gateFloorIndex = ClampIndex(w[CP_IN_GATE_FLOOR], 0, 320);
  d.gateThresholdIndex = ClampIndex(w[CP_IN_GATE_THRESHOLD], 0, 320);
  // The setters take only the mixer and input, not the indices, so the indices are stored in the
  // record beforehand.
  SetGateFloor(mixer, input);
  SetGateAttack(mixer, input);
  SetGateRelease(mixer, input);
  SetGateThreshold(mixer, input);
  d.gateReverse = w[CP_IN_GATE_REVERSE];
  // A normal gate starts closed, at its floor gain, and a reversed one starts open. The line has
  // to follow SetGateFloor so that the floor gain matches the new index.
  d.gateGainL = d.gateGainR = d.gateReverse ? FIXED_UNITY : d.gateFloorGain;

  // Current and target gains both start at unity, so the compressor begins without any reduction.
  d.compGainL = d.compGainR = d.compTargetL = d.compTargetR = FIXED_UNITY;
  d.compAttackIndex = ClampIndex(w[CP_IN_COMP_ATTACK], 0, DYN_ATTACK_ENTRIES - 1);
  d.compReleaseIndex = ClampIndex(w[CP_IN_COMP_RELEASE], 0, DYN_RELEASE_ENTRIES - 1);
  d.compRatioIndex = ClampIndex(w[CP_IN_COMP_RATIO], 0, DYN_RATIO_ENTRIES - 1);
  d.compRatio = gDynRatioTable[d.compRatioIndex];
  d.compThresholdIndex = ClampIndex(w[CP_IN_COMP_THRESHOLD], 0, 320);
  SetCompressorThresholdRatio(mixer, input);
  SetCompressorAttack(mixer, input);
  SetCompressorRelease(mixer, input);
  // Copied after SetCompressorRelease, so the live step starts from the release time just set.
  d.compReleaseStepLive = d.compReleaseStep;

  d.outGainIndex = ClampIndex(w[CP_IN_COMP_GAIN], 0, GAIN_INDEX_MAX);
  d.outGain = gGainTable[d.outGainIndex];
  d.compOn = w[CP_IN_COMP_ON];
  ClampKeyFrequencies(mixer, input);
  std::memset(d.keyState, 0, sizeof(d.keyState));
}

void PrepareAllDynamics() {
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int i = 0; i < INPUT_COUNT; ++i) PrepareDynamics(m, i);
}

// ---- Engine start -------------------------------------------------------------------------------

void ResetMeterAndDynamicsState(uint32_t startTime) {
  gMeterLatency = gOutPreload * gFramesPerBlock;
  // The interval shrinks as the rate rises: 1024 at 44100 and 512 at 88200. The engine rate must
  // be set before this point.
  gMeterInterval = MulDivRound(1024, 44100, gEngineRate);
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int k = 0; k < METERS_PER_MIXER; ++k) {
      MeterRecord& r = gMeterRecords[m][k];
      r.nextIdleTime = startTime + gMeterInterval + 1;
      r.writeOffset = r.readOffset = r.idlePaints = 0;
      r.peakL = r.peakR = r.shortL = r.shortR = r.tallL = r.tallR = 0;
      r.maxPeak = r.framesCounted = r.clipL = r.clipR = 0;
      // A meter may have no ring, hence the test. Both offsets are already 0, so the ring starts
      // empty with this mark in its first slot.
      if (r.ring) r.ring[0].time = 0xFFFFFFFFu;
      ResetChannelMeter(m, k);
    }
  // Set before the loop below, which loads each input's countdown from it.
  gGrMeterInterval = gMeterInterval;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int i = 0; i < INPUT_COUNT; ++i) {
      DynamicsRecord& d = gDynamicsRecords[m][i];
      d.grCountdown = static_cast<int32_t>(gGrMeterInterval);
      d.grRingWrite = d.grRingRead = 0;
      if (d.grRing) d.grRing[0].time = 0xFFFFFFFFu;
      d.resetRequest = 0;
      ResetGainReductionMeter(m, i);
    }
}

void PrepareEngineStart(uint32_t startTime) {
  // Copies all mixers and inputs at once, so the engine works on its own set of parameters and the
  // stored ones stay unchanged by the preparation.
  std::memcpy(gEngineParams, gStoredParams, sizeof(ParamPlane));
  ResetMeterAndDynamicsState(startTime);
  PrepareAllEqCoefficients();
  PrepareAllDynamics();
  PrimeLevelStates();
}
