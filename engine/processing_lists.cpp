// The processing lists: which inputs, returns, aux masters and outputs each mixer runs, built
// from the stored parameter plane. FOH rows come first because the MON rows look at them.
#include "app/app.h"
#include "engine/engine.h"
#include "model/model.h"
#include "prefs/prefs.h"

// Turns the stored parameters into one row of work per mixer, ended by -1, which is why the rows
// have an extra element. BuildProcessingLists fills them in dependency order: inputs and returns
// come first, since the aux and output rows search them, and lower mixers come before higher ones,
// since MON returns search earlier rows. The tap reader flags are derived last from the finished
// input rows. Source rows run parallel to their channel rows, index by index.
int32_t gInputList[ENGINE_MIXERS][ENGINE_INPUTS + 1];
int32_t gInputSourceList[ENGINE_MIXERS][ENGINE_INPUTS + 1];
int32_t gReturnList[ENGINE_MIXERS][ENGINE_RETURNS + 1];
int32_t gReturnSourceList[ENGINE_MIXERS][ENGINE_RETURNS + 1];
int32_t gDeviceReturnList[ENGINE_MIXERS][ENGINE_RETURNS + 1];
int32_t gDeviceReturnSourceList[ENGINE_MIXERS][ENGINE_RETURNS + 1];
int32_t gAuxList[ENGINE_MIXERS][ENGINE_AUX_MASTERS + 1];
int32_t gOutputList[ENGINE_MIXERS][ENGINE_OUTPUTS + 1];
// Not filled by BuildProcessingLists; the leading -1 makes it read as empty until it is filled.
int32_t gOutDeviceList[DEVICE_SLOTS + 1] = {-1};
int32_t gChannelEnabled[ENGINE_MIXERS][ENGINE_INPUTS];
int32_t gTapRead[TAP_POINTS][ENGINE_INPUTS];

namespace {

constexpr int32_t FX_SOURCE = 0x3000;
constexpr int32_t LINK_INPUT_SOURCE = 0x1000;   // + recorder input channel 1-128
constexpr int32_t LINK_OUTPUT_SOURCE = 0x2000;  // + recorder output channel 1-128
constexpr int32_t LINK_CHANNELS = 128;

int32_t P(int m, int c, int k) { return gStoredParams[m][c][k]; }

// Device sources count from 1, and an id of -1 marks a slot without a device.
bool InputSlotAssigned(int32_t s) { return s >= 1 && s <= DEVICE_SLOTS && gPrefs.inDeviceIds[s - 1] != -1; }

// Source codes above the device pairs: a link channel whose map entry exists, or the FX source.
bool LinkOrFxSource(int32_t s) {
  // Only the number range is tested. Input channels are 0x1001 to 0x1080 and output channels
  // 0x2001 to 0x2080; the bare bases are refused.
  return (s > LINK_INPUT_SOURCE && s <= LINK_INPUT_SOURCE + LINK_CHANNELS) ||
         (s > LINK_OUTPUT_SOURCE && s <= LINK_OUTPUT_SOURCE + LINK_CHANNELS) || s == FX_SOURCE;
}

bool Listed(const int32_t* row, int count, int32_t value) {
  for (int i = 0; i < count && row[i] != -1; ++i)
    if (row[i] == value) return true;
  return false;
}

void BuildInputRows(int m) {
  int n = 0;
  for (int v = 0; v < ENGINE_INPUTS; ++v) {
    const int32_t s = P(m, v, CP_IN_SOURCE);
    if (gChannelEnabled[m][v] != 1 || s == 0) continue;
    bool take;
    int32_t source;
    if (m == 0) {
      take = InputSlotAssigned(s) || LinkOrFxSource(s);
      // An FX input stores -1 as its source, the same value that ends a row, so loops must stop on
      // gInputList and not on the source row.
      source = s == FX_SOURCE ? -1 : s - 1;
    } else if (s <= 6) {
      // MON sources 1 to 6 become taps 0 to 5 and need the same input enabled and sourced in FOH.
      take = gChannelEnabled[0][v] == 1 && P(0, v, CP_IN_SOURCE) != 0;
      source = s - 1;
    } else {
      // Sources from 7 up also need the input to have a source in MON 1. For example, 7 becomes
      // tap 6.
      take = gChannelEnabled[1][v] == 1 && P(0, v, CP_IN_SOURCE) != 0 && P(1, v, CP_IN_SOURCE) != 0;
      source = s - 1;
    }
    // A MON source beyond the tap points names no tap, and MON 1 cannot copy the taps it
    // writes itself (it would replay its own last block); such an input is not run.
    if (m > 0 && (source < 0 || source >= TAP_POINTS)) take = false;
    if (m == 1 && source >= TAP_MON1_PRE_EQ) take = false;
    if (!take) continue;
    gInputList[m][n] = v;
    gInputSourceList[m][n] = source;
    ++n;
  }
  gInputList[m][n] = gInputSourceList[m][n] = -1;
}

bool ReturnUsed(int m, int t) {
  for (int k = CP_RTN_ASSIGN_OUT1; k <= CP_RTN_ASSIGN_OUT24; ++k)
    if (P(m, t, k) != 0) return true;
  return P(m, t, CP_RTN_XY_IN) != 0;
}

void BuildReturnRows(int m) {
  int n = 0, nd = 0;
  for (int r = 0; r < ENGINE_RETURNS; ++r) {
    const int t = ENGINE_FIRST_RETURN + r;
    if (!ReturnUsed(m, t)) continue;
    const int32_t s = P(m, t, CP_RTN_SOURCE);
    const int32_t d = P(m, t, CP_AUXM_DEST);
    int32_t entry = -1;
    if (s == 0) {
      // Without a source the return is fed by the aux master of the same slot, so it runs only
      // when that master has no destination of its own.
      if (d == 0) entry = 0;
    } else if (m == 0) {
      if (InputSlotAssigned(s)) {
        // A FOH device return goes into both lists: the device row holds the slot index s - 1,
        // while the ordinary row gets 0.
        gDeviceReturnList[0][nd] = t;
        gDeviceReturnSourceList[0][nd] = s - 1;
        ++nd;
        entry = 0;
      }
    } else if (s <= 4 && !(m == 1 && s > 2)) {  // MON 1 writes return taps 2 and 3 itself
      // Sources 1 and 2 need this return listed in FOH, 3 and 4 in MON 1, so those rows must
      // already be built.
      if (Listed(gReturnList[s <= 2 ? 0 : 1], ENGINE_RETURNS, t)) entry = s;
    }
    if (entry < 0) continue;
    gReturnList[m][n] = t;
    gReturnSourceList[m][n] = entry;
    ++n;
  }
  gReturnList[m][n] = gReturnSourceList[m][n] = -1;
  gDeviceReturnList[m][nd] = gDeviceReturnSourceList[m][nd] = -1;
}

void BuildAuxRow(int m) {
  int n = 0;
  for (int r = 0; r < ENGINE_AUX_MASTERS; ++r) {
    const int t = ENGINE_FIRST_RETURN + r;
    // A master runs if it has a destination or if its own return takes the signal. The row stores
    // the master's index, not its channel slot.
    if (P(m, t, CP_AUXM_DEST) != 0 ||
        (P(m, t, CP_RTN_SOURCE) == 0 && Listed(gReturnList[m], ENGINE_RETURNS, t)))
      gAuxList[m][n++] = r;
  }
  gAuxList[m][n] = -1;
}

// Only listed inputs and returns count, so an assignment on a channel that is not run does not
// keep an output alive. Its own XY assignments or destination are enough.
bool OutputUsed(int m, int o) {
  for (int i = 0; i < ENGINE_INPUTS && gInputList[m][i] != -1; ++i)
    if (P(m, gInputList[m][i], CP_IN_ASSIGN_OUT1 + o) != 0) return true;
  for (int i = 0; i < ENGINE_RETURNS && gReturnList[m][i] != -1; ++i)
    if (P(m, gReturnList[m][i], CP_RTN_ASSIGN_OUT1 + o) != 0) return true;
  const int slot = ENGINE_FIRST_OUTPUT + o;
  for (int k = CP_OUT_XY_ASSIGN1; k <= CP_OUT_XY_ASSIGN6; ++k)
    if (P(m, slot, k) != 0) return true;
  return P(m, slot, CP_OUT_DEST) != 0;
}

void BuildOutputRow(int m) {
  int n = 0;
  for (int o = 0; o < ENGINE_OUTPUTS; ++o)
    if (OutputUsed(m, o)) gOutputList[m][n++] = o;
  gOutputList[m][n] = -1;
}

void BuildTapReaders() {
  for (auto& row : gTapRead)
    for (int32_t& r : row) r = 0;
  // FOH is left out because its source numbers are devices or link channels, not taps.
  for (int m = 1; m < ENGINE_MIXERS; ++m) {
    for (int i = 0; i < ENGINE_INPUTS && gInputList[m][i] != -1; ++i) {
      const int32_t v = gInputList[m][i], t = gInputSourceList[m][i];
      if (v >= 0 && v < ENGINE_INPUTS && t >= 0 && t < TAP_POINTS) gTapRead[t][v] = 1;
    }
  }
}

// With both positions equal, blocks written but not yet read are dropped.
void ResyncBus(MixBus& b) { b.writePos = b.readPos = b.clearedPos; }

}  // namespace

void BuildProcessingLists() {
  // Every mixer gets the FOH disable flag; this must precede BuildInputRows, which tests it.
  for (int m = 0; m < ENGINE_MIXERS; ++m)
    for (int v = 0; v < ENGINE_INPUTS; ++v) gChannelEnabled[m][v] = gFohDisabled[v] != 0 ? 0 : 1;
  for (int m = 0; m < ENGINE_MIXERS; ++m) {
    BuildInputRows(m);
    BuildReturnRows(m);
    BuildAuxRow(m);
    BuildOutputRow(m);
  }
  BuildTapReaders();
}

void ResyncMixBuses() {
  for (auto& row : gAuxBuses)
    for (MixBus& b : row) ResyncBus(b);
  for (auto& row : gOutputBuses)
    for (MixBus& b : row) ResyncBus(b);
  for (MixBus& b : gDeviceBuses) ResyncBus(b);
}
