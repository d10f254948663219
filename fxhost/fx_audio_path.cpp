// Effects on the audio path: the choices in use, starting every effect when the engine starts
// (with the side chains the effects announce) and stopping them when it stops, starting one
// effect added while the engine runs, and telling the native plug-ins the position.
#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"

// Walks the pre, post and solo patches to start or stop the effects in their slots, and counts the
// uses of each choice beside a list of those in use. Arguments travel in the shared host record:
// its fields are filled first, then a sender of the dispatcher is called, and answers such as a
// side chain or a start error are read back from the record. StartAllFx works only while the
// record's runMode is 0 and StopAllFx puts it back to 0, so the two must alternate.
int32_t gFxUseCount[FX_MAX_CHOICES];
int32_t gFxUseList[FX_MAX_CHOICES + 1] = {-1};
uint32_t gFxUseListLength = 0;

namespace {

struct InstanceLock {
  // Remembered for the destructor, so that the section is left only if it was entered, even when
  // the critical sections are created in between.
  bool held = CriticalSectionsCreated();
  InstanceLock() {
    if (held) EnterCriticalSection(&gFxInstanceLock);
  }
  ~InstanceLock() {
    if (held) LeaveCriticalSection(&gFxInstanceLock);
  }
};

struct PatchLock {
  bool held = CriticalSectionsCreated();
  PatchLock() {
    if (held) EnterCriticalSection(&gFxPatchLock);
  }
  ~PatchLock() {
    if (held) LeaveCriticalSection(&gFxPatchLock);
  }
};

bool Available(int32_t choice) { return choice >= 0 && choice <= FX_CHOICE_LIMIT; }

// Eight bytes per frame, so a block of 512 frames gives 4096.
int32_t BlockBytes() { return static_cast<int32_t>(gFramesPerBlock * 8); }

// A side-chain announcement of the start just sent, taken into the slot: a channel 0-149 and a
// buffer of the plug-in's (it holds maxBufferBytes, more than any block).
void TakeSideChain(FxSlot& slot) {
  HostRecord& h = *gHostRecord;
  const int32_t request = h.sideChainRequest;
  if (request == 0) return;
  // Cleared before the checks, so that a refused announcement can't be taken for one by the next
  // effect started.
  h.sideChainRequest = 0;
  if (request != 1) return;
  if (h.cmdArg4 < 0 || h.cmdArg4 >= FX_CHANNELS || h.dataPtr == 0) return;
  slot.sideChainSource = h.cmdArg4;
  slot.sideChainBuffer = FxPointer<void>(h.dataPtr);
}

int32_t FxSwitchIsBypass(int mixer, int channel, int patch) {
  static constexpr int kPre[CHANNEL_KIND_COUNT] = {CP_IN_PREFX, CP_RTN_PREFX, CP_OUT_PREFX};
  static constexpr int kPost[CHANNEL_KIND_COUNT] = {CP_IN_POSTFX, CP_RTN_POSTFX, CP_OUT_POSTFX};
  int kind = gChannelKind[channel];
  if (kind < 0 || kind >= CHANNEL_KIND_COUNT) kind = CK_INPUT;
  return gEngineParams[mixer][channel][patch == 0 ? kPre[kind] : kPost[kind]] == 2 ? 1 : 0;
}

void StartChannelPatch(FxPatch& p, int32_t& bypass, int32_t bypassed) {
  p.started = 0;
  bypass = bypassed;
  for (int s = 0; s < FX_PATCH_SLOTS; ++s) {
    FxSlot& slot = p.slot[s];
    if (slot.choice == -1) break;
    // Skips the slot instead of ending the walk: with the choices 3, unavailable, 5, -1, slots 0
    // and 2 are started.
    if (!Available(slot.choice)) continue;
    gHostRecord->cmdArg0 = slot.instance;
    // Set again for each slot, because the same field brings back the side chain's channel.
    gHostRecord->cmdArg4 = s;
    SendFxStart(slot.choice);
    slot.sideChainSource = -1;
    TakeSideChain(slot);
    p.started = 1;
    slot.prepared = 1;
  }
}

}  // namespace

void ResetFxUseList() {
  InstanceLock lock;
  for (int32_t& c : gFxUseCount) c = 0;
  gFxUseList[0] = -1;
  gFxUseListLength = 0;
}

void RetainFxChoice(int32_t choice) {
  if (choice < 0 || choice >= FX_MAX_CHOICES) return;
  InstanceLock lock;
  // Only the step from 0 to 1 adds to the list, so a choice stands in it once however many
  // instances use it.
  if (gFxUseCount[choice]++ != 0) return;
  gFxUseList[gFxUseListLength++] = choice;
  gFxUseList[gFxUseListLength] = -1;
}

void ReleaseFxChoice(int32_t choice) {
  if (choice < 0 || choice >= FX_MAX_CHOICES) return;
  InstanceLock lock;
  if (gFxUseCount[choice] == 0) return;
  if (--gFxUseCount[choice] != 0) return;
  // Rebuilding from the counts closes the gap and sorts the list: 7, 2, 5 becomes 5, 7 when the
  // last use of 2 ends.
  gFxUseListLength = 0;
  for (int32_t c = 0; c < FX_MAX_CHOICES; ++c)
    if (gFxUseCount[c] != 0) gFxUseList[gFxUseListLength++] = c;
  gFxUseList[gFxUseListLength] = -1;
}

void StartAllFx(int32_t runMode, uint32_t samplePosition, uint32_t origin) {
  if (gHostRecord == nullptr || gHostRecord->runMode != 0) return;
  HostRecord& h = *gHostRecord;
  // A native plug-in receives only a command code, so whatever it may read has to be in the record
  // before the first start is sent.
  h.sampleRate = static_cast<int32_t>(gEngineRate);
  h.bitDepth = gEngineBits;
  h.runMode = runMode;
  h.channelsPerFrame = 2;
  h.maxBufferBytes = FX_MAX_BUFFER_BYTES;
  h.sideChainRequest = 0;
  h.startError = 0;
  h.blockStartSample = h.positionSample = h.startSample = static_cast<int32_t>(samplePosition);
  h.engineOrigin = static_cast<int32_t>(origin);
  h.timecodeFormat = gSyncFrameFormat;
  h.syncMode = gSyncMode;
  h.cmdArg1 = 4;
  h.cmdArg2 = 2;
  h.cmdArg3 = BlockBytes();
  for (int m = 0; m < FX_MIXERS; ++m)
    for (int c = 0; c < FX_CHANNELS; ++c) {
      StartChannelPatch(gFxPrePatches[m][c], gPreFxState[m][c], FxSwitchIsBypass(m, c, 0));
      StartChannelPatch(gFxPostPatches[m][c], gPostFxState[m][c], FxSwitchIsBypass(m, c, 1));
    }
  for (FxSoloPatch& p : gFxSoloPatches) {
    p.started = 0;
    for (int s = 0; s < FX_PATCH_SLOTS; ++s) {
      FxSoloSlot& slot = p.slot[s];
      if (slot.choice == -1) break;
      if (!Available(slot.choice)) continue;
      h.cmdArg0 = slot.instance;
      h.cmdArg4 = s;
      SendFxStart(slot.choice);
      p.started = 1;
      slot.prepared = 1;
    }
  }
  // Looked at once, after all patches: a failing effect doesn't keep the later ones from being
  // started, but the engine is told to stop.
  if (h.startError != 0) gStopReason = ENGSTOP_REQUESTED;
}

// The slot must already hold the effect, since the side chain and the flags are written into it
// after the start. For patchKind 2, channel is the solo bus, 0 or 1, and mixer is ignored.
void StartFxInstance(int32_t choice, int32_t instance, int mixer, int channel, int slot, int patchKind) {
  if (!Available(choice) || gStopReason != ENGSTOP_NONE || gHostRecord == nullptr) return;
  if (slot < 0 || slot >= FX_PATCH_SLOTS || patchKind < 0 || patchKind > 2) return;
  if (patchKind == 2 ? (channel < 0 || channel > 1) : (mixer < 0 || mixer >= FX_MIXERS || channel < 0 || channel >= FX_CHANNELS)) return;
  HostRecord& h = *gHostRecord;
  h.sideChainRequest = 0;
  h.startError = 0;
  h.cmdArg0 = instance;
  h.cmdArg1 = 4;
  h.cmdArg2 = 2;
  h.cmdArg3 = BlockBytes();
  h.cmdArg4 = slot;
  SendFxStart(choice);
  {
    // Taken only after the plug-in has returned, so its start doesn't hold up other users of the
    // lock.
    PatchLock lock;
    if (patchKind == 2) {
      gFxSoloPatches[channel].started = 1;
      gFxSoloPatches[channel].slot[slot].prepared = 1;
    } else {
      FxPatch& p = patchKind == 0 ? gFxPrePatches[mixer][channel] : gFxPostPatches[mixer][channel];
      TakeSideChain(p.slot[slot]);
      p.started = 1;
      p.slot[slot].prepared = 1;
    }
  }
  if (h.startError != 0) {
    if (gEngineRunning != 0) RequestEngineStop(ENGSTOP_REQUESTED);
    else gStopReason = ENGSTOP_REQUESTED;
  }
  if (choice < gFxChoiceCount && gFxChoiceKind[choice] == FX_KIND_VST && IsVstInstrument(choice, instance)) gRoutingChanged = 1;
}

void StopAllFx() {
  if (gHostRecord == nullptr || gHostRecord->runMode == 0) return;
  // Zeroed before the stop commands, so a plug-in that reads the record while stopping finds the
  // run already over.
  gHostRecord->runMode = 0;
  for (int m = 0; m < FX_MIXERS; ++m)
    for (int c = 0; c < FX_CHANNELS; ++c)
      for (const FxPatch* p : {&gFxPrePatches[m][c], &gFxPostPatches[m][c]})
        for (const FxSlot& slot : p->slot) {
          if (slot.choice == -1) break;
          if (Available(slot.choice)) StopFxInstance(slot.choice, slot.instance);
        }
  for (const FxSoloPatch& p : gFxSoloPatches)
    for (const FxSoloSlot& slot : p.slot) {
      if (slot.choice == -1) break;
      if (Available(slot.choice)) StopFxInstance(slot.choice, slot.instance);
    }
}

void BroadcastFxPosition(uint32_t position) {
  if (gFxUseListLength == 0 || gNetworkMode == NET_MODE_REMOTE) return;
  // Held over the whole walk, so the list can't be rebuilt under it. The callbacks take no
  // arguments, so the position must be in the record before the first call.
  InstanceLock lock;
  if (gHostRecord == nullptr) return;
  HostRecord& h = *gHostRecord;
  SmpteTime t;
  SamplesToTimecode(position, gEngineRate, &t, 0);
  h.positionSample = static_cast<int32_t>(position);
  h.posTotalFrames = static_cast<int32_t>(t.totalFrames);
  h.posSubframes = static_cast<int32_t>(t.subframes);
  h.posFrames = static_cast<int32_t>(t.frames);
  h.posSeconds = static_cast<int32_t>(t.seconds);
  h.posMinutes = static_cast<int32_t>(t.minutes);
  h.posHours = static_cast<int32_t>(t.hours);
  for (int32_t i = 0; i < gFxChoiceCount && i < FX_MAX_CHOICES; ++i) {
    const int32_t c = gFxUseList[i];
    if (c < 0) break;
    if (c < gFxChoiceCount && gFxChoiceKind[c] == FX_KIND_NATIVE && gFxChoiceChangePosition[c] != nullptr)
      gFxChoiceChangePosition[c]();
  }
}
