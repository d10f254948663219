// Shared names of the mixing engine: the kernels over plain frame buffers, the stages that
// work in place on the stage block, the bus protocol and the chains of one mix pass.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// =============================================================================================
// Kernels
// =============================================================================================
// Q12.20 gain of one sample: signed 64-bit product, arithmetic shift, low 32 bits kept.
inline int32_t MulGain(int32_t s, int32_t g) {
  return static_cast<int32_t>((static_cast<int64_t>(s) * g) >> 20);
}
// 32-bit wrapping add, as the buses sum.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void ScaleFrames(StereoFrame* __restrict p, uint32_t frames, int32_t gain);
// One side of interleaved frames: samples[0], samples[2], ...
void ScaleSide(int32_t* __restrict samples, uint32_t frames, int32_t gain);
void RampFrames(StereoFrame* __restrict p, uint32_t frames, LevelRamp* __restrict ramp);
void RampSide(int32_t* __restrict samples, uint32_t frames, LevelRamp* __restrict ramp);
void ShiftFramesRight(StereoFrame* __restrict p, uint32_t frames, int bits);
void AddFrames(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames);
// dst += (src x level) x pan per side; each multiply skipped at unity.
void AddScaledFrames(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames,
                     int32_t level, int32_t leftPan, int32_t rightPan);
void ZeroFrames(StereoFrame* p, uint32_t frames);
void CopyFrames(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames);
// Equaliser sections over interleaved stereo samples; coefficients are a1, a2, b0, b1, b2.
// EqFilterPlain runs one section; EqFilterChain runs several in order with the same result,
// faster. Both return 0 exactly when every output word is 0.
uint32_t EqFilterPlain(int32_t* __restrict samples, uint32_t frames, const double* coefficients, BiquadSection& h);
uint32_t EqFilterChain(int32_t* samples, uint32_t frames, const double* const* coefficients, BiquadSection* const* h,
                       int sections);
// Device output conversion, saturating at full scale.
void ConvertToDevice16(int16_t* __restrict dst, const StereoFrame* __restrict src, uint32_t frames);
void ConvertToDevice24(int32_t* __restrict dst, const StereoFrame* __restrict src, uint32_t frames);
// Steps a ramp once towards its target, clamped on it.
inline void StepRamp(LevelRamp& r) {
  int32_t next = WrapAdd(r.current, r.step);
  if (r.step >= 0) r.current = next > r.target ? r.target : next;
  else r.current = next < r.target ? r.target : next;
}

// =============================================================================================
// Stages (work in place on gStageBuffer / gStageFrames; return at once while a stop is pending)
// =============================================================================================
inline bool StageIdle() { return gStopReason != 0 || gStageFrames == 0; }

void ApplyTrim(int mixer, int channel, int parameter);
void ApplyPolarity(int mixer, int channel, int parameter);
void ApplySwap(int mixer, int channel, int parameter);
void ApplyChannelMode(int mixer, int channel, int parameter);

void ApplyFader(int mixer, int channel);
void ApplyAuxMasterFader(int mixer, int aux);
void ApplyPan(int mixer, int channel);
void ApplyAuxMasterPan(int mixer, int aux);
int ApplyInputMute(int mixer, int input);
int ApplyReturnMute(int mixer, int channel);
int ApplyOutputMute(int mixer, int channel);
int ApplyPostSendSoloMute(int mixer, int input);
void FeedSoloBuses(int mixer, int channel);
void ReadFohSoloBus();
void ReadMonSoloBus();

void ApplyDither(int device);

// Taps: a tap is written when a MON input copies it or the recorder link may record it.
void WriteTapPointNow(int tap, int input);
inline void WriteTapPoint(int tap, int input) {
  if (gTapRead[tap][input] || gLinkActive) WriteTapPointNow(tap, input);
}
void ClearTapPoint(int tap, int input, uint32_t frames);
void WriteReturnTap(int tap, int returnIndex);
inline StereoFrame* TapBuffer(int tap, int input) { return gTapBuffers[tap * ENGINE_INPUTS + input]; }
inline StereoFrame* ReturnTapBuffer(int tap, int r) { return gReturnTapBuffers[tap * ENGINE_RETURNS + r]; }

// =============================================================================================
// Buses
// =============================================================================================
// Contribution of the stage block: the first contributor of a cycle zeroes the region.
void BusContribute(MixBus& bus, int32_t level, int32_t leftPan, int32_t rightPan);
inline void BusContributeUnscaled(MixBus& bus) { BusContribute(bus, FIXED_UNITY, FIXED_UNITY, FIXED_UNITY); }
// Bus read: false when nobody contributed this cycle; else write := cleared.
bool BusTakeCycle(MixBus& bus);
inline StereoFrame* FrameAt(StereoFrame* base, uint32_t pos) {
  return reinterpret_cast<StereoFrame*>(reinterpret_cast<uint8_t*>(base) + pos);
}
inline StereoFrame* BusAt(const MixBus& bus, uint32_t pos) { return FrameAt(bus.base, pos); }
inline uint32_t BusBytes(const MixBus& bus) { return RingBytes(bus.base, bus.end); }

void AddAuxSends(int mixer, int input, int post);
void ApplyXyPanner(int channel);
void AddInputToOutputBuses(int mixer, int input);
void AddReturnToOutputBuses(int mixer, int channel);

// =============================================================================================
// Chains of the mix pass, in their order
// =============================================================================================
extern int32_t gFohInputDone[ENGINE_INPUTS];
void ProcessFohInputs();
void ProcessMonInputs();
void ProcessFohAuxMasters();
void ProcessMonAuxMasters();
void ProcessFohReturns();
void ProcessMonReturns();
void ProcessFohSubOutputs();
void ProcessMonSubOutputs();
void ProcessFohMainOutputs();
void ProcessMonMainOutputs();
void ProcessDeviceOutputs();
void FillDeviceRingsSilence();
void RouteAuxMaster(int mixer, int aux);
void SumSubOutputToMains(int mixer, int output);
void RouteMainOutput(int mixer, int output);

// =============================================================================================
// Stages of the equaliser, dynamics, effect patches, VST instruments, meters and recorder
// link: called here, filled in by their own work (each does nothing until then).
// =============================================================================================
void ApplyChannelEq(int mixer, int input);
void ApplyDynamics(int mixer, int input);
void RunPreFxPatch(int mixer, int channel);
void RunPostFxPatch(int mixer, int channel);
void RunSoloFxPatch(int bus);
void InsertVstiOutput(int input);
void AccumulateMeter(int mixer, int meterIndex);
// Copies the stage block into the recorder link's record slot of recordMap entry `mapIndex`.
void CopyStageToLinkRecord(int mapIndex);
// Tap write feed of the link record (input's record slot).
void FeedLinkRecordTap(int input);
// End-of-pass advance of the recorder link's record and play positions.
void AdvanceLinkPositions();

// =============================================================================================
// Sources of keys and side chains
// =============================================================================================
// Another input's source block at its ring read position, with that input's channel mode
// applied (over `bytes` / 8 frames); silence unless the input is live and has a ring.
void CopyInputSource(StereoFrame* dst, int mixer, int input, uint32_t frames, uint32_t bytes);

// =============================================================================================
// Stage timing (benchmarks): exclusive time per stage family while gStageTimingOn is set
// =============================================================================================
enum StageTimer : int32_t { ST_EQ, ST_DYNAMICS, ST_SENDS, ST_TAPS, ST_METERS, ST_OUTPUT, ST_COUNT };
extern int32_t gStageTimingOn;
extern uint64_t gStageTicks[ST_COUNT];  // time-stamp counter ticks
extern int32_t gStageTimerCurrent;      // -1 outside every timed stage
extern uint64_t gStageTimerStart;
inline uint64_t StageClock() { return __builtin_ia32_rdtsc(); }
// Charges the time inside a stage to it, and not to an enclosing timed stage.
class StageTimerScope {
 public:
  explicit StageTimerScope(StageTimer t) {
    if (!gStageTimingOn) return;
    const uint64_t now = StageClock();
    if (gStageTimerCurrent >= 0) gStageTicks[gStageTimerCurrent] += now - gStageTimerStart;
    outer_ = gStageTimerCurrent;
    gStageTimerCurrent = t;
    gStageTimerStart = now;
    active_ = true;
  }
  ~StageTimerScope() {
    if (!active_) return;
    const uint64_t now = StageClock();
    gStageTicks[gStageTimerCurrent] += now - gStageTimerStart;
    gStageTimerCurrent = outer_;
    gStageTimerStart = now;
  }
  StageTimerScope(const StageTimerScope&) = delete;
  StageTimerScope& operator=(const StageTimerScope&) = delete;

 private:
  int32_t outer_ = -1;
  bool active_ = false;
};
