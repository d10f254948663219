// The controller's whole state: the reset sequence of SendControllerState and the strip resend
// of RefreshControllerStrips over the controller's bank window.
#include "app/app.h"
#include "engine/engine.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "model/model.h"

// Brings a controller into step by posting the current state as ordinary control-out events, so
// the rules decide which bytes leave. SendControllerState clears the bank, page, mode and latch
// variables, posts the reset and link state, and then calls RefreshControllerStrips for the strips
// in the bank window.
int32_t gControllerBankOffset = 0;
int32_t gControllerStripCount = 8;
void (*gRefreshControllerHook)(int, int, int) = nullptr;

void RefreshControllerStrips(int first, int end, int withMeters) {
  if (!gStartupComplete || !gMidiControlOutActive) return;
  if (gRefreshControllerHook) gRefreshControllerHook(first, end, withMeters);
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  if (first == -1) first = gBankOffset;
  // An end of -1 also recalculates the strip count and pulls gBankOffset back so the window ends
  // within CHANNEL_COUNT. The start is lowered with it, or the first strips of the moved window
  // would be missed.
  if (end == -1) {
    int count = gControlInRows[0].length != -1 ? gControlInRows[0].bank : gControllerStripCount;
    if (count < 0) count = 0;
    if (count > CHANNEL_COUNT) count = CHANNEL_COUNT;
    gControllerStripCount = count;
    if (gBankOffset > CHANNEL_COUNT - count) gBankOffset = CHANNEL_COUNT - count;
    if (first > gBankOffset) first = gBankOffset;
    end = count + gBankOffset;
  }
  if (first < 0) first = 0;
  if (end > CHANNEL_COUNT) end = CHANNEL_COUNT;
  // Meter events go first, and only if DetectControlOutMeterEvent found a rule for them.
  if (withMeters && gControlOutUsesMeter)
    for (int s = first; s < end; ++s) PostControlOut(m, gStripOrder[m][s], CTL_METER, 0);
  PostControlOut(m, -1, CTL_MIXER, m);
  PostControlOut(m, 0, CTL_REFRESH_BEGIN, 0);
  PostControlOut(m, -1, CTL_STRIPS_BEGIN, 0);
  for (int s = first; s < end; ++s) {
    const int channel = gStripOrder[m][s];
    if (channel < 0 || channel >= CHANNEL_COUNT) continue;
    for (int p = 0; p < PARAM_COUNT; ++p) {
      const int32_t v = gChannelParams[m][channel][p];
      // A value of -1 ends the channel's parameter list, so later entries are not posted.
      if (v == -1) break;
      PostControlOut(m, channel, p, v);
    }
    PostControlOut(m, channel, CTL_STRIP_END, 0);
    PostControlOut(m, channel, CTL_STRIP_STATE, 0);
  }
  // Posted even when the first output lies outside the window.
  PostControlOut(m, gFirstOutput, CP_OUT_FADER, gChannelParams[m][gFirstOutput][CP_OUT_FADER]);
}

void SendControllerState() {
  if (!gStartupComplete || !gMidiControlOutActive) return;
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  // Must be cleared before the refresh below, which takes its window from it.
  gBankOffset = 0;
  gControllerPage = 0;
  gControllerBankMode = 0;
  gControllerMode1104 = gControllerMode1105 = 0;
  gControllerLatch1 = gControllerLatch2 = gControllerLatch3 = 0;
  PostControlOut(m, 0, CTL_RESET, 0);
  for (int code : {CTL_MODE_1105, CTL_MODE_1104, CTL_LATCH_1, CTL_LATCH_2, CTL_LATCH_3}) PostControlOut(m, 0, code, 0);
  // Stopped is the default when no link is active or its header is null.
  int32_t playing = 0, recording = 0, stopped = 1;
  if (LinkHeader* header = gLinkActive ? gLinkHeader.load() : nullptr) {
    playing = header->playing != 0;
    recording = header->recording != 0;
    stopped = !playing && !recording;
  }
  PostControlOut(m, 0, CTL_LINK_STOPPED, stopped);
  PostControlOut(m, 0, CTL_LINK_PLAYING, playing);
  PostControlOut(m, 0, CTL_LINK_RECORDING, recording);
  PostControlOut(m, -1, CTL_BANK, 0);
  RefreshControllerStrips(-1, -1, 1);
}
