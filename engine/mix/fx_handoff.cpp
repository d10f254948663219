// The effect stages of the channel chains: the pre, post and solo patch walks that publish the
// block's format in the host record, feed side chains and hand the block to each effect under
// the patch lock, and the VST instrument input of an FOH channel.
#include "app/app.h"
#include "engine/mix/mix.h"
#include "fxhost/fxhost.h"
#include "model/model.h"

namespace {

void PublishBlockFormat(HostRecord& h) {
  h.blockStartSample = static_cast<int32_t>(gSampleTime);
  h.bufferBytes = static_cast<int32_t>(gStageBytes);
  h.channelsPerFrame = 2;
  h.bytesPerSample = 4;
}

// An effect that changed the byte count is not called again until it is started again.
void CheckByteCount(HostRecord& h, int32_t& prepared) {
  if (h.bufferBytes == static_cast<int32_t>(gStageBytes)) return;
  h.bufferBytes = static_cast<int32_t>(gStageBytes);
  prepared = 0;
}

void FeedSideChain(int mixer, const FxSlot& slot, const HostRecord& h) {
  auto* dst = static_cast<StereoFrame*>(slot.sideChainBuffer);
  if (dst == nullptr) return;
  const int32_t s = slot.sideChainSource;
  if (s < 0 || s >= ENGINE_INPUTS) {
    ZeroFrames(dst, gStageFrames);
    return;
  }
  CopyInputSource(dst, mixer, s, gStageFrames, static_cast<uint32_t>(h.bufferBytes));
}

void RunChannelPatch(int mixer, FxPatch& patch, const int32_t& bypass) {
  if (StageIdle() || gHostRecord == nullptr) return;
  if (patch.started == 0) return;  // a patch without a started effect needs no lock
  EnterCriticalSection(&gFxPatchLock);
  // The plug-ins may have been unloaded while the lock was awaited.
  if (!StageIdle() && patch.started != 0 && bypass == 0 && gHostRecord != nullptr) {
    HostRecord& h = *gHostRecord;
    PublishBlockFormat(h);
    for (FxSlot& slot : patch.slot) {
      if (slot.choice == -1) break;
      if (slot.choice < FX_UNAVAILABLE && slot.prepared) {
        if (slot.sideChainSource != -1) FeedSideChain(mixer, slot, h);
        ProcessFxBuffer(slot.choice, slot.instance, gStageBuffer);
      }
      CheckByteCount(h, slot.prepared);
    }
  }
  LeaveCriticalSection(&gFxPatchLock);
}

bool ValidChannel(int mixer, int channel) {
  return mixer >= 0 && mixer < ENGINE_MIXERS && channel >= 0 && channel < ENGINE_CHANNELS;
}

}  // namespace

void RunPreFxPatch(int mixer, int channel) {
  if (!ValidChannel(mixer, channel)) return;
  RunChannelPatch(mixer, gFxPrePatches[mixer][channel], gPreFxState[mixer][channel]);
}

void RunPostFxPatch(int mixer, int channel) {
  if (!ValidChannel(mixer, channel)) return;
  RunChannelPatch(mixer, gFxPostPatches[mixer][channel], gPostFxState[mixer][channel]);
}

void RunSoloFxPatch(int bus) {
  if (bus < 0 || bus > 1 || StageIdle() || gHostRecord == nullptr) return;
  FxSoloPatch& patch = gFxSoloPatches[bus];
  if (patch.started == 0) return;
  EnterCriticalSection(&gFxPatchLock);
  if (!StageIdle() && patch.started != 0 && gHostRecord != nullptr) {
    HostRecord& h = *gHostRecord;
    PublishBlockFormat(h);
    for (FxSoloSlot& slot : patch.slot) {
      if (slot.choice == -1) break;
      if (slot.choice < FX_UNAVAILABLE && slot.prepared) ProcessFxBuffer(slot.choice, slot.instance, gStageBuffer);
      CheckByteCount(h, slot.prepared);
    }
  }
  LeaveCriticalSection(&gFxPatchLock);
}

// ============================================================================================
// VST instrument input
// ============================================================================================
// The routed instrument output replaces the channel's signal once the VST host wrote this block.
void InsertVstiOutput(int input) {
  if (StageIdle() || input < 0 || input >= ENGINE_INPUTS) return;
  const VstOutputRoute route = gVstOutputRouting[0][input];
  const int v = route.output;
  if (v < 1 || v >= VST_OUTPUT_BUFFERS || gVstOutputPending[v] != 0) return;
  const float* left = gVstOutputBuffers[v];
  if (left == nullptr) return;
  const float* right = left;
  if (route.stereo && v + 1 < VST_OUTPUT_BUFFERS && gVstOutputBuffers[v + 1] != nullptr) right = gVstOutputBuffers[v + 1];
  const uint32_t frames = gStageFrames < VST_BUFFER_FLOATS ? gStageFrames : VST_BUFFER_FLOATS;
  ConvertFloatsToFrames(left, right, gStageBuffer, frames);
}
