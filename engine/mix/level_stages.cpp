// Gain, pan, mute and solo blocks: the ramped fader and pan, the mute ramp with the
// solo-in-place cut and the per-MON dim, the solo feeds and the reading of the solo buses.
#include "engine/mix/mix.h"
#include "model/model.h"

// Selects how solo works. SOLO_IN_PLACE makes the mute stages cut what is not soloed and leaves
// the solo buses unfed and unread; the other modes feed the buses.
int32_t gSoloMode = SOLO_BUS_PRE;
int32_t gOutputSoloAtPostFx = 0;
int32_t gSoloBusOutDevice[2] = {0, 0};
// Gain table indexes, where 320 is unity.
int32_t gSoloBusLevel[2] = {320, 320};
// Mixer and channel of the output whose fader each bus follows; -1 means none.
int32_t gSoloChaseOutput[2][2] = {{-1, -1}, {-1, -1}};
int32_t gFohSoloBusOn = 0;
int32_t gMonSoloBusOn = 0;
int32_t gSoloFollow = 0;
// Passes for which a bus's effects still run after the bus goes off, reloaded from
// gSoloFxHoldReload on each read while it is on.
uint32_t gSoloFxHold[2] = {0, 0};
uint32_t gSoloFxHoldReload = 0;
// Indexed by solo group, then by channel class; a value other than 0 means that something in that
// class is soloed.
int32_t gSoloTotals[3][3];

// ============================================================================================
// Ramped gain
// ============================================================================================
namespace {

// A settled ramp costs one plain gain, or nothing at unity. StepRamp clamps on the target, so a
// moving ramp lands on it exactly and this equality test is reliable.
void ApplyRamp(LevelRamp& r) {
  if (r.current == r.target) {
    if (r.current != FIXED_UNITY) ScaleFrames(gStageBuffer, gStageFrames, r.current);
    return;
  }
  RampFrames(gStageBuffer, gStageFrames, &r);
}

// One side of a pan: settled -> plain gain; moving -> ramps only while the other side is unity.
void ApplyPanSide(int32_t* samples, LevelRamp& side, const LevelRamp& other) {
  if (side.current == side.target) {
    if (side.current != FIXED_UNITY) ScaleSide(samples, gStageFrames, side.current);
  } else if (other.current == FIXED_UNITY) {
    RampSide(samples, gStageFrames, &side);
  }
}

// The left side runs first, so the right side's test sees the left gain as this block leaves it.
void ApplyPanRamps(LevelRamp& left, LevelRamp& right) {
  ApplyPanSide(&gStageBuffer->left, left, right);
  ApplyPanSide(&gStageBuffer->right, right, left);
}

// A settled mute never multiplies: unity passes, anything else cuts.
int ApplyMuteRamp(LevelRamp& m) {
  if (m.current == m.target) {
    if (m.current == FIXED_UNITY) return 0;
    ZeroFrames(gStageBuffer, gStageFrames);
    return 1;
  }
  // A moving ramp reports 0 even in the block that reaches silence; the cut is reported from the
  // next block on.
  RampFrames(gStageBuffer, gStageFrames, &m);
  return 0;
}

int32_t Total(int group, int cls) { return gSoloTotals[group][cls]; }
int32_t Counter(int group, int mixer, int channel) { return gSoloCounters[group][mixer][channel]; }

void Cut() { ZeroFrames(gStageBuffer, gStageFrames); }
// Two bits down is a quarter of the level, about 12 dB: 4000 becomes 1000.
void Dim() { ShiftFramesRight(gStageBuffer, gStageFrames, 2); }

}  // namespace

// The ramp lives per channel and carries over between blocks, so a second call in the same block
// would move it twice as fast.
void ApplyFader(int mixer, int channel) {
  if (StageIdle()) return;
  ApplyRamp(gFaderRamp[mixer][channel]);
}

void ApplyAuxMasterFader(int mixer, int aux) {
  if (StageIdle()) return;
  ApplyRamp(gAuxMasterFaderRamp[mixer][aux]);
}

void ApplyPan(int mixer, int channel) {
  if (StageIdle()) return;
  ApplyPanRamps(gPanLeftRamp[mixer][channel], gPanRightRamp[mixer][channel]);
}

void ApplyAuxMasterPan(int mixer, int aux) {
  if (StageIdle()) return;
  ApplyPanRamps(gAuxMasterPanLeftRamp[mixer][aux], gAuxMasterPanRightRamp[mixer][aux]);
}

// ============================================================================================
// Mute stages
// ============================================================================================
// The per-MON dim lowers a channel that is not soloed; a muted channel stays muted under it,
// so the mute ramp still follows the dim.
int ApplyInputMute(int mixer, int input) {
  if (StageIdle()) return 0;
  // With a return soloed this early cut is skipped, because it would also silence the aux sends
  // that feed the return. ApplyPostSendSoloMute makes the cut after the sends.
  if (Total(SOLO_GROUP_FOH, SOLO_CLASS_INPUTS) != 0 && Counter(SOLO_GROUP_FOH, mixer, input) == 0 &&
      Total(SOLO_GROUP_FOH, SOLO_CLASS_RETURNS) == 0 && gSoloMode == SOLO_IN_PLACE) {
    Cut();
    return 1;
  }
  int dimmed = 0;
  if (Total(SOLO_GROUP_PER_MON, SOLO_CLASS_INPUTS) != 0 && gPerMonSoloTotal[mixer] != 0 &&
      Counter(SOLO_GROUP_PER_MON, mixer, input) == 0 && Total(SOLO_GROUP_PER_MON, SOLO_CLASS_RETURNS) == 0) {
    Dim();
    dimmed = 1;
  }
  // The ramp call must run whether or not the block was dimmed, so that a mute keeps moving. The
  // result is 1 when the block was cut or dimmed.
  return ApplyMuteRamp(gMuteRamp[mixer][input]) | dimmed;
}

// Follows the total of the inputs: an input soloed in place also cuts each return that is not
// soloed itself.
int ApplyReturnMute(int mixer, int channel) {
  if (StageIdle()) return 0;
  if (Total(SOLO_GROUP_FOH, SOLO_CLASS_INPUTS) != 0 && Counter(SOLO_GROUP_FOH, mixer, channel) == 0 &&
      gSoloMode == SOLO_IN_PLACE) {
    Cut();
    return 1;
  }
  int dimmed = 0;
  if (Total(SOLO_GROUP_PER_MON, SOLO_CLASS_INPUTS) != 0 && gPerMonSoloTotal[mixer] != 0 &&
      Counter(SOLO_GROUP_PER_MON, mixer, channel) == 0) {
    Dim();
    dimmed = 1;
  }
  return ApplyMuteRamp(gMuteRamp[mixer][channel]) | dimmed;
}

int ApplyOutputMute(int mixer, int channel) {
  if (StageIdle()) return 0;
  if (Total(SOLO_GROUP_FOH, SOLO_CLASS_OUTPUTS) != 0 && Counter(SOLO_GROUP_FOH, mixer, channel) == 0 &&
      gSoloMode == SOLO_IN_PLACE) {
    Cut();
    return 1;
  }
  return ApplyMuteRamp(gMuteRamp[mixer][channel]);
}

// Must come after the aux sends of the channel: unsoloed inputs leave the direct path here while
// what they sent to the soloed return stays.
int ApplyPostSendSoloMute(int mixer, int input) {
  if (StageIdle()) return 0;
  if (Total(SOLO_GROUP_FOH, SOLO_CLASS_RETURNS) != 0 && Counter(SOLO_GROUP_FOH, mixer, input) == 0 &&
      gSoloMode == SOLO_IN_PLACE) {
    Cut();
    return 1;
  }
  if (Total(SOLO_GROUP_PER_MON, SOLO_CLASS_RETURNS) != 0 && Counter(SOLO_GROUP_PER_MON, mixer, input) == 0) {
    Dim();
    return 1;
  }
  return 0;
}

// ============================================================================================
// Solo buses
// ============================================================================================
namespace {

// Channel numbers run inputs first, then returns, then outputs, so two comparisons find the class.
int SoloOffsetWord(int channel) {
  if (channel < ENGINE_FIRST_RETURN) return CP_IN_SOLO_OFFSET;
  if (channel < ENGINE_FIRST_OUTPUT) return CP_RTN_SOLO_OFFSET;
  return CP_OUT_SOLO_OFFSET;
}

int32_t ClampGainIndex(int32_t v) { return v < 0 ? 0 : v > GAIN_INDEX_MAX ? GAIN_INDEX_MAX : v; }

void ReadSoloBus(int bus, int32_t busOn) {
  int32_t level = gSoloBusLevel[bus];
  const int32_t chaseMixer = gSoloChaseOutput[bus][0];
  const int32_t chaseChannel = gSoloChaseOutput[bus][1];
  // The chased fader counts as its distance from unity: level 300 with the fader at 310 gives 290.
  // An index of -1 fails the range test and leaves the level alone.
  if (chaseMixer >= 0 && chaseMixer < ENGINE_MIXERS && chaseChannel >= ENGINE_FIRST_OUTPUT &&
      chaseChannel < ENGINE_CHANNELS)
    level += gEngineParams[chaseMixer][chaseChannel][CP_OUT_FADER] - 320;
  level = ClampGainIndex(level);
  if (gSoloMode == SOLO_IN_PLACE) return;
  MixBus& b = gSoloBuses[bus];
  if (busOn) {
    gSoloFxHold[bus] = gSoloFxHoldReload;
    // Equal positions mean that nobody fed the bus in this cycle, so the block is silence and the
    // effects are not called.
    if (b.writePos == b.clearedPos) {
      ZeroFrames(gStageBuffer, gStageFrames);
      return;
    }
    CopyFrames(gStageBuffer, BusAt(b, b.readPos), gStageFrames);
    RunSoloFxPatch(bus);
    // The level comes after the effects, so turning the solo level does not change what they
    // receive.
    if (level != 320) ScaleFrames(gStageBuffer, gStageFrames, gGainTable[level]);
    // Marks the cycle as taken; without it the next read would see contributions that are not
    // there.
    b.writePos = b.clearedPos;
    b.readPos = AdvanceRingPos(b.readPos, gStageBytes, BusBytes(b));
    return;
  }
  // A bus that is off drops what was fed to it, so no old audio plays when it is switched on.
  b.writePos = b.readPos = b.clearedPos;
  if (gSoloFxHold[bus] != 0) {
    --gSoloFxHold[bus];
    // RunSoloFxPatch works on gStageBuffer, so the pointer is lent to a silent scratch block. It
    // must be restored, or later stages would work on the scratch block instead of the caller's.
    StereoFrame* saved = gStageBuffer;
    gStageBuffer = gSoloFxScratch;
    ZeroFrames(gSoloFxScratch, gStageFrames);
    RunSoloFxPatch(bus);
    gStageBuffer = saved;
  }
}

}  // namespace

void FeedSoloBuses(int mixer, int channel) {
  if (StageIdle() || gSoloMode == SOLO_IN_PLACE) return;
  int32_t offset = gEngineParams[mixer][channel][SoloOffsetWord(channel)];
  // A word of 0 counts as unity here, not as the lowest table index.
  if (offset == 0) offset = 320;
  const int32_t gain = gGainTable[ClampGainIndex(offset)];
  if (Counter(SOLO_GROUP_FOH, mixer, channel) != 0) BusContribute(gSoloBuses[SOLO_BUS_FOH], gain, FIXED_UNITY, FIXED_UNITY);
  if (Counter(SOLO_GROUP_MON, mixer, channel) != 0) BusContribute(gSoloBuses[SOLO_BUS_MON], gain, FIXED_UNITY, FIXED_UNITY);
}

// While idle, neither the bus positions nor the effect hold count moves.
void ReadFohSoloBus() {
  if (StageIdle()) return;
  ReadSoloBus(SOLO_BUS_FOH, gFohSoloBusOn);
}

void ReadMonSoloBus() {
  if (StageIdle()) return;
  ReadSoloBus(SOLO_BUS_MON, gMonSoloBusOn);
}
