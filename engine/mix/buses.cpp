// The summing buses: the contribution and read protocol, the aux sends, the FOH XY panner
// and the output assigns.
#include "engine/mix/mix.h"
#include "model/model.h"

namespace {

// Sums stage blocks into ring buses and hands each finished cycle to its reader. A contributor
// asks BusRegion for its target: the bus itself, zeroed by the first contribution of the cycle, or
// in a shared pool pass a partial block in the thread's own context. MergePartialBuses later folds
// those partials into the real buses, and only then can BusTakeCycle see them. Aux sends, output
// assigns and the XY panner go through this path with their own gains. The positions of a bus
// carry the protocol: clearedPos one block ahead of writePos means the current cycle holds data.
int32_t ClampIndex(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// Where a bus that several threads feed in a pool pass takes this thread's contributions: its
// partial block in the thread's context (-1: the bus itself).
int PartialBusIndex(const MixBus& bus, const MixContext& c) {
  // The bus is recognised by its address inside the global arrays. Solo and device buses have a
  // partial whenever this is asked, mixer 0's aux and output buses only with partialFoh set; buses
  // of other mixers give -1 and are written directly.
  const MixBus* b = &bus;
  if (b >= gSoloBuses && b < gSoloBuses + 2) return PARTIAL_SOLO + static_cast<int>(b - gSoloBuses);
  if (b >= gDeviceBuses && b < gDeviceBuses + SERVED_OUT_DEVICES) return PARTIAL_DEVICE + static_cast<int>(b - gDeviceBuses);
  if (!c.partialFoh) return -1;
  if (b >= gAuxBuses[0] && b < gAuxBuses[0] + ENGINE_AUX_MASTERS) return PARTIAL_FOH_AUX + static_cast<int>(b - gAuxBuses[0]);
  if (b >= gOutputBuses[0] && b < gOutputBuses[0] + ENGINE_OUTPUTS) return PARTIAL_FOH_OUT + static_cast<int>(b - gOutputBuses[0]);
  return -1;
}

// The bus region of this cycle, zeroed by its first contributor.
StereoFrame* BusRegion(MixBus& bus) {
  MixContext& c = ThisMixContext();
  if (c.partialShared) {
    const int index = PartialBusIndex(bus, c);
    if (index >= 0) {
      StereoFrame* partial = c.partial + static_cast<size_t>(index) * MAX_BLOCK_FRAMES;
      // The flag does for a partial what clearedPos does for a bus: first use zeroes the block,
      // and the merge drops the flag so that the next use starts from silence.
      if (!c.partialUsed[index]) {
        ZeroFrames(partial, gStageFrames);
        c.partialUsed[index] = 1;
      }
      return partial;
    }
  }
  // Equal positions mean nobody has added in this cycle yet. Zeroing removes what the ring held a
  // lap ago, and moving clearedPos one block on makes later contributors add instead of wiping the
  // earlier sum.
  if (bus.writePos == bus.clearedPos) {
    ZeroFrames(BusAt(bus, bus.writePos), gStageFrames);
    bus.clearedPos = AdvanceRingPos(bus.writePos, gStageBytes, BusBytes(bus));
  }
  return BusAt(bus, bus.writePos);
}

}  // namespace

// Adds the partials of every context into their buses, in context order, and empties them.
void MergePartialBuses(int first, int last, int contexts) {
  // The clearing and adding below use the stage sizes, so this call sets them itself. It reads the
  // partials of other contexts, whose contributors must have finished by then.
  gStageFrames = gFramesPerBlock;
  gStageBytes = gBytesPerBlock;
  for (int t = 0; t < contexts; ++t) {
    MixContext& c = gMixContexts[t];
    for (int index = first; index < last; ++index) {
      if (!c.partialUsed[index]) continue;
      c.partialUsed[index] = 0;
      MixBus& bus = index >= PARTIAL_DEVICE ? gDeviceBuses[index - PARTIAL_DEVICE]
                    : index >= PARTIAL_SOLO ? gSoloBuses[index - PARTIAL_SOLO]
                    : index >= PARTIAL_FOH_OUT ? gOutputBuses[0][index - PARTIAL_FOH_OUT]
                                               : gAuxBuses[0][index - PARTIAL_FOH_AUX];
      if (bus.writePos == bus.clearedPos) {
        ZeroFrames(BusAt(bus, bus.writePos), gStageFrames);
        bus.clearedPos = AdvanceRingPos(bus.writePos, gStageBytes, BusBytes(bus));
      }
      AddFrames(BusAt(bus, bus.writePos), c.partial + static_cast<size_t>(index) * MAX_BLOCK_FRAMES, gStageFrames);
    }
  }
}

void BusContribute(MixBus& bus, int32_t level, int32_t leftPan, int32_t rightPan) {
  StereoFrame* dst = BusRegion(bus);
  AddScaledFrames(dst, gStageBuffer, gStageFrames, level, leftPan, rightPan);
}

// With 512-byte blocks and all positions at 0, the first contribution sets clearedPos to 512; this
// call moves writePos to 512, and the caller reads at 0 and advances readPos to 512. Without a
// contribution clearedPos still equals readPos. A caller that does not advance readPos would take
// the same cycle again.
bool BusTakeCycle(MixBus& bus) {
  if (bus.clearedPos == bus.readPos) return false;
  bus.writePos = bus.clearedPos;
  return true;
}

// ============================================================================================
// Aux sends
// ============================================================================================
void AddAuxSends(int mixer, int input, int post) {
  StageTimerScope timer(ST_SENDS);
  if (StageIdle()) return;
  const int32_t* w = gEngineParams[mixer][input];
  for (int k = 0; k < ENGINE_AUX_MASTERS; ++k) {
    const int base = CP_IN_AUX1_PAN + 5 * k;
    // A send is added only by the call whose post equals its own pre/post word, so one call never
    // covers both kinds.
    if (w[base + 2] != 1 || w[base + 3] != post) continue;
    const int32_t p = w[base];
    int32_t left = FIXED_UNITY, right = FIXED_UNITY;
    // 160 is the centre, where both sides stay at unity. p = 200 scales only the left, by entry
    // 320 - 200 = 120; p = 40 scales only the right, by entry 40. The clamp keeps an out-of-range
    // pan inside the table.
    if (p > 160) left = gBalanceTable[ClampIndex(320 - p, BALANCE_INDEX_MAX)];
    else if (p < 160) right = gBalanceTable[ClampIndex(p, BALANCE_INDEX_MAX)];
    const int32_t level = gGainTable[ClampIndex(w[base + 1], GAIN_INDEX_MAX)];
    BusContribute(gAuxBuses[mixer][k], level, left, right);
  }
}

// ============================================================================================
// Output assigns
// ============================================================================================
namespace {
void AddToAssignedOutputs(int mixer, int channel, int firstAssign) {
  if (StageIdle()) return;
  const int32_t* w = gEngineParams[mixer][channel];
  for (int n = 0; n < ENGINE_OUTPUTS; ++n)
    if (w[firstAssign + n] != 0) BusContributeUnscaled(gOutputBuses[mixer][n]);
}
}  // namespace

void AddInputToOutputBuses(int mixer, int input) {
  StageTimerScope timer(ST_SENDS);
  AddToAssignedOutputs(mixer, input, CP_IN_ASSIGN_OUT1);
}

void AddReturnToOutputBuses(int mixer, int channel) {
  StageTimerScope timer(ST_SENDS);
  AddToAssignedOutputs(mixer, channel, CP_RTN_ASSIGN_OUT1);
}

// ============================================================================================
// XY panner
// ============================================================================================
namespace {

struct XyBusShape {
  int a, b, c;            // gain ramps 0-7, or -1 (fixed 0) for A/B, 8/9 = level ramps for C
  int nodeLeft, nodeRight;  // node-cancel switches 0-7, -1 none
};
// Rows 0 to 2 share ramps 0 and 1 as A and B. Rows 4 and 5 hold A and B at 0, so neither is ever
// at unity and both sides take C alone.
const XyBusShape kXyBuses[6] = {
    {0, 1, 2, 0, 2}, {0, 1, 3, 3, 4}, {0, 1, 4, 5, 7}, {5, 6, 7, 1, 6}, {-1, -1, 8, -1, -1}, {-1, -1, 9, -1, -1},
};

LevelRamp& XyRamp(int index, int channel) {
  return index < XY_GAIN_RAMPS ? gXyGainRamp[index][channel] : gXyLevelRamp[index - XY_GAIN_RAMPS][channel];
}

// Whether stepping the ramp leaves it as it is (then it stays so for the whole block).
bool Settled(const LevelRamp& r) {
  LevelRamp next = r;
  StepRamp(next);
  return next.current == r.current;
}

void XyContribute(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames, LevelRamp& A,
                  LevelRamp& B, LevelRamp& C, bool cancelLeft, bool cancelRight) {
  if (Settled(A) && Settled(B) && Settled(C)) {
    // Fixed gains: the left side takes C, then A while B is at unity; the right side C, then B
    // while A is at unity; a cancelled side adds nothing.
    const int32_t left = cancelLeft ? 0 : B.current == FIXED_UNITY ? A.current : FIXED_UNITY;
    const int32_t right = cancelRight ? 0 : A.current == FIXED_UNITY ? B.current : FIXED_UNITY;
    AddScaledFrames(dst, src, frames, C.current, left, right);
    return;
  }
  for (uint32_t i = 0; i < frames; ++i) {
    int32_t l = cancelLeft ? 0 : src[i].left;
    if (C.current != FIXED_UNITY) l = MulGain(l, C.current);
    // A moves only on frames where B is at unity, and B only where A is. The left side runs first,
    // so if A reaches unity in this frame, the right side already sees it and applies and steps B
    // in the same frame.
    if (B.current == FIXED_UNITY) {
      if (A.current != FIXED_UNITY) l = MulGain(l, A.current);
      StepRamp(A);
    }
    dst[i].left = WrapAdd(dst[i].left, l);
    int32_t r = cancelRight ? 0 : src[i].right;
    if (C.current != FIXED_UNITY) r = MulGain(r, C.current);
    if (A.current == FIXED_UNITY) {
      if (B.current != FIXED_UNITY) r = MulGain(r, B.current);
      StepRamp(B);
    }
    dst[i].right = WrapAdd(dst[i].right, r);
    StepRamp(C);
  }
}

}  // namespace

void ApplyXyPanner(int channel) {
  StageTimerScope timer(ST_SENDS);
  if (StageIdle()) return;
  const bool isInput = channel < ENGINE_FIRST_RETURN;
  const int32_t* w = gEngineParams[0][channel];
  if (w[isInput ? int{CP_IN_XY_IN} : int{CP_RTN_XY_IN}] == 0) return;
  const int firstNode = isInput ? int{CP_IN_XY_NODE1_CANCEL} : int{CP_RTN_XY_NODE1_CANCEL};
  bool savedAB = false;
  LevelRamp firstA{}, firstB{};
  for (int i = 0; i < ENGINE_OUTPUTS && gOutputList[0][i] != -1; ++i) {
    const int o = gOutputList[0][i];
    if (o < 0 || o >= ENGINE_OUTPUTS) continue;
    const int32_t* ow = gEngineParams[0][ENGINE_FIRST_OUTPUT + o];
    int type = -1;
    // The lowest assign word equal to 1 decides: with the second and fifth set, type is 1.
    for (int n = 0; n < 6 && type < 0; ++n)
      if (ow[CP_OUT_XY_ASSIGN1 + n] == 1) type = n;
    if (type < 0) continue;
    const XyBusShape& s = kXyBuses[type];
    LevelRamp A = s.a < 0 ? LevelRamp{0, 0, 0} : XyRamp(s.a, channel);
    LevelRamp B = s.b < 0 ? LevelRamp{0, 0, 0} : XyRamp(s.b, channel);
    // C is a reference, so its steps stay in the stored ramp; A and B are copies and need the
    // write-back below.
    LevelRamp& C = XyRamp(s.c, channel);
    const bool cancelLeft = s.nodeLeft >= 0 && w[firstNode + s.nodeLeft] != 0;
    const bool cancelRight = s.nodeRight >= 0 && w[firstNode + s.nodeRight] != 0;
    // The region is claimed even when both sides are cancelled, so the bus still counts as having
    // a cycle.
    StereoFrame* dst = BusRegion(gOutputBuses[0][o]);
    XyContribute(dst, gStageBuffer, gStageFrames, A, B, C, cancelLeft, cancelRight);
    if (type == 3) {
      XyRamp(s.a, channel).current = A.current;
      XyRamp(s.b, channel).current = B.current;
    } else if (type < 3 && !savedAB) {
      // Types 0 to 2 each start from the same stored A and B and step them alike, so the first
      // result stands for all. Storing it inside the loop would make the next such output start a
      // block too far along.
      firstA = A;
      firstB = B;
      savedAB = true;
    }
  }
  if (savedAB) {
    gXyGainRamp[0][channel].current = firstA.current;
    gXyGainRamp[1][channel].current = firstB.current;
  }
}
