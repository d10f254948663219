// The effect dispatcher's block hand-off, the host record, the choice table and the patch
// tables. Loading plug-ins and the DirectX and VST hosts fill the table; until then only
// native entry points placed in it are called.
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"

HostRecord* gHostRecord = nullptr;
int32_t gFxChoiceCount = 0;
int32_t gFxChoiceKind[FX_MAX_CHOICES];
FxProcessBufferProc gFxChoiceProcessBuffer[FX_MAX_CHOICES];
FxPatch gFxPrePatches[FX_MIXERS][FX_CHANNELS];
FxPatch gFxPostPatches[FX_MIXERS][FX_CHANNELS];
FxSoloPatch gFxSoloPatches[2];
float* gVstOutputBuffers[VST_OUTPUT_BUFFERS];
int32_t gVstOutputPending[VST_OUTPUT_BUFFERS];
VstOutputRoute gVstOutputRouting[FX_MIXERS][FX_INPUTS];

int32_t CreateHostRecord() {
  if (gHostRecord == nullptr) gHostRecord = static_cast<HostRecord*>(std::calloc(1, sizeof(HostRecord)));
  if (gHostRecord == nullptr) return 5;
  HostRecord& h = *gHostRecord;
  std::memset(&h, 0, sizeof(h));
  h.interfaceVersion = 10;
  h.firstReturnChannel = ENGINE_FIRST_RETURN;
  h.firstOutputChannel = ENGINE_FIRST_OUTPUT;
  h.channelCount = ENGINE_CHANNELS;
  h.channelCountPlus1 = ENGINE_CHANNELS + 1;
  h.channelCountPlus2 = ENGINE_CHANNELS + 2;
  h.sampleRate = static_cast<int32_t>(gEngineRate);
  h.bitDepth = gEngineBits;
  h.channelsPerFrame = 2;
  h.bytesPerSample = 4;
  h.maxBufferBytes = static_cast<int32_t>(WORK_BUFFER_BYTES);
  return 0;
}

void FreeHostRecord() {
  std::free(gHostRecord);
  gHostRecord = nullptr;
}

void ProcessFxBuffer(int32_t choice, int32_t instance, void* block) {
  if (choice < 0 || choice > FX_CHOICE_LIMIT || gNetworkMode == NET_MODE_REMOTE) return;
  if (choice >= gFxChoiceCount || choice >= FX_MAX_CHOICES) return;
  switch (gFxChoiceKind[choice]) {
    case FX_KIND_NATIVE:
      if (gFxChoiceProcessBuffer[choice] != nullptr) gFxChoiceProcessBuffer[choice](instance, block);
      break;
    default:  // DirectX and VST blocks go to their hosts
      break;
  }
}
