// Notifications: a console-wide change that effects may depend on is told once to every choice
// in use (a plug-in handles all its instances itself), after the matching host record fields
// were refreshed.
#include <cstring>

#include "fxhost/fxhost.h"
#include "links/links.h"

namespace {

// The use list as the caller's thread sees it; the senders drop choices that are not there.
template <typename Send>
void ForEachChoiceInUse(Send send) {
  for (int32_t i = 0; i < gFxChoiceCount && i < FX_MAX_CHOICES; ++i) {
    const int32_t c = gFxUseList[i];
    if (c < 0) break;
    send(c);
  }
}

// A row of the map in the scratch rows, the end row included; at most TEMPO_MAP_ROWS.
int32_t sTempoRows[TEMPO_MAP_ROWS][TEMPO_MAP_COLUMNS];

}  // namespace

void NotifyFxHotChannel(int channel) {
  ForEachChoiceInUse([&](int32_t c) { SendFxHotChannel(c, channel); });
}

void NotifyFxSampleRate(int rate) {
  ForEachChoiceInUse([&](int32_t c) { SendFxSampleRate(c, rate); });
}

void NotifyFxBitDepth(int bits) {
  ForEachChoiceInUse([&](int32_t c) { SendFxBitDepth(c, bits); });
}

void NotifyFxSyncSettings() {
  if (gHostRecord == nullptr) return;
  HostRecord& h = *gHostRecord;
  h.startOffsetSubframes = gTcStartOffset[0];
  h.startOffsetFrames = gTcStartOffset[1];
  h.startOffsetSeconds = gTcStartOffset[2];
  h.startOffsetMinutes = gTcStartOffset[3];
  h.startOffsetHours = gTcStartOffset[4];
  h.timecodeFormat = gSyncFrameFormat;
  h.syncMode = gSyncMode;
  ForEachChoiceInUse([](int32_t c) { SendFxSync(c); });
}

void NotifyFxTempo(int onlyIfChanged) {
  if (gHostRecord == nullptr) return;
  HostRecord& h = *gHostRecord;
  const TempoSettings& t = gTempoSettings;
  if (onlyIfChanged != 0 && h.tempoMilliBpm == t.tempoMilliBpm && h.timeSigNumerator == t.timeSigNumerator &&
      h.timeSigDenominator == t.timeSigDenominator && h.tickResolution == t.tickResolution)
    return;
  h.tempoMilliBpm = t.tempoMilliBpm;
  h.timeSigNumerator = t.timeSigNumerator;
  h.timeSigDenominator = t.timeSigDenominator;
  h.tickResolution = t.tickResolution;
  ForEachChoiceInUse([](int32_t c) { SendFxTempo(c); });
}

void PublishFxTempoMap() {
  if (gHostRecord == nullptr) return;
  int32_t rows = 0;
  while (rows < TEMPO_MAP_ROWS) {
    std::memcpy(sTempoRows[rows], gTempoMap[rows], sizeof(sTempoRows[rows]));
    if (gTempoMap[rows++][0] == -1) break;
  }
  ForEachChoiceInUse([&](int32_t c) {
    if (c >= gFxChoiceCount || gFxChoiceKind[c] != FX_KIND_NATIVE) return;
    gHostRecord->cmdArg0 = rows;
    gHostRecord->dataPtr = FxWord(sTempoRows);
    SendFxTempoMap(c);
  });
}

void NotifyFxUiDisabled() {
  ForEachChoiceInUse([](int32_t c) { SendFxUiDisable(c); });
}

void NotifyFxUiEnabled() {
  ForEachChoiceInUse([](int32_t c) { SendFxUiEnable(c); });
}
