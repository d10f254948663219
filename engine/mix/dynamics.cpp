// Dynamics stage of an input: the key (the channel itself or another input's source, through
// the key filters), the gate or ducker, the half-wave compressor, the make-up gain and the
// gain-reduction meter points with their ring.
#include <cstdint>

#include "engine/mix/mix.h"
#include "model/model.h"

int32_t gInputLive[ENGINE_INPUTS];
uint32_t gInputBlockPos[ENGINE_INPUTS];

const int32_t gGrMeterTable[GR_METER_STEPS] = {
    1048576, 934281, 832569, 742392, 661652, 589300, 525337, 372245, 263193, 132121, 66165, 33135,
};

namespace {

// Gains of each side at every meter point of the current call (gate L, gate R, comp L, comp R),
// in the calling thread's context: list k at points + k x capacity.
int32_t* PointList(int list) {
  MixContext& c = ThisMixContext();
  return c.grPoints + static_cast<size_t>(list) * c.grCapacity;
}

constexpr int32_t kUnity = FIXED_UNITY;

inline int64_t Magnitude(int32_t k) { return k < 0 ? -static_cast<int64_t>(k) : k; }
inline bool Positive(int32_t v) { return v >= 0; }
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

uint32_t MeterInterval() { return gGrMeterInterval ? gGrMeterInterval : 1; }

// Per-side meter countdown: after every frame, one step; at 0 the side's gain is a point.
struct MeterClock {
  int32_t countdown;
  uint32_t count;
  uint32_t capacity;
  int32_t* points;
  void Tick(int32_t gain) {
    if (--countdown > 0) return;
    countdown = static_cast<int32_t>(MeterInterval());
    if (count < capacity) points[count++] = gain;
  }
};

MeterClock StartClock(const DynamicsRecord& d, int list) {
  MeterClock c{d.grCountdown, 0, ThisMixContext().grCapacity, PointList(list)};
  if (c.countdown < 1) c.countdown = 1;
  return c;
}

void EndClock(const MeterClock& c) {
  MixContext& context = ThisMixContext();
  context.grPointCount = c.count;
  context.grCountdownLeft = c.countdown;
}

// ---- Key -----------------------------------------------------------------------------------
void CopyFromRing(StereoFrame* dst, const InputRing& ring, uint32_t pos, uint32_t frames) {
  const StereoFrame* p = FrameAt(ring.base, pos >= RingBytes(ring.base, ring.end) ? 0 : pos);
  for (uint32_t i = 0; i < frames; ++i) {
    dst[i] = *p;
    if (++p >= ring.end) p = ring.base;
  }
}

// One key filter over one side; the y words run at 32 times the key's scale.
void KeyFilter(int32_t* __restrict k, uint32_t frames, const int32_t* coefficients, int32_t* __restrict state,
               bool highPass) {
  const int64_t a = coefficients[0], b = coefficients[1], c = coefficients[2];
  int32_t x1 = state[1], x2 = state[2], y1 = state[4], y2 = state[5], x0 = state[0], y0 = state[3];
  for (uint32_t i = 0; i < frames; ++i) {
    x0 = k[2 * i];
    const int32_t twice = Wrap(2 * static_cast<int64_t>(x1));
    const int32_t t = highPass ? Wrap(static_cast<int64_t>(x0) - twice + x2) : Wrap(static_cast<int64_t>(x0) + twice + x2);
    const int32_t sum = Wrap(static_cast<int64_t>(Wrap((t * a) >> 22)) + Wrap((y1 * c) >> 27) - Wrap((y2 * b) >> 27));
    y0 = Wrap(2 * static_cast<int64_t>(sum));
    k[2 * i] = y0 >> 5;
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y0;
  }
  state[0] = x0, state[1] = x1, state[2] = x2, state[3] = y0, state[4] = y1, state[5] = y2;
}

void BuildKeySignal(int mixer, DynamicsRecord& d, StereoFrame* key) {
  const uint32_t frames = gStageFrames;
  const int32_t source = d.keySource;
  if (source <= 0) CopyFrames(key, gStageBuffer, frames);
  else if (source > ENGINE_INPUTS) ZeroFrames(key, frames);
  else CopyInputSource(key, mixer, source - 1, frames, gStageBytes);
  int32_t* k = &key->left;
  if (d.keyHighPassOn) {
    KeyFilter(k, frames, d.keyHighPass, d.keyState[0], true);
    KeyFilter(k + 1, frames, d.keyHighPass, d.keyState[1], true);
  }
  if (d.keyLowPassOn) {
    KeyFilter(k, frames, d.keyLowPass, d.keyState[2], false);
    KeyFilter(k + 1, frames, d.keyLowPass, d.keyState[3], false);
  }
}

// ---- Gate ----------------------------------------------------------------------------------
inline bool Triggers(int32_t k, int64_t thr) { return k >= thr || -static_cast<int64_t>(k) >= thr; }

// The gain, ramp flag, hold count and meter clock live in locals over the block (registers,
// not record words the compiler must reload after every store); the record's steps are read
// once per side.
void GateSide(int32_t* __restrict s, const int32_t* __restrict key, uint32_t frames, const DynamicsRecord& d,
              int32_t& gainWord, int32_t& rampWord, int32_t& holdWord, MeterClock& clockState) {
  const int64_t thr = d.gateThresholdLevel;
  const int32_t floor = d.gateFloorGain, attack = d.gateAttackStep, release = d.gateReleaseStep;
  const int32_t holdLength = d.holdLength;
  const bool reverse = d.gateReverse == 1;
  int32_t gain = gainWord, ramp = rampWord, hold = holdWord;
  MeterClock clock = clockState;
  for (uint32_t i = 0; i < frames; ++i) {
    if (!reverse && !ramp && gain == kUnity) {
      // Open: the samples pass unchanged and the key only restarts or runs down the hold, so
      // the frames until the hold runs out go by without a branch on the key.
      uint32_t j = i;
      for (; j < frames; ++j) {
        const int32_t next = Magnitude(key[2 * j]) >= thr ? holdLength : hold - 1;
        if (next <= 0) break;
        hold = next;
        clock.Tick(kUnity);
      }
      i = j;
      if (i == frames) break;
    } else if (!reverse && !ramp && gain == floor && hold == 1 && gain != 0 && release >= 0) {
      // Closed on a non-zero floor: every sample below the threshold takes the floor gain and
      // the state stays as it is (the release step cannot leave the floor), until the key
      // triggers.
      uint32_t j = i;
      for (; j < frames && Magnitude(key[2 * j]) < thr; ++j) {
        s[2 * j] = MulGain(s[2 * j], gain);
        clock.Tick(gain);
      }
      i = j;
      if (i == frames) break;
    }
    int32_t& x = s[2 * i];
    if (!reverse) {
      if (ramp) {
        x = MulGain(x, gain);
        gain = WrapAdd(gain, attack);
        if (gain >= kUnity) {
          gain = kUnity;
          ramp = 0;
        }
      } else if (Triggers(key[2 * i], thr)) {
        hold = holdLength;
        if (gain != kUnity) {
          ramp = 1;
          x = MulGain(x, gain);
        }
      } else if (gain == 0) {
        x = 0;
      } else {
        x = MulGain(x, gain);
        if (--hold <= 0) {
          hold = 1;
          gain = WrapAdd(gain, -release);
          if (gain < floor) gain = floor;
        }
      }
    } else {
      if (ramp) {
        x = MulGain(x, gain);
        gain = WrapAdd(gain, -attack);
        if (gain < floor) {
          gain = floor;
          ramp = 0;
        }
      } else if (Triggers(key[2 * i], thr)) {
        hold = holdLength;
        x = MulGain(x, gain);
        if (gain != floor) ramp = 1;
      } else if (gain != kUnity) {
        x = MulGain(x, gain);
        if (--hold <= 0) {
          hold = 1;
          gain = WrapAdd(gain, release);
          if (gain > kUnity) gain = kUnity;
        }
      }
    }
    clock.Tick(gain);
  }
  gainWord = gain, rampWord = ramp, holdWord = hold;
  clockState = clock;
}

void RunGate(DynamicsRecord& d, const StereoFrame* key) {
  int32_t* s = &gStageBuffer->left;
  const int32_t* k = &key->left;
  MeterClock left = StartClock(d, 0);
  GateSide(s, k, gStageFrames, d, d.gateGainL, d.gateRampL, d.holdCountL, left);
  MeterClock right = StartClock(d, 1);
  GateSide(s + 1, k + 1, gStageFrames, d, d.gateGainR, d.gateRampR, d.holdCountR, right);
  EndClock(right);
}

// ---- Compressor ----------------------------------------------------------------------------
// As the gate, on locals over the block; the live release step goes back to the record at the end.
void CompressorSide(int32_t* __restrict s, const int32_t* __restrict key, uint32_t frames, DynamicsRecord& d,
                    int32_t& gainWord, int32_t& targetWord, int32_t& halfWaveStart, MeterClock& clockState) {
  const int64_t thr = d.compThresholdLevel;
  const int64_t ratio = d.compRatio;
  const int32_t attack = d.compAttackStep;
  const int32_t releaseStep = d.compReleaseStep;
  int32_t gain = gainWord, target = targetWord, releaseLive = d.compReleaseStepLive;
  MeterClock clock = clockState;
  bool atEnd = false;
  uint32_t f = 0;
  bool sign = Positive(key[0]);
  while (f < frames) {
    halfWaveStart = static_cast<int32_t>(f);
    int64_t peak = 0;
    uint32_t j = f;
    for (; j < frames && Positive(key[2 * j]) == sign; ++j) {
      const int64_t m = Magnitude(key[2 * j]);
      if (m > peak) peak = m;
    }
    if (j == frames) atEnd = true;
    if (peak >= thr) {
      const int64_t over = ((peak - thr) * ratio) / 1024;
      const int64_t den = thr + over;
      target = den > 0 ? static_cast<int32_t>((thr * kUnity) / den) : kUnity;
    } else if (!atEnd) {
      target = kUnity;
    }
    uint32_t i = f;
    for (; i < frames; ++i) {
      int32_t& x = s[2 * i];
      if (Positive(x) != sign) break;
      x = MulGain(x, gain);
      if (gain > target) {
        gain = WrapAdd(gain, -attack);
        if (gain < target) gain = target;
      } else if (gain < target) {
        gain = WrapAdd(gain, releaseLive);
        if (gain > target) {
          gain = target;
          releaseLive = releaseStep;
        }
      }
      clock.Tick(gain);
    }
    f = i;
    if (f < frames) sign = Positive(s[2 * f]);
  }
  gainWord = gain, targetWord = target;
  d.compReleaseStepLive = releaseLive;
  clockState = clock;
}

void RunCompressor(DynamicsRecord& d, const StereoFrame* key) {
  int32_t* s = &gStageBuffer->left;
  const int32_t* k = &key->left;
  MeterClock left = StartClock(d, 2);
  CompressorSide(s, k, gStageFrames, d, d.compGainL, d.compTargetL, d.halfWaveStartL, left);
  MeterClock right = StartClock(d, 3);
  CompressorSide(s + 1, k + 1, gStageFrames, d, d.compGainR, d.compTargetR, d.halfWaveStartR, right);
  EndClock(right);
}

// ---- Gain-reduction meter ------------------------------------------------------------------
uint32_t LitWidth(int32_t g) {
  uint32_t lit = 0;
  for (int k = 1; k < GR_METER_STEPS; ++k) lit += g <= gGrMeterTable[k] ? 1 : 0;
  return lit * 8;
}

void RecordGainReduction(DynamicsRecord& d, bool gate, bool comp) {
  const MixContext& context = ThisMixContext();
  const uint32_t n = context.grPointCount;
  const int32_t* gateL = PointList(0);
  const int32_t* gateR = PointList(1);
  const int32_t* compL = PointList(2);
  const int32_t* compR = PointList(3);
  if (n != 0 && d.grRing != nullptr) {
    uint32_t time = gSampleTime + static_cast<uint32_t>(d.grCountdown);
    uint32_t write = static_cast<uint32_t>(d.grRingWrite) % GR_RING_BYTES & ~7u;
    for (uint32_t i = 0; i < n; ++i) {
      int32_t g = kUnity;
      if (gate) {
        const int32_t l = gateL[i], r = gateR[i];
        g = d.gateReverse == 1 ? (l < r ? l : r) : (l > r ? l : r);
      }
      if (comp) {
        if (compL[i] < g) g = compL[i];
        if (compR[i] < g) g = compR[i];
      }
      GrEntry* ring = d.grRing;
      ring[write / 8] = {RingEntryTime(time), LitWidth(g)};
      write = (write + 8) % GR_RING_BYTES;
      ring[write / 8].time = 0xFFFFFFFFu;
      time += MeterInterval();
    }
    d.grRingWrite = static_cast<int32_t>(write);
  }
  d.grCountdown = context.grCountdownLeft;
}

}  // namespace

// Another input's source block, with its channel mode: silence unless that input is live.
void CopyInputSource(StereoFrame* dst, int mixer, int source, uint32_t frames, uint32_t bytes) {
  if (source < 0 || source >= ENGINE_INPUTS) {
    ZeroFrames(dst, frames);
    return;
  }
  const InputRing& ring = gInputRings[source];
  // The block the other input uses in this pass, taken before the pass's first chain.
  const uint32_t pos = gInputBlockPos[source];
  if (!gInputLive[source] || pos == INPUT_BLOCK_NONE || ring.base == nullptr || ring.end <= ring.base) {
    ZeroFrames(dst, frames);
    return;
  }
  CopyFromRing(dst, ring, pos, frames);
  StereoFrame* saved = gStageBuffer;
  const uint32_t savedFrames = gStageFrames, savedBytes = gStageBytes;
  gStageBuffer = dst;
  gStageFrames = bytes / 8;
  gStageBytes = bytes;
  ApplyChannelMode(mixer, source, CP_IN_MODE);
  gStageBuffer = saved;
  gStageFrames = savedFrames;
  gStageBytes = savedBytes;
}

void ApplyDynamics(int mixer, int input) {
  StageTimerScope timer(ST_DYNAMICS);
  if (StageIdle()) return;
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS) return;
  if (gStageFrames > DYN_MAX_FRAMES) return;
  DynamicsRecord& d = gDynamicsRecords[mixer][input];
  const bool gate = d.gateOn != 0, comp = d.compOn != 0;
  if (!d.keyListen && !gate && !comp) return;
  StereoFrame* key = MixKeyBuffer();
  BuildKeySignal(mixer, d, key);
  if (d.keyListen) {
    CopyFrames(gStageBuffer, key, gStageFrames);
    return;
  }
  if (gate) RunGate(d, key);
  if (comp) RunCompressor(d, key);
  // Skip the make-up multiply at unity: the product would equal the input.
  if (d.outGain != kUnity) ScaleFrames(gStageBuffer, gStageFrames, d.outGain);
  RecordGainReduction(d, gate, comp);
}
