// Input channel chains: FOH inputs from their input rings, MON inputs from the FOH taps.
#include <atomic>

#include "engine/mix/mix.h"
#include "files/files.h"
#include "model/model.h"

int32_t gFohInputDone[ENGINE_INPUTS];

// ============================================================================================
// Taps
// ============================================================================================
// A tap that no MON input copies is not written: nobody would read it.
void WriteTapPointNow(int tap, int input) {
  StageTimerScope timer(ST_TAPS);
  if (StageIdle()) return;
  if (gTapRead[tap][input]) CopyFrames(TapBuffer(tap, input), gStageBuffer, gStageFrames);
  if (gLinkActive && tap == gLinkRecordTap) FeedLinkRecordTap(input);
}

void ClearTapPoint(int tap, int input, uint32_t frames) {
  if (frames == 0) return;
  ZeroFrames(TapBuffer(tap, input), frames);
}

namespace {

void SetStageBlock() {
  gStageFrames = gFramesPerBlock;
  gStageBytes = gBytesPerBlock;
  gStageBuffer = MixWorkBuffer();
}

void Meter(int mixer, int channel, int32_t point) {
  if (gInputMeterTap == point) AccumulateMeter(mixer, channel);
}

void EqDynPair(int ch) {
  if (gDynBeforeEq[ch]) {
    ApplyDynamics(0, ch);
    WriteTapPoint(TAP_FOH_POST_DYN, ch);
    ApplyChannelEq(0, ch);
    WriteTapPoint(TAP_FOH_POST_EQ, ch);
  } else {
    ApplyChannelEq(0, ch);
    WriteTapPoint(TAP_FOH_POST_EQ, ch);
    ApplyDynamics(0, ch);
    WriteTapPoint(TAP_FOH_POST_DYN, ch);
  }
}

// The head of the FOH chain in its two orders; a link play channel enters at post-trim.
void FohHead(int ch, bool fromPostTrim) {
  const bool preFxFirst = gPreFxBeforeEqDyn[ch] != 0;
  if (!fromPostTrim) {
    ApplyChannelMode(0, ch, CP_IN_MODE);
    if (preFxFirst) {
      InsertVstiOutput(ch);
      RunPreFxPatch(0, ch);
    }
    WriteTapPoint(TAP_FOH_SOURCE, ch);
    ApplyTrim(0, ch, CP_IN_TRIM);
  }
  WriteTapPoint(TAP_FOH_POST_TRIM, ch);
  ApplyPolarity(0, ch, CP_IN_POLARITY);
  ApplySwap(0, ch, CP_IN_SWAP);
  Meter(0, ch, METER_TAP_SRC);
  EqDynPair(ch);
  if (!preFxFirst) {
    InsertVstiOutput(ch);
    RunPreFxPatch(0, ch);
  }
}

void FohTail(int ch) {
  if (gSoloMode == SOLO_BUS_PRE || gSoloMode == SOLO_BUS_PRE_IN_POST_OUT) FeedSoloBuses(0, ch);
  Meter(0, ch, METER_TAP_PRE_FADER);
  ApplyInputMute(0, ch);
  WriteTapPoint(TAP_FOH_PRE_FADER, ch);
  AddAuxSends(0, ch, 0);
  ApplyFader(0, ch);
  ApplyPan(0, ch);
  RunPostFxPatch(0, ch);
  WriteTapPoint(TAP_FOH_POST_FADER, ch);
  AddAuxSends(0, ch, 1);
  if (gSoloMode == SOLO_BUS_POST || gSoloMode == SOLO_BUS_POST_IN_PRE_OUT) FeedSoloBuses(0, ch);
  ApplyPostSendSoloMute(0, ch);
  Meter(0, ch, METER_TAP_POST_FADER);
  ApplyXyPanner(ch);
  AddInputToOutputBuses(0, ch);
}

constexpr int32_t LINK_SOURCE_BASE = 0x1000;

}  // namespace

// ============================================================================================
// FOH inputs
// ============================================================================================
// Before any chain of the pass: which inputs run, and the block each one uses in this pass (its
// ring's read position, taken once, so that keys and side chains read the same block whichever
// thread and order the chains run in).
void PrepareInputPass() {
  // Only an input that completes in this pass feeds its MON inputs; one that left the list
  // would otherwise leave its flag set and the MON chains would replay its last tap block.
  for (int32_t& done : gFohInputDone) done = 0;
  // Keys and side chains may read any listed input with a source, before or after it runs.
  for (int32_t& live : gInputLive) live = 0;
  for (uint32_t& pos : gInputBlockPos) pos = INPUT_BLOCK_NONE;
  for (int i = 0; i < ENGINE_INPUTS && gInputList[0][i] != -1; ++i) {
    const int ch = gInputList[0][i];
    if (ch < 0 || ch >= ENGINE_INPUTS) continue;
    gInputLive[ch] = gInputSourceList[0][i] != -1 ? 1 : 0;
    const InputRing& ring = gInputRings[ch];
    const uint32_t written = std::atomic_ref<const uint32_t>(ring.writePos).load(std::memory_order_acquire);
    if (gInputLive[ch] && ring.readPos != written) gInputBlockPos[ch] = ring.readPos;
  }
}

// FOH inputs at positions first to last - 1 of the FOH list.
void RunFohInputRange(int first, int last) {
  for (int i = first; i < last && i < ENGINE_INPUTS && gInputList[0][i] != -1; ++i) {
    const int ch = gInputList[0][i];
    const int32_t s = gInputSourceList[0][i];
    if (ch < 0 || ch >= ENGINE_INPUTS) continue;
    int32_t playTap = -1;
    SetStageBlock();
    InputRing& ring = gInputRings[ch];
    const uint32_t pos = gInputBlockPos[ch];
    const bool silent = pos == INPUT_BLOCK_NONE;
    if (s != -1 && s >= LINK_SOURCE_BASE) {
      playTap = gLinkPlayTap;
      if (playTap != 0) ClearTapPoint(TAP_FOH_SOURCE, ch, gStageFrames);
      if (playTap != 0 && playTap != 1)
        for (int t = TAP_FOH_POST_TRIM; t <= TAP_FOH_POST_DYN; ++t) ClearTapPoint(t, ch, gStageFrames);
    }
    if (silent) {
      ZeroFrames(gStageBuffer, gStageFrames);
    } else {
      if (gBytesPerBlock == 0) continue;
      CopyFrames(gStageBuffer, FrameAt(ring.base, pos), gStageFrames);
    }
    if (playTap == 1) FohHead(ch, true);
    else if (playTap != 4) FohHead(ch, false);
    FohTail(ch);
    if (!silent) ring.readPos = AdvanceRingPos(pos, gStageBytes, RingBytes(ring.base, ring.end));
    std::atomic_ref<int32_t>(gFohInputDone[ch]).store(1, std::memory_order_relaxed);
    MarkFohInputPassed(ch);
    if (gStopReason) return;
  }
}

void ProcessFohInputs() {
  PrepareInputPass();
  RunFohInputRange(0, ENGINE_INPUTS);
}

// ============================================================================================
// MON inputs
// ============================================================================================
void RunMonInputs(int m) {
  const bool mon1 = m == 1;
  for (int i = 0; i < ENGINE_INPUTS && gInputList[m][i] != -1; ++i) {
    const int ch = gInputList[m][i];
    const int32_t t = gInputSourceList[m][i];
    if (ch < 0 || ch >= ENGINE_INPUTS || t < 0 || t >= TAP_POINTS) continue;
    WaitForFohInput(ch);
    if (t >= TAP_MON1_PRE_EQ && !mon1) WaitForMon1Input(ch);
    if (std::atomic_ref<int32_t>(gFohInputDone[ch]).load(std::memory_order_relaxed) != 1) continue;
    SetStageBlock();
    if (gBytesPerBlock == 0) continue;
    CopyFrames(gStageBuffer, TapBuffer(t, ch), gStageFrames);
    ApplyChannelMode(m, ch, CP_IN_MODE);
    ApplyTrim(m, ch, CP_IN_TRIM);
    ApplyPolarity(m, ch, CP_IN_POLARITY);
    ApplySwap(m, ch, CP_IN_SWAP);
    Meter(m, ch, METER_TAP_SRC);
    if (mon1) WriteTapPoint(TAP_MON1_PRE_EQ, ch);
    ApplyChannelEq(m, ch);
    if (mon1) WriteTapPoint(TAP_MON1_POST_EQ, ch);
    ApplyDynamics(m, ch);
    if (mon1) WriteTapPoint(TAP_MON1_POST_DYN, ch);
    RunPreFxPatch(m, ch);
    if (gSoloMode == SOLO_BUS_PRE || gSoloMode == SOLO_BUS_PRE_IN_POST_OUT) FeedSoloBuses(m, ch);
    Meter(m, ch, METER_TAP_PRE_FADER);
    ApplyInputMute(m, ch);
    if (mon1) WriteTapPoint(TAP_MON1_PRE_FADER, ch);
    AddAuxSends(m, ch, 0);
    ApplyFader(m, ch);
    ApplyPan(m, ch);
    RunPostFxPatch(m, ch);
    if (mon1) WriteTapPoint(TAP_MON1_POST_FADER, ch);
    AddAuxSends(m, ch, 1);
    if (gSoloMode == SOLO_BUS_POST || gSoloMode == SOLO_BUS_POST_IN_PRE_OUT) FeedSoloBuses(m, ch);
    ApplyPostSendSoloMute(m, ch);
    Meter(m, ch, METER_TAP_POST_FADER);
    AddInputToOutputBuses(m, ch);
    if (mon1) MarkMon1InputPassed(ch);
    if (gStopReason) return;
  }
}

void ProcessMonInputs() {
  for (int m = 1; m < ENGINE_MIXERS; ++m) {
    RunMonInputs(m);
    if (gStopReason) return;
  }
}
