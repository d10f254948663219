// The one write path of a channel parameter, the plane refresh after loads, and the
// one-step fader nudge with its gang.
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"

// Writes channel parameters so that the parameter planes, the engine, the I/O interface and the
// network stay in step. SetChannelParam takes single values and holds gParamWriteLock throughout;
// NudgeFader sends a fader and its gang through it. A load instead leaves its values in
// gStoredParams and calls ApplyLoadedParams, which copies whole planes. SetChannelParam neither
// redraws nor calls PostControlOut, so its callers do both, as NudgeFader does.
int32_t gSessionModified = 0;

static void WriteOneMixer(int m, int channel, int parameter, int32_t value, int32_t remainder) {
  gChannelParams[m][channel][parameter] = value;
  gGangRemainder[m][channel][parameter] = remainder;
  gStoredParams[m][channel][parameter] = value;
  gNotifiedParams[m][channel][parameter] = value;
  if (gEngineRunning) ApplyParamToEngine(m, channel, parameter, value, RAMP_DEFAULT);
  if (m == MIXER_FOH) SendIoInterfaceParam(channel, parameter, value);
}

void SetChannelParam(int mixer, int channel, int parameter, int32_t value, int32_t remainder) {
  // Callers clamp values; the address itself is checked so that no caller can write outside.
  if (mixer < MIXER_ALL_MON || mixer >= MIXER_COUNT || channel < 0 || channel >= CHANNEL_COUNT ||
      parameter < 0 || parameter >= PARAM_COUNT)
    return;
  EnterCriticalSection(&gParamWriteLock);
  // A write by anyone but the ramp table itself stops the scene ramp it overrides.
  CancelSceneRampsOfWrite(mixer, channel, parameter);
  if (mixer >= 0) {
    WriteOneMixer(mixer, channel, parameter, value, remainder);
  } else {
    // MIXER_ALL starts at mixer 0; another negative address, such as MIXER_ALL_MON, starts at 1
    // and leaves mixer 0 alone.
    for (int m = mixer == MIXER_ALL ? 0 : 1; m < MIXER_COUNT; ++m)
      WriteOneMixer(m, channel, parameter, value, remainder);
  }
  // gNetArgs is shared, so it is filled and sent inside the lock; otherwise another write could
  // replace the values before they are sent.
  gNetArgs.A = mixer;
  gNetArgs.B = channel;
  gNetArgs.C = parameter;
  gNetArgs.V = value;
  // A change being applied on the host's behalf is not requested from it again, which would send
  // it back to where it came from.
  if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) SendToHost(NM_SET_PARAM_REQ);
  if (gNetworkMode == NET_MODE_HOST) SendToRemotes(NM_SET_PARAM, 0, NET_DEST_ALL, -1);
  LeaveCriticalSection(&gParamWriteLock);
}

void ApplyLoadedParams(int redrawAll) {
  // The loaded mix replaces every value: ramps toward the old mix's scene stop.
  CancelAllSceneRamps();
  // Saves the old values before the next call overwrites gChannelParams, so that its loop can tell
  // which values the load changed.
  std::memcpy(gNotifiedParams, gChannelParams, sizeof(ParamPlane));
  RefreshFromStoredParams(0, redrawAll);
}

void RefreshFromStoredParams(int ignored, int redrawAll) {
  (void)ignored;
  std::memcpy(gChannelParams, gStoredParams, sizeof(ParamPlane));
  RedrawChangedInAllViews(redrawAll != 0);
  int m = gCurrentMixer;
  if (m < 0 || m >= MIXER_COUNT) return;
  for (int c = 0; c < CHANNEL_COUNT; ++c)
    for (int p = 0; p < PARAM_COUNT; ++p) {
      int32_t v = gChannelParams[m][c][p];
      // Only differences in the current mixer are posted; an unchanged value causes no traffic.
      if (v == gNotifiedParams[m][c][p]) continue;
      gNotifiedParams[m][c][p] = v;
      PostControlOut(m, c, p, v);
    }
}

static int FaderWordOf(int channel) {
  switch (gChannelKind[channel]) {
    case CK_INPUT: return CP_IN_FADER;
    case CK_RETURN: return CP_RTN_FADER;
    default: return CP_OUT_FADER;
  }
}

void NudgeFader(int mixer, int strip, int down, int step) {
  if (mixer < 0 || mixer >= MIXER_COUNT || strip < 0 || strip >= CHANNEL_COUNT) return;
  int channel = gStripOrder[mixer][strip];
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  BuildGangList(channel);
  int word = FaderWordOf(channel);
  if (gChannelKind[channel] == CK_OUTPUT) ExtendGangForOutputMaster(channel, word);

  static constexpr int32_t kUnits[3] = {2, 4, 1};
  // Steps 0, 1 and 2 move the fader by 2, 4 and 1 index units; any other step moves it by 2.
  int32_t delta = (step >= 0 && step < 3) ? kUnits[step] : kUnits[0];
  if (down) delta = -delta;

  int32_t value = gChannelParams[mixer][channel][word] + delta;
  value = value < 0 ? 0 : value > GAIN_INDEX_MAX ? GAIN_INDEX_MAX : value;
  SetChannelParam(mixer, channel, word, value, 0);
  RedrawParamInAllViews(strip, word);
  PostControlOut(mixer, channel, word, value);
  gSessionModified = 1;

  for (int i = 0; i < gGangCount && gGangList[i] != -1; ++i) {
    int memberStrip = gGangList[i];
    // The gang list holds strip positions and may include the nudged strip itself, which has
    // already moved and must not move twice.
    if (memberStrip == strip || memberStrip < 0 || memberStrip >= CHANNEL_COUNT) continue;
    int member = gStripOrder[mixer][memberStrip];
    if (member < 0 || member >= CHANNEL_COUNT) continue;
    int memberWord = word;
    if (gGangOutputMaster && gChannelKind[member] != CK_OUTPUT) memberWord = FaderWordOf(member);
    // The remainder remembers how far a member was pushed past its end stop, so the gang keeps its
    // offsets. A member at 1 nudged by -2 gives sum -1: value 0, rest -1. The next +2 gives 0 + 2
    // - 1 = 1, where it began.
    int32_t sum = gChannelParams[mixer][member][memberWord] + delta +
                  gGangRemainder[mixer][member][memberWord];
    int32_t memberValue = sum, rest = 0;
    if (sum < 0) {
      memberValue = 0;
      rest = sum;
    } else if (sum > GAIN_INDEX_MAX) {
      memberValue = GAIN_INDEX_MAX;
      rest = sum - GAIN_INDEX_MAX;
    }
    SetChannelParam(mixer, member, memberWord, memberValue, rest);
    RedrawParamInAllViews(memberStrip, memberWord);
    PostControlOut(mixer, member, memberWord, memberValue);
  }
  gGangCount = 0;
}
