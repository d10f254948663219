// The six parameter planes, the channel kinds, the default records and the start-up and
// reset operations that fill the planes with defaults.
#include <cstring>

#include "engine/engine.h"
#include "files/files.h"
#include "model/model.h"
#include "views/views.h"

namespace {
// One static block backs all six planes, so they start zeroed; the row pointers below are views
// into it, and BuildDefaultTables clears it directly.
ParamPlane sPlaneStorage[6];
}

PlaneRows gChannelParams = sPlaneStorage[0];
PlaneRows gStoredParams = sPlaneStorage[1];
PlaneRows gGangRemainder = sPlaneStorage[2];
PlaneRows gEngineParams = sPlaneStorage[3];
PlaneRows gNotifiedParams = sPlaneStorage[4];
PlaneRows gSceneParams = sPlaneStorage[5];
uint32_t gPlaneWords = 0;
uint32_t gPlaneBytes = 0;
uint32_t gLabelBytes = 0;

// Indexed by channel number: 12 x 10 inputs, then 6 returns, then 24 outputs, 150 entries. The
// order must agree with FIRST_RETURN and FIRST_OUTPUT, since aux and main output numbers are found
// by subtracting them from a channel.
int32_t gChannelKind[CHANNEL_COUNT] = {
#define KIND10(k) k, k, k, k, k, k, k, k, k, k
    KIND10(CK_INPUT), KIND10(CK_INPUT), KIND10(CK_INPUT), KIND10(CK_INPUT),
    KIND10(CK_INPUT), KIND10(CK_INPUT), KIND10(CK_INPUT), KIND10(CK_INPUT),
    KIND10(CK_INPUT), KIND10(CK_INPUT), KIND10(CK_INPUT), KIND10(CK_INPUT),
    CK_RETURN, CK_RETURN, CK_RETURN, CK_RETURN, CK_RETURN, CK_RETURN,
    KIND10(CK_OUTPUT), KIND10(CK_OUTPUT), CK_OUTPUT, CK_OUTPUT, CK_OUTPUT, CK_OUTPUT,
#undef KIND10
};
int32_t gFirstReturn = FIRST_RETURN;
int32_t gFirstOutput = FIRST_OUTPUT;
int32_t gChannelEnd = CHANNEL_COUNT;
int32_t gCurrentMixer = MIXER_FOH;

// Each record is a list ended by -1; words behind the terminator hold no default.
ChannelRecord gDefaultParams[2][CHANNEL_KIND_COUNT];

int32_t gSoloCounters[SOLO_GROUPS][MIXER_COUNT][CHANNEL_COUNT];
int32_t gPerMonSoloTotal[MIXER_COUNT];
// Nonzero puts a main output into that mixer's default solo set; column 0 is channel FIRST_OUTPUT.
int32_t gDefaultSoloOutputs[MIXER_COUNT][8];

void InitConsoleModel() {
  gChannelParams = sPlaneStorage[0];
  gStoredParams = sPlaneStorage[1];
  gGangRemainder = sPlaneStorage[2];
  gEngineParams = sPlaneStorage[3];
  gNotifiedParams = sPlaneStorage[4];
  gSceneParams = sPlaneStorage[5];
  gPlaneWords = sizeof(ParamPlane) / sizeof(int32_t);
  gPlaneBytes = sizeof(ParamPlane);
  gLabelBytes = sizeof(gChannelLabels);
  gFirstReturn = FIRST_RETURN;
  gFirstOutput = FIRST_OUTPUT;
  gChannelEnd = CHANNEL_COUNT;
  // The law in force (the preferences may have named one) takes effect, without a refresh.
  SetFaderLaw(gFaderLaw >= FL_STANDARD_LOG && gFaderLaw <= FL_CUSTOM ? gFaderLaw : FL_STANDARD_LOG, 0);
  ResetSoloState();
  // Zeroes all six planes, so it has to come before anything that fills them with defaults.
  BuildDefaultTables();
  ClearAllMixersToDefault(0);
  ResetMemoryCells();
  CreateAllMixerWindows();
}

// Clears only the solo bookkeeping, not the solo words in the planes. With the default set empty,
// the next EngageDefaultOutputSolo falls back to the first main output.
void ResetSoloState() {
  std::memset(gSoloCounters, 0, sizeof(gSoloCounters));
  std::memset(gPerMonSoloTotal, 0, sizeof(gPerMonSoloTotal));
  std::memset(gDefaultSoloOutputs, 0, sizeof(gDefaultSoloOutputs));
  std::memset(gSoloTotals, 0, sizeof(gSoloTotals));
  gDefaultSoloCount = 0;
  gDefaultSoloBusy = 0;
  gSoloIndicatorLit = 0;
  gSoloFollow = 0;
  gSoloFollowStrip = gSoloFollowMixer = -1;
  gFohSoloBusOn = gMonSoloBusOn = 0;
}

void BuildDefaultTables() {
  for (ParamPlane& plane : sPlaneStorage) FillDwords(plane, 0, sizeof(ParamPlane));
  for (int monitor = 0; monitor < 2; ++monitor)
    for (int kind = 0; kind < CHANNEL_KIND_COUNT; ++kind) {
      const int32_t* src = StaticDefaultRecord(monitor, kind);
      int32_t* dst = gDefaultParams[monitor][kind];
      // The terminator is copied too, because ResetOneMixer stops on it.
      for (int p = 0; p < PARAM_COUNT; ++p) {
        dst[p] = src[p];
        if (src[p] == -1) break;
      }
    }
}

// Parameters from the terminator on keep their values, and gEngineParams is left alone, so this
// reset does not itself reach the engine.
static void ResetOneMixer(int m) {
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    const int32_t* def = gDefaultParams[m == MIXER_FOH ? DEFAULT_FOH : DEFAULT_MON][gChannelKind[c]];
    for (int p = 0; p < PARAM_COUNT && def[p] != -1; ++p) {
      gChannelParams[m][c][p] = def[p];
      gStoredParams[m][c][p] = def[p];
      gGangRemainder[m][c][p] = 0;
    }
  }
}

// Must follow ResetOneMixer, whose defaults can overwrite the same word.
static void SetFohOutputOneDestination() {
  gChannelParams[MIXER_FOH][FIRST_OUTPUT][CP_OUT_DEST] = 1;
  gStoredParams[MIXER_FOH][FIRST_OUTPUT][CP_OUT_DEST] = 1;
}

void ResetAllMixersToDefaults() {
  for (int m = 0; m < MIXER_COUNT; ++m) ResetOneMixer(m);
  SetFohOutputOneDestination();
  ClearAllLabels(0);
}

void ResetMixerToDefaults(int mixer) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  ResetOneMixer(mixer);
  // Labels are cleared with the FOH mixer only; resetting another mixer leaves them.
  if (mixer == MIXER_FOH) {
    SetFohOutputOneDestination();
    ClearAllLabels(0);
  }
}

void ZeroUndefinedStoredParams() {
  // Walks the plane as one flat run of words, across mixers and channels.
  int32_t* w = &gStoredParams[0][0][0];
  for (uint32_t i = 0; i < sizeof(ParamPlane) / sizeof(int32_t); ++i)
    if (w[i] == -1) w[i] = 0;
}
