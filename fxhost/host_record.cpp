// The host record: created with its documented values when the plug-ins are loaded, freed after
// the last one closed. Reserved words that carry values are part of the layout.
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"

// Fills one shared block with window and font handles, engine figures, timecode offsets, screen
// size and tempo, all copied from globals that must already hold their values. LoadFxPlugins
// creates it first, because each native plug-in is handed this pointer at its init call. The
// copies are a snapshot: a global that changes later is not followed here.
HostRecord* gHostRecord = nullptr;

int32_t CreateHostRecord() {
  // A repeat call keeps the existing block, so its address stays the same, while the memset below
  // wipes whatever was written into it since.
  if (gHostRecord == nullptr) gHostRecord = static_cast<HostRecord*>(std::calloc(1, sizeof(HostRecord)));
  if (gHostRecord == nullptr) return 5;
  HostRecord& h = *gHostRecord;
  std::memset(&h, 0, sizeof(h));
  h.requestWindow = FxWord(gHelperWindow);
  h.uiFont = FxWord(gUiFont);
  h.interfaceVersion = FX_INTERFACE_VERSION;
  h.firstReturnChannel = ENGINE_FIRST_RETURN;
  h.firstOutputChannel = ENGINE_FIRST_OUTPUT;
  h.channelCount = ENGINE_CHANNELS;
  h.channelCountPlus1 = ENGINE_CHANNELS + 1;
  h.channelCountPlus2 = ENGINE_CHANNELS + 2;
  h.sampleRate = static_cast<int32_t>(gEngineRate);
  h.bitDepth = gEngineBits;
  h.reserved260 = 0x800000;
  h.reserved348 = 1000000;
  h.reserved352 = 1000000;
  h.channelsPerFrame = 2;
  h.bytesPerSample = 4;
  h.maxBufferBytes = FX_MAX_BUFFER_BYTES;
  // The offsets run from the smallest unit to the largest, index 0 being subframes and index 4
  // hours.
  h.startOffsetSubframes = gTcStartOffset[0];
  h.startOffsetFrames = gTcStartOffset[1];
  h.startOffsetSeconds = gTcStartOffset[2];
  h.startOffsetMinutes = gTcStartOffset[3];
  h.startOffsetHours = gTcStartOffset[4];
  h.timecodeFormat = gSyncFrameFormat;
  h.syncMode = gSyncMode;
  h.markerARate = 44100;
  h.markerABits = 16;
  h.markerASamplesPerPixel = 4096;
  h.reserved476 = 0x800000;
  h.reserved504 = 1;
  h.reserved540 = 1;
  h.screenWidth = gScreenWidth;
  h.screenHeight = gScreenHeight;
  h.ownerValid = 1;
  h.tempoMilliBpm = gTempoSettings.tempoMilliBpm;
  h.timeSigNumerator = gTempoSettings.timeSigNumerator;
  h.timeSigDenominator = gTempoSettings.timeSigDenominator;
  h.tickResolution = gTempoSettings.tickResolution;
  return 0;
}

void FreeHostRecord() {
  std::free(gHostRecord);
  // With the pointer cleared, a second call frees null, which does nothing, and CreateHostRecord
  // allocates afresh.
  gHostRecord = nullptr;
}
