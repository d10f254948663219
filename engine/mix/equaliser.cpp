// Equaliser stage: five peaking bands, the low-cut and the high-cut filter of one input, each a
// biquad run section by section over the block in double histories with an extended-precision
// sum, and the publishing of coefficients from the UI thread to the mix thread.
#include <atomic>
#include <cstdint>

#include "engine/mix/mix.h"
#include "model/model.h"

namespace {

struct EqCoefficients {
  double a1, a2, b0, b1, b2;
  uint32_t loadedSeq;  // sequence word + 1 of the copy; 0 = never loaded
};

std::atomic<uint32_t> gEqSectionSeq[ENGINE_MIXERS][ENGINE_INPUTS][EQ_SECTIONS];
EqCoefficients gEqActive[ENGINE_MIXERS][ENGINE_INPUTS][EQ_SECTIONS];  // mix thread's copies

double LoadRelaxed(double& v) { return std::atomic_ref<double>(v).load(std::memory_order_relaxed); }
void StoreRelaxed(double& v, double x) { std::atomic_ref<double>(v).store(x, std::memory_order_relaxed); }

// The coefficients the mix thread filters with: a fresh copy when the record holds a complete
// new set, else the copy it used before (a write under way never stalls the mix thread).
const EqCoefficients& ActiveCoefficients(int mixer, int input, int section, BiquadSection& s) {
  EqCoefficients& c = gEqActive[mixer][input][section];
  std::atomic<uint32_t>& seq = gEqSectionSeq[mixer][input][section];
  const uint32_t before = seq.load(std::memory_order_acquire);
  if (c.loadedSeq == before + 1) return c;
  if ((before & 1) != 0 && c.loadedSeq != 0) return c;
  const double a1 = LoadRelaxed(s.a1), a2 = LoadRelaxed(s.a2), b0 = LoadRelaxed(s.b0),
               b1 = LoadRelaxed(s.b1), b2 = LoadRelaxed(s.b2);
  std::atomic_thread_fence(std::memory_order_acquire);
  const uint32_t after = seq.load(std::memory_order_relaxed);
  if (after != before && c.loadedSeq != 0) return c;
  c = {a1, a2, b0, b1, b2, before + 1};
  return c;
}

// Rounds an extended-precision value to the nearest integer, ties to even, in the FPU's default
// rounding mode; a result beyond the int32 range saturates (the FPU stores INT32_MIN for it).
inline int32_t RoundToSample(long double y) {
  int32_t r;
  asm("fistpl %0" : "=m"(r) : "t"(y) : "st");
  if (r == INT32_MIN && y > 0) return INT32_MAX;
  return r;
}

// One section over the block, left then right per frame; returns the OR of every output word.
// The input histories hold samples, which are integers: they are kept as int32 in the loop so
// that the products load them straight from integer words.
uint32_t RunSection(int32_t* __restrict s, uint32_t frames, const EqCoefficients& c, BiquadSection& h) {
  const long double a1 = c.a1, a2 = c.a2, b0 = c.b0, b1 = c.b1, b2 = c.b2;
  int32_t x1L = static_cast<int32_t>(h.x1L), x2L = static_cast<int32_t>(h.x2L);
  int32_t x1R = static_cast<int32_t>(h.x1R), x2R = static_cast<int32_t>(h.x2R);
  double y1L = h.y1L, y2L = h.y2L, y1R = h.y1R, y2R = h.y2R;
  uint32_t any = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const int32_t xL = s[2 * i];
    const int32_t xR = s[2 * i + 1];
    long double yL = b2 * x2L;
    long double yR = b2 * x2R;
    yL += b1 * x1L;
    yR += b1 * x1R;
    yL += b0 * xL;
    yR += b0 * xR;
    yL -= a2 * y2L;
    yR -= a2 * y2R;
    yL -= a1 * y1L;
    yR -= a1 * y1R;
    x2L = x1L;
    x1L = xL;
    y2L = y1L;
    y1L = static_cast<double>(yL);
    x2R = x1R;
    x1R = xR;
    y2R = y1R;
    y1R = static_cast<double>(yR);
    const int32_t outL = RoundToSample(yL);
    const int32_t outR = RoundToSample(yR);
    s[2 * i] = outL;
    s[2 * i + 1] = outR;
    any |= static_cast<uint32_t>(outL) | static_cast<uint32_t>(outR);
  }
  h.x1L = x1L, h.x2L = x2L, h.y1L = y1L, h.y2L = y2L;
  h.x1R = x1R, h.x2R = x2R, h.y1R = y1R, h.y2R = y2R;
  return any;
}

bool BlockIsZero(const int32_t* __restrict s, uint32_t frames) {
  uint32_t any = 0;
  for (uint32_t i = 0; i < frames * 2; ++i) any |= static_cast<uint32_t>(s[i]);
  return any == 0;
}

void ClearHistories(BiquadSection& h) {
  h.x1L = h.x2L = h.y1L = h.y2L = 0.0;
  h.x1R = h.x2R = h.y1R = h.y2R = 0.0;
}

}  // namespace

BiquadSection& EqSection(EqRecord& r, int section) {
  if (section == EQ_SECTION_LOW_CUT) return r.lowCut;
  if (section == EQ_SECTION_HIGH_CUT) return r.highCut;
  return r.band[section < 0 ? 0 : section >= EQ_BANDS ? EQ_BANDS - 1 : section];
}

void PublishEqSection(int mixer, int input, int section, double a1, double a2, double b0, double b1, double b2) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS || section < 0 ||
      section >= EQ_SECTIONS)
    return;
  std::atomic<uint32_t>& seq = gEqSectionSeq[mixer][input][section];
  const uint32_t v = seq.load(std::memory_order_relaxed) | 1;  // odd: a write is under way
  seq.store(v, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  BiquadSection& s = EqSection(gEqRecords[mixer][input], section);
  StoreRelaxed(s.a1, a1);
  StoreRelaxed(s.a2, a2);
  StoreRelaxed(s.b0, b0);
  StoreRelaxed(s.b1, b1);
  StoreRelaxed(s.b2, b2);
  seq.store(v + 1, std::memory_order_release);
}

void ApplyChannelEq(int mixer, int input) {
  StageTimerScope timer(ST_EQ);
  if (StageIdle()) return;
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS) return;
  const int32_t* w = gEngineParams[mixer][input];
  if (w[CP_IN_EQ_IN] != 1) return;
  EqRecord& r = gEqRecords[mixer][input];
  int32_t* s = &gStageBuffer->left;
  const uint32_t frames = gStageFrames;
  const bool silent = r.lastBlockSilent == 1 && BlockIsZero(s, frames);
  bool ran = false;
  uint32_t any = 0;
  for (int k = 0; k < EQ_SECTIONS; ++k) {
    const bool on = k < EQ_BANDS ? r.bandEntry[k].gain != 0
                                 : w[k == EQ_SECTION_LOW_CUT ? CP_IN_EQ_LOCUT_ON : CP_IN_EQ_HICUT_ON] == 1;
    if (!on) continue;
    BiquadSection& h = EqSection(r, k);
    if (silent) {
      ClearHistories(h);
      continue;
    }
    any = RunSection(s, frames, ActiveCoefficients(mixer, input, k, h), h);
    ran = true;
  }
  if (silent) r.lastBlockSilent = 1;
  else r.lastBlockSilent = (ran ? any == 0 : BlockIsZero(s, frames)) ? 1 : 0;
}
