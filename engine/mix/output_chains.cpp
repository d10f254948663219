// Output chains (sub outputs into the mains, mains to device buses) and the device output
// stage that turns each device bus into its device's format in the output device ring.
#include <algorithm>

#include "engine/mix/mix.h"
#include "model/model.h"

namespace {

// OutputChain calls this at three points; gOutputMeterTap selects the one that counts, so the same
// block is not metered again at the other taps.
void Meter(int mixer, int channel, int32_t point) {
  if (gOutputMeterTap == point) AccumulateMeter(mixer, channel);
}

// The solo mode selects where outputs feed the solo buses. The two mixed modes name inputs and
// outputs apart, and only the output half matters here. In any other mode both tests fail and the
// chain feeds nothing.
bool PreSoloPoint() { return gSoloMode == SOLO_BUS_PRE || gSoloMode == SOLO_BUS_POST_IN_PRE_OUT; }
bool PostSoloPoint() { return gSoloMode == SOLO_BUS_POST || gSoloMode == SOLO_BUS_PRE_IN_POST_OUT; }

// Loads output bus (m, o) into the work block; false when the output is skipped this cycle.
bool LoadOutputBus(int mixer, int o) {
  MixBus& bus = gOutputBuses[mixer][o];
  if (!BusTakeCycle(bus)) return false;
  gStageFrames = gFramesPerBlock;
  gStageBytes = gBytesPerBlock;
  gStageBuffer = MixWorkBuffer();
  if (gStageFrames == 0) return false;
  // The chain works on a copy, so mute, fader and patches leave the bus ring untouched.
  CopyFrames(gStageBuffer, BusAt(bus, bus.readPos), gStageFrames);
  return true;
}

void OutputChain(int mixer, int slot) {
  ApplyChannelMode(mixer, slot, CP_OUT_MODE);
  Meter(mixer, slot, METER_TAP_SRC);
  RunPreFxPatch(mixer, slot);
  // Taken ahead of mute, fader and pan, so this solo feed does not depend on them.
  if (PreSoloPoint()) FeedSoloBuses(mixer, slot);
  Meter(mixer, slot, METER_TAP_PRE_FADER);
  ApplyOutputMute(mixer, slot);
  ApplyFader(mixer, slot);
  ApplyPan(mixer, slot);
  // With gOutputSoloAtPostFx at 0 the post-fader solo feed leaves before the post-fader patch;
  // with 1 it leaves after it.
  if (gOutputSoloAtPostFx != 1 && PostSoloPoint()) FeedSoloBuses(mixer, slot);
  RunPostFxPatch(mixer, slot);
  if (gOutputSoloAtPostFx != 0 && PostSoloPoint()) FeedSoloBuses(mixer, slot);
  Meter(mixer, slot, METER_TAP_POST_FADER);
}

void FinishOutput(int mixer, int o) {
  MixBus& bus = gOutputBuses[mixer][o];
  bus.readPos = AdvanceRingPos(bus.readPos, gStageBytes, BusBytes(bus));
}

}  // namespace

// Runs one kind of output per call. The sub pass adds into the main buses that the main pass
// reads, so subs have to run first for their sound to reach the mains in the same block.
void RunMixerOutputs(int mixer, bool subs) {
  for (int i = 0; i < ENGINE_OUTPUTS && gOutputList[mixer][i] != -1; ++i) {
    const int o = gOutputList[mixer][i];
    if (o < 0 || o >= ENGINE_OUTPUTS || (o >= ENGINE_MAIN_OUTPUTS) != subs) continue;
    if (!LoadOutputBus(mixer, o)) continue;
    const int slot = ENGINE_FIRST_OUTPUT + o;
    // A sub without destination skips patches, fader and solo feeds. It is metered directly,
    // whatever tap is selected, and still reaches FinishOutput so that its read position keeps
    // moving.
    if (subs && gEngineParams[mixer][slot][CP_OUT_DEST] == 0) {
      ApplyChannelMode(mixer, slot, CP_OUT_MODE);
      AccumulateMeter(mixer, slot);
    } else {
      OutputChain(mixer, slot);
      if (subs) SumSubOutputToMains(mixer, o);
      else RouteMainOutput(mixer, o);
    }
    FinishOutput(mixer, o);
    if (gStopReason) return;
  }
}

namespace {

void RunOutputsOfMonMixers(bool subs) {
  for (int m = 1; m < ENGINE_MIXERS; ++m) {
    RunMixerOutputs(m, subs);
    if (gStopReason) return;
  }
}

void AdvanceOutRing() { gOutRingWritePos = AdvanceRingPos(gOutRingWritePos, gDeviceBytesPerBlock, DEVICE_RING_BYTES); }

}  // namespace

void SumSubOutputToMains(int mixer, int output) {
  if (StageIdle()) return;
  // For a sub, CP_OUT_DEST is a bit mask of mains: 3 feeds mains 0 and 1. For a main, the same
  // parameter is a single number, read by RouteMainOutput.
  const int32_t mask = gEngineParams[mixer][ENGINE_FIRST_OUTPUT + output][CP_OUT_DEST];
  for (int n = 0; n < ENGINE_MAIN_OUTPUTS; ++n)
    if (mask & (1 << n)) BusContributeUnscaled(gOutputBuses[mixer][n]);
}

void RouteMainOutput(int mixer, int output) {
  if (StageIdle()) return;
  const int32_t d = gEngineParams[mixer][ENGINE_FIRST_OUTPUT + output][CP_OUT_DEST];
  // Device destinations count from 1, so 1 goes to gDeviceBuses[0]. Values 61 to 68 become link
  // record map entries 84 to 91, and only while the link is active; 0 goes nowhere.
  if (d >= 1 && d <= SERVED_OUT_DEVICES) BusContributeUnscaled(gDeviceBuses[d - 1]);
  else if (d >= 61 && d <= 68 && gLinkActive) CopyStageToLinkRecord(d + 23);
}

void ProcessFohSubOutputs() {
  StageTimerScope timer(ST_OUTPUT);
  RunMixerOutputs(0, true);
}
void ProcessMonSubOutputs() {
  StageTimerScope timer(ST_OUTPUT);
  RunOutputsOfMonMixers(true);
}
void ProcessFohMainOutputs() {
  StageTimerScope timer(ST_OUTPUT);
  RunMixerOutputs(0, false);
}
void ProcessMonMainOutputs() {
  StageTimerScope timer(ST_OUTPUT);
  RunOutputsOfMonMixers(false);
}

// ============================================================================================
// Device output stage
// ============================================================================================
void ProcessDeviceOutputs() {
  StageTimerScope timer(ST_OUTPUT);
  if (gStopReason) return;
  for (int i = 0; i < SERVED_OUT_DEVICES && gOutDeviceList[i] != -1; ++i) {
    const int d = gOutDeviceList[i];
    if (d < 0 || d >= DEVICE_SLOTS) continue;
    MixBus& bus = gDeviceBuses[d];
    const bool fed = BusTakeCycle(bus);
    gStageFrames = gFramesPerBlock;
    gStageBytes = gBytesPerBlock;
    // Unlike LoadOutputBus, this stage works in place in the device bus.
    gStageBuffer = BusAt(bus, bus.readPos);
    // An unfed bus still holds old samples, which would otherwise be sent out. The zeroing
    // precedes the solo reads so that it cannot erase what they leave in the block.
    if (!fed) ZeroFrames(gStageBuffer, gStageFrames);
    if (d == gSoloBusOutDevice[SOLO_BUS_FOH]) ReadFohSoloBus();
    if (d == gSoloBusOutDevice[SOLO_BUS_MON]) ReadMonSoloBus();
    if (d != gSmpteOutDevice) ApplyDither(d);
    uint8_t* ring = gOutDeviceRings[d].base;
    if (ring != nullptr) {
      if (gEngineBits <= 16)
        ConvertToDevice16(reinterpret_cast<int16_t*>(ring + gOutRingWritePos), gStageBuffer, gStageFrames);
      else
        ConvertToDevice24(reinterpret_cast<int32_t*>(ring + gOutRingWritePos), gStageBuffer, gStageFrames);
    }
    if (fed) bus.readPos = AdvanceRingPos(bus.readPos, gBytesPerBlock, BusBytes(bus));
  }
  // All device rings share one write position, so it moves once per block after the loop, even
  // when no ring was written.
  AdvanceOutRing();
}

// Takes the place of ProcessDeviceOutputs for a block: it advances the shared position too, so
// running both would move the rings two blocks. The device buses are not touched.
void FillDeviceRingsSilence() {
  if (gStopReason) return;
  for (int i = 0; i < SERVED_OUT_DEVICES && gOutDeviceList[i] != -1; ++i) {
    const int d = gOutDeviceList[i];
    if (d < 0 || d >= DEVICE_SLOTS || gOutDeviceRings[d].base == nullptr) continue;
    std::fill_n(gOutDeviceRings[d].base + gOutRingWritePos, gDeviceBytesPerBlock, uint8_t{0});
  }
  AdvanceOutRing();
}
