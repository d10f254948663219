// Aux masters and returns: the aux masters read their buses and send to their destinations;
// the returns run their short chain into the output buses and leave the return taps.
#include "engine/mix/mix.h"
#include "model/model.h"

namespace {

// Renders aux masters and returns block by block through the shared stage globals. An aux master
// takes the cycle its bus has collected, passes fader and pan, and goes to a link record, a device
// bus or the feed of the return with the same number in the same mixer. A return loads that feed
// or, in the mixers above 0, possibly a tap, and runs its chain into the output buses. Mixer 0
// writes taps 0 and 1, mixer 1 taps 2 and 3. Work lists end at -1, and gStopReason is tested after
// each rendered channel.
void SetStageBlock(StereoFrame* buffer) {
  gStageFrames = gFramesPerBlock;
  gStageBytes = gBytesPerBlock;
  gStageBuffer = buffer;
}

void Meter(int mixer, int channel, int32_t point) {
  if (gInputMeterTap == point) AccumulateMeter(mixer, channel);
}

}  // namespace

void RunMixerAuxMasters(int mixer) {
  for (int i = 0; i < ENGINE_AUX_MASTERS && gAuxList[mixer][i] != -1; ++i) {
    const int a = gAuxList[mixer][i];
    if (a < 0 || a >= ENGINE_AUX_MASTERS) continue;
    MixBus& bus = gAuxBuses[mixer][a];
    // False means nothing was added to this bus since its last read, so the master is skipped and
    // readPos stays put. On true, writePos has already moved on to the next cycle.
    if (!BusTakeCycle(bus)) continue;
    SetStageBlock(MixWorkBuffer());
    if (gStageFrames == 0) continue;
    CopyFrames(gStageBuffer, BusAt(bus, bus.readPos), gStageFrames);
    // Any tap setting other than post-fader measures here, so source and pre-fader read the same
    // signal on an aux master.
    if (gInputMeterTap != METER_TAP_POST_FADER) AccumulateMeter(mixer, AUX_METER_BASE + a);
    ApplyAuxMasterFader(mixer, a);
    ApplyAuxMasterPan(mixer, a);
    if (gInputMeterTap == METER_TAP_POST_FADER) AccumulateMeter(mixer, AUX_METER_BASE + a);
    RouteAuxMaster(mixer, a);
    bus.readPos = AdvanceRingPos(bus.readPos, gStageBytes, BusBytes(bus));
    if (gStopReason) return;
  }
}

namespace {

// Loads the block of a return from its own feed; false when the feed is empty (silence).
bool LoadFromFeed(ReturnFeed& feed) {
  if (feed.writePos == feed.readPos) {
    ZeroFrames(gStageBuffer, gStageFrames);
    return false;
  }
  CopyFrames(gStageBuffer, FrameAt(feed.base, feed.readPos), gStageFrames);
  return true;
}

// Steps 3-7 of a return chain; taps (pre and post) written when tapPre >= 0.
void ReturnChain(int mixer, int slot, int r, int tapPre, int tapPost) {
  ApplyChannelMode(mixer, slot, CP_RTN_MODE);
  ApplyTrim(mixer, slot, CP_RTN_TRIM);
  ApplyPolarity(mixer, slot, CP_RTN_POLARITY);
  ApplySwap(mixer, slot, CP_RTN_SWAP);
  Meter(mixer, slot, METER_TAP_SRC);
  RunPreFxPatch(mixer, slot);
  if (gSoloMode == SOLO_BUS_PRE || gSoloMode == SOLO_BUS_PRE_IN_POST_OUT) FeedSoloBuses(mixer, slot);
  Meter(mixer, slot, METER_TAP_PRE_FADER);
  // The mute comes after the pre-fader solo feed, so a muted return still reaches the solo buses
  // in the two pre modes, while both taps carry the mute.
  ApplyReturnMute(mixer, slot);
  if (tapPre >= 0) WriteReturnTap(tapPre, r);
  ApplyFader(mixer, slot);
  ApplyPan(mixer, slot);
  RunPostFxPatch(mixer, slot);
  if (tapPost >= 0) WriteReturnTap(tapPost, r);
  if (gSoloMode == SOLO_BUS_POST || gSoloMode == SOLO_BUS_POST_IN_PRE_OUT) FeedSoloBuses(mixer, slot);
  Meter(mixer, slot, METER_TAP_POST_FADER);
}

}  // namespace

void WriteReturnTap(int tap, int returnIndex) {
  if (StageIdle()) return;
  CopyFrames(ReturnTapBuffer(tap, returnIndex), gStageBuffer, gStageFrames);
}

// ============================================================================================
// Aux masters
// ============================================================================================
void RouteAuxMaster(int mixer, int aux) {
  if (StageIdle()) return;
  const int slot = ENGINE_FIRST_RETURN + aux;
  const int32_t d = gEngineParams[mixer][slot][CP_AUXM_DEST];
  // Destinations 61 to 68 map to link records 84 to 91 (61 + 23 = 84); without an active link the
  // block is dropped.
  if (d >= 61 && d <= 68) {
    if (gLinkActive) CopyStageToLinkRecord(d + 23);
  } else if (d >= 1 && d <= SERVED_OUT_DEVICES) {
    BusContributeUnscaled(gDeviceBuses[d - 1]);
  } else if (d == 0 && gEngineParams[mixer][slot][CP_RTN_SOURCE] == 0) {
    ReturnFeed& feed = gReturnFeeds[mixer][aux];
    CopyFrames(FrameAt(feed.base, feed.writePos), gStageBuffer, gStageFrames);
    feed.writePos = AdvanceRingPos(feed.writePos, gStageBytes, RingBytes(feed.base, feed.end));
  }
}

void ProcessFohAuxMasters() { RunMixerAuxMasters(0); }

void ProcessMonAuxMasters() {
  for (int m = 1; m < ENGINE_MIXERS; ++m) {
    RunMixerAuxMasters(m);
    if (gStopReason) return;
  }
}

// ============================================================================================
// Returns
// ============================================================================================
void ProcessFohReturns() {
  for (int i = 0; i < ENGINE_RETURNS && gReturnList[0][i] != -1; ++i) {
    const int slot = gReturnList[0][i];
    const int r = slot - ENGINE_FIRST_RETURN;
    if (r < 0 || r >= ENGINE_RETURNS) continue;
    ReturnFeed& feed = gReturnFeeds[0][r];
    SetStageBlock(MixWorkBuffer());
    if (gStageFrames == 0) continue;
    const bool fed = LoadFromFeed(feed);
    ReturnChain(0, slot, r, 0, 1);
    // The panner adds to the buses without changing the stage buffer, so the plain assigns below
    // get the same block.
    ApplyXyPanner(slot);
    AddReturnToOutputBuses(0, slot);
    // An empty feed keeps its readPos; moving it would carry it past writePos, and the next
    // emptiness test would take stale frames for new ones.
    if (fed) feed.readPos = AdvanceRingPos(feed.readPos, gStageBytes, RingBytes(feed.base, feed.end));
    if (gStopReason) return;
  }
}

void RunMonReturns(int m) {
  for (int i = 0; i < ENGINE_RETURNS && gReturnList[m][i] != -1; ++i) {
    const int slot = gReturnList[m][i];
    const int32_t t = gReturnSourceList[m][i];
    const int r = slot - ENGINE_FIRST_RETURN;
    if (r < 0 || r >= ENGINE_RETURNS || t < 0 || t > RETURN_TAPS) continue;
    SetStageBlock(MixWorkBuffer());
    if (gStageFrames == 0) continue;
    ReturnFeed& feed = gReturnFeeds[m][r];
    bool fed = false;
    if (t > 0) {
      // Source t reads tap t - 1, so t = 3 copies tap 2. The wait must stay ahead of the copy,
      // because the chains of mixers 0 and 1 fill the taps. fed stays false, which leaves the
      // feed's readPos alone.
      WaitForReturnTaps(t - 1);
      CopyFrames(gStageBuffer, ReturnTapBuffer(t - 1, r), gStageFrames);
    } else {
      fed = LoadFromFeed(feed);
    }
    ReturnChain(m, slot, r, m == 1 ? 2 : -1, m == 1 ? 3 : -1);
    AddReturnToOutputBuses(m, slot);
    if (fed) feed.readPos = AdvanceRingPos(feed.readPos, gStageBytes, RingBytes(feed.base, feed.end));
    if (gStopReason) return;
  }
}

void ProcessMonReturns() {
  for (int m = 1; m < ENGINE_MIXERS; ++m) {
    RunMonReturns(m);
    if (gStopReason) return;
  }
}
