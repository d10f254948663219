// The Mixer menu's meter options (meters active, peak hold, response, tap points), the
// default-value snap switch and the two legacy five-way choices of the preferences file.
#include "app/app.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

// Applies meter options and keeps host and remote in step for decay and tap points. On a remote,
// those setters send a request through AskHostInstead and return with local state unchanged; the
// same setters apply the value when gApplyingHostChange marks it as the host's. A connected host
// applies the change first and then broadcasts it with SendSetting. Peak hold, the active flags,
// the snap switch and the legacy choices are set locally without a message.
int32_t gPeakHoldFlag = 2;       // 0 hold off, 2 otherwise
int32_t gMeterDecaySpeed = 2;    // 1 slow, 2 medium, 3 fast
int32_t gShortMeterFallSetting = 4, gTallMeterFallSetting = 8;
int32_t gDefaultValueSnapOff = 0;
int32_t gLegacyChoice[2] = {0, 0};

namespace {
void CheckOneOf(const UINT* items, int count, int chosen) {
  for (int i = 0; i < count; ++i) CheckMainMenuItem(items[i], i == chosen);
}

bool HostWithRemote() { return gNetworkMode == NET_MODE_HOST && gNetConnected; }

void SendSetting(int32_t message, int32_t value) {
  // The value travels in the shared gNetArgs, so it must be stored before the send.
  gNetArgs.A = value;
  SendToRemotes(message, 0, NET_DEST_ALL, 0);
}

// A remote asks the host unless the change came from the host.
bool AskHostInstead(int32_t request, int32_t value) {
  // Without the gApplyingHostChange test, a remote would answer the host's change with a new
  // request and never apply it.
  if (gNetworkMode != NET_MODE_REMOTE || gApplyingHostChange) return false;
  gNetArgs.A = value;
  SendToHost(request);
  return true;
}
}  // namespace

void ToggleMeterActive(int which) {
  int32_t& flag = which == 0 ? gFullMeterActive : gOtherMeterActive;
  flag = flag ? 0 : 1;
  CheckMainMenuItem(which == 0 ? 40060 : 40061, flag != 0);
  // Only switching off goes on to clear the clips and reset the meters.
  if (flag) return;
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  // The answer is kept so that leaving matches entering; a critical section that has not been
  // created must not be entered.
  const bool locked = CriticalSectionsCreated();
  if (locked) EnterCriticalSection(&gDisplayLock);
  for (int i = 0; i < METERS_PER_MIXER; ++i) {
    ClearMeterClip(m, i);
    ResetChannelMeter(m, i);
  }
  if (locked) LeaveCriticalSection(&gDisplayLock);
}

void SetPeakHoldMode(int mode) {
  static constexpr UINT kItems[4] = {40052, 40053, 40054, 40055};
  static constexpr int kModes[4] = {1, 2, 100, 50};
  if (mode == gPeakHoldMode) return;
  for (int i = 0; i < 4; ++i) {
    if (kModes[i] != mode) continue;
    gPeakHoldMode = mode;
    // Derived from the mode: 1 gives 0, while 2, 50 and 100 give 2.
    gPeakHoldFlag = mode == 1 ? 0 : 2;
    CheckOneOf(kItems, 4, i);
  }
}

void SetMeterDecay(int speed) {
  // An unchanged speed stops here, so it causes neither a request nor a broadcast.
  if (speed < 1 || speed > 3 || speed == gMeterDecaySpeed) return;
  if (AskHostInstead(NM_SET_METER_DECAY_REQ, speed)) return;
  static constexpr UINT kItems[3] = {40056, 40057, 40058};
  CheckOneOf(kItems, 3, speed - 1);
  gMeterDecaySpeed = speed;
  // Both settings scale with speed: speed 3 gives 6 for short meters and 12 for tall ones.
  gShortMeterFallSetting = 2 * speed;
  gTallMeterFallSetting = 4 * speed;
  if (gEngineRunning) {
    // Blocks under 512 frames halve the fall per step: at speed 3, 6 and 12 become 3 and 6. With
    // the engine stopped, only the settings above change.
    const uint32_t shift = gFramesPerBlock < 512 ? 1 : 0;
    gShortMeterFall = static_cast<uint32_t>(gShortMeterFallSetting) >> shift;
    gTallMeterFall = static_cast<uint32_t>(gTallMeterFallSetting) >> shift;
  }
  if (HostWithRemote()) SendSetting(NM_SET_METER_DECAY, speed);
}

// One body serves both taps: the references select the preference, the live value and the pending
// value to write. Tap is 1-based, so tap 2 checks items[1]. A stopped engine has no next block to
// pick up a pending value, so the live one is written directly.
static void SetMeterTap(int tap, int32_t& setting, int32_t& live, int32_t& pending, const UINT* items,
                        int32_t request, int32_t message) {
  if (tap < 1 || tap > 3 || tap == setting) return;
  if (AskHostInstead(request, tap)) return;
  for (int i = 0; i < 3; ++i) CheckMainMenuItem(items[i], false);
  CheckMainMenuItem(items[tap - 1], true);
  setting = tap;
  // A running engine takes the new tap between two blocks.
  if (gEngineRunning) pending = tap;
  else live = tap;
  if (HostWithRemote()) SendSetting(message, tap);
}

void SetInputMeterTap(int tap) {
  static constexpr UINT kItems[3] = {40368, 40369, 40370};
  SetMeterTap(tap, gPrefs.inputMeterTap, gInputMeterTap, gInputMeterTapRequest, kItems, NM_SET_INPUT_METER_TAP_REQ,
              NM_SET_INPUT_METER_TAP);
}

void SetOutputMeterTap(int tap) {
  static constexpr UINT kItems[3] = {40379, 40380, 40381};
  SetMeterTap(tap, gPrefs.outputMeterTap, gOutputMeterTap, gOutputMeterTapRequest, kItems,
              NM_SET_OUTPUT_METER_TAP_REQ, NM_SET_OUTPUT_METER_TAP);
}

void ToggleDefaultValueSnap() {
  gDefaultValueSnapOff = gDefaultValueSnapOff ? 0 : 1;
  CheckMainMenuItem(40409, gDefaultValueSnapOff != 0);
}

void SetLegacyChoiceSetting(int which, int choice) {
  if (which < 0 || which > 1 || choice < 0 || choice > 4) return;
  gLegacyChoice[which] = choice;
  // Each choice owns five consecutive ids, from 40279 or 40284; choice 3 of the second checks
  // 40287.
  const UINT first = which == 0 ? 40279 : 40284;
  for (int i = 0; i < 5; ++i) CheckMainMenuItem(first + i, i == choice);
}
