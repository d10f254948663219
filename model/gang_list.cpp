// Channel selection and the gang list of a grabbed control.
#include "model/model.h"

int32_t gSelection[MIXER_COUNT][CHANNEL_COUNT];
int32_t gSelectionCount = 0;
int32_t gGangList[CHANNEL_COUNT + 1] = {-1};
int32_t gGangCount = 0;
int32_t gGangOutputMaster = 0;

static void EndGangList(int count) {
  gGangList[count] = -1;
  gGangCount = count;
}

// Latched gangs (Alt or latch membership) join when groups and latches exist; until then a
// grabbed channel gangs with the selected channels of its kind.
void BuildGangList(int channel) {
  gGangCount = 0;
  gGangOutputMaster = 0;
  gGangList[0] = -1;
  int m = gCurrentMixer;
  if (m < 0 || m >= MIXER_COUNT || channel < 0 || channel >= CHANNEL_COUNT) return;
  if (!gSelection[m][channel]) return;
  int count = 0;
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (!gSelection[m][c] || gChannelKind[c] != gChannelKind[channel]) continue;
    int strip = ChannelToStrip(m, c);
    if (strip >= 0) gGangList[count++] = strip;
  }
  EndGangList(count);
}

void ExtendGangForOutputMaster(int channel, int parameter) {
  gGangOutputMaster = 0;
  int m = gCurrentMixer;
  if (m < 0 || m >= MIXER_COUNT || channel < FIRST_SUB_OUTPUT || channel >= CHANNEL_COUNT) return;
  if (parameter != CP_OUT_SOLO && parameter != CP_OUT_MUTE && parameter != CP_OUT_FADER) return;
  if (gChannelParams[m][channel][CP_OUT_DEST] != 0) return;

  int outputs[CHANNEL_COUNT];
  int outputCount = 0;
  if (gGangCount > 0) {
    for (int i = 0; i < gGangCount && gGangList[i] != -1; ++i) {
      int member = gStripOrder[m][gGangList[i]];
      if (member >= FIRST_OUTPUT && member < CHANNEL_COUNT) outputs[outputCount++] = member;
    }
  } else {
    outputs[outputCount++] = channel;
  }
  int count = gGangCount > 0 ? gGangCount : 0;
  // The list has room for 150 positions; members assigned to several ganged outputs are
  // listed once per output until the room is used up.
  for (int k = 0; k < outputCount; ++k) {
    int number = outputs[k] - FIRST_OUTPUT;  // 0-23
    for (int c = 0; c < FIRST_OUTPUT && count < CHANNEL_COUNT; ++c) {
      int word = c < FIRST_RETURN ? CP_IN_ASSIGN_OUT1 + number : CP_RTN_ASSIGN_OUT1 + number;
      if (gChannelParams[m][c][word] == 0) continue;
      int strip = ChannelToStrip(m, c);
      if (strip >= 0) gGangList[count++] = strip;
    }
  }
  EndGangList(count);
  gGangOutputMaster = 1;
}
