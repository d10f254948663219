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
// Mixing threads: the mix thread and its workers, each with a context of its own
// =============================================================================================
constexpr int MIX_MAX_THREADS = 16;
// Buses that several threads feed in one pass: each thread adds into a partial block of its
// own, and the partials are added into the bus in thread order (the sums wrap, so the order
// does not change a bit). FOH aux buses 0-5, FOH output buses 6-29, solo buses 30-31, device
// buses 32-55.
constexpr int PARTIAL_FOH_AUX = 0;
constexpr int PARTIAL_FOH_OUT = PARTIAL_FOH_AUX + ENGINE_AUX_MASTERS;
constexpr int PARTIAL_SOLO = PARTIAL_FOH_OUT + ENGINE_OUTPUTS;
constexpr int PARTIAL_DEVICE = PARTIAL_SOLO + 2;
constexpr int PARTIAL_BUSES = PARTIAL_DEVICE + SERVED_OUT_DEVICES;

enum StageTimer : int32_t { ST_EQ, ST_DYNAMICS, ST_SENDS, ST_TAPS, ST_METERS, ST_OUTPUT, ST_COUNT };

struct MixContext {
  StereoFrame* workBuffer;       // the block the chains process in place (null: gWorkBuffer)
  StereoFrame* keyBuffer;        // the dynamics key (null: gDynKeyBuf)
  int32_t* grPoints;             // gain-reduction points: 4 lists of grCapacity
  uint32_t grCapacity;
  uint32_t grPointCount;         // points of the last dynamics call
  int32_t grCountdownLeft;       // its meter countdown at the end
  int32_t* eqChunk;              // equaliser scratch: 3 sample chunks
  double* eqChunkY;              // and 3 chunks of y doubles
  StereoFrame* partial;          // PARTIAL_BUSES blocks of MAX_BLOCK_FRAMES frames
  int32_t partialUsed[PARTIAL_BUSES];
  int32_t partialShared;         // solo and device buses go to the partials
  int32_t partialFoh;            // and the FOH aux and output buses
  uint64_t stageTicks[ST_COUNT]; // stage timing: time-stamp counter ticks per family
};
extern MixContext gMixContexts[MIX_MAX_THREADS];
// The calling thread's context; null on every thread but the workers (they use context 0).
extern MIX_THREAD_LOCAL MixContext* gMixContext;
inline MixContext& ThisMixContext() {
  MixContext* c = gMixContext;
  return c != nullptr ? *c : gMixContexts[0];
}
inline StereoFrame* MixWorkBuffer() {
  MixContext* c = gMixContext;
  return c != nullptr ? c->workBuffer : gWorkBuffer;
}
inline StereoFrame* MixKeyBuffer() {
  MixContext* c = gMixContext;
  return c != nullptr ? c->keyBuffer : gDynKeyBuf;
}
constexpr uint32_t EQ_CHUNK_FRAMES = 256;
constexpr uint32_t EQ_CHUNK_WORDS = 2 * (EQ_CHUNK_FRAMES + 2);

// The pool. gMixThreadsRequested: 0 = as many threads as the processors allow, n = exactly n
// (tests and benchmarks); Force Single CPU always runs the pass on the mix thread alone.
extern int32_t gMixThreadsRequested;
extern int32_t gMixThreads;          // threads of the pool running (1: no workers)
extern int32_t gMixPassesParallel;   // passes run on the pool since the engine started
// The number of threads a pool would use now (1 = the pass runs serially).
int32_t MixThreadsWanted();
// Processors the workers may use: the engine's side of the machine, off the processors of the
// UI thread, the mix thread and the CPU-blocking threads (0: none).
uint64_t MixWorkerAffinityMask();
// Started with the engine, ended with it (UI thread): false when a worker did not start (the
// pass stays serial).
bool StartMixWorkers();
void StopMixWorkers();
void SetMixWorkerAffinities();
void FreeMixContexts();
// Whether this pass goes to the pool: workers running, no recorder-link bus destination in
// use, and a load worth the hand-out on which the pool has been faster than the serial pass
// (unless the thread count is requested).
bool MixPassParallel();
void ResetMixPassChoice();
// RunMixPass's steps from the inputs to the device outputs: in their order on the calling
// thread, or on the pool (RunMixPassOnPool) when MixPassParallel says so.
void RunMixPassChains();
void RunMixPassOnPool();
// Adds the partial blocks [first, last) of the first `contexts` contexts into their buses.
void MergePartialBuses(int first, int last, int contexts);
// The work of one pass, as the serial pass and the pool run it.
void PrepareInputPass();
void RunFohInputRange(int first, int last);
void RunMonInputs(int mixer);
void RunMixerAuxMasters(int mixer);
void RunMonReturns(int mixer);
void RunMixerOutputs(int mixer, bool subs);
// Waits of a pool pass (nothing in a serial pass): a tap is read only after it is written.
extern int32_t gMixPoolPass;  // 1 while a pass runs on the pool
void MarkFohInputPassed(int input);
void MarkMon1InputPassed(int input);
void WaitForFohInput(int input);
void WaitForMon1Input(int input);
void WaitForReturnTaps(int tap);

// =============================================================================================
// Stage timing (benchmarks): exclusive time per stage family while gStageTimingOn is set
// =============================================================================================
extern int32_t gStageTimingOn;
extern MIX_THREAD_LOCAL int32_t gStageTimerCurrent;  // -1 outside every timed stage
extern MIX_THREAD_LOCAL uint64_t gStageTimerStart;
inline uint64_t StageClock() { return __builtin_ia32_rdtsc(); }
// Ticks of a family summed over every context.
uint64_t StageTicks(int timer);
void ClearStageTicks();
// Charges the time inside a stage to it, and not to an enclosing timed stage.
class StageTimerScope {
 public:
  explicit StageTimerScope(StageTimer t) {
    if (!gStageTimingOn) return;
    const uint64_t now = StageClock();
    uint64_t* ticks = ThisMixContext().stageTicks;
    if (gStageTimerCurrent >= 0) ticks[gStageTimerCurrent] += now - gStageTimerStart;
    outer_ = gStageTimerCurrent;
    gStageTimerCurrent = t;
    gStageTimerStart = now;
    active_ = true;
  }
  ~StageTimerScope() {
    if (!active_) return;
    const uint64_t now = StageClock();
    ThisMixContext().stageTicks[gStageTimerCurrent] += now - gStageTimerStart;
    gStageTimerCurrent = outer_;
    gStageTimerStart = now;
  }
  StageTimerScope(const StageTimerScope&) = delete;
  StageTimerScope& operator=(const StageTimerScope&) = delete;

 private:
  int32_t outer_ = -1;
  bool active_ = false;
};
