// The Mixer menu's operations on the console model. Each keeps its setting and its check
// marks; the dialogs, popups and the redraws of the views come with the model's option work.
#include <new>

#include "app/app.h"
#include "engine/engine.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {
// Carries out Mixer menu commands on settings held in gPrefs, in meter and mixer globals and in
// statics here. A typical command rejects an argument outside its range before touching anything,
// stores the value, then sets the check marks to match. One-of-several choices go through
// CheckOneOf, so each item table must keep the order of the index passed with it. The memory-cell
// buffer is separate state with its own allocate and free calls.
int32_t sDefaultValueSnapOff = 0;
int32_t sViewLinks[15] = {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
int32_t sFaderLaw = 0;
uint8_t* sMemoryCellState = nullptr;
constexpr size_t MEMORY_CELL_STATE_BYTES = 1 << 20;

// Every item is written on each call, so the old mark clears without being remembered. An index
// outside the table would leave all items unchecked.
void CheckOneOf(const UINT* items, int count, int chosen) {
  for (int i = 0; i < count; ++i) CheckMainMenuItem(items[i], i == chosen);
}
}  // namespace

void SelectMixer(int mixer) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  gCurrentMixer = mixer;
}

void SetSampleRate(int rate) {
  if (rate < 8000 || rate > 192000) return;
  gPrefs.sampleRate = rate;
  // Items and rates pair by position, and the ids do not follow rate order: 44100 is 40360 but
  // 48000 is 40359.
  static constexpr UINT kItems[4] = {40360, 40359, 40361, 40362};
  static constexpr int kRates[4] = {44100, 48000, 88200, 96000};
  for (int i = 0; i < 4; ++i) CheckMainMenuItem(kItems[i], kRates[i] == rate);
  // Marks the item for a rate without one of its own: 50000 clears the four above and checks this
  // one.
  CheckMainMenuItem(40366, rate != 44100 && rate != 48000 && rate != 88200 && rate != 96000);
}

void PromptCustomSampleRate() {}

void SetBitDepth(int bits) {
  if (bits != 16 && bits != 20 && bits != 24) return;
  gPrefs.bitResolution = bits;
  static constexpr UINT kItems[3] = {40363, 40364, 40365};
  // The accepted depths lie 4 apart, so 16, 20 and 24 give index 0, 1 and 2.
  CheckOneOf(kItems, 3, (bits - 16) / 4);
}

void SetDither(int on) {
  gPrefs.dither = on ? 1 : 0;
  CheckMainMenuItem(40408, on != 0);
}

void ClearMixerLabels(int mixer, int confirm) {
  (void)confirm;
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  // Ending the string at its first character empties the label. The loop covers all 156 slots, aux
  // masters included.
  for (auto& label : gChannelLabels[mixer]) label[0] = '\0';
}

void ToggleMeterActive(int which) {
  int32_t& flag = which == 0 ? gFullMeterActive : gOtherMeterActive;
  flag = flag ? 0 : 1;
  CheckMainMenuItem(which == 0 ? 40060 : 40061, flag != 0);
}

void SetPeakHoldMode(int mode) {
  static constexpr UINT kItems[4] = {40052, 40053, 40054, 40055};
  // Modes are codes, not positions: 100 sits at index 2 and 50 at index 3. An unlisted mode
  // matches nothing and leaves the setting and marks alone.
  static constexpr int kModes[4] = {1, 2, 100, 50};
  for (int i = 0; i < 4; ++i)
    if (kModes[i] == mode) {
      gPeakHoldMode = mode;
      CheckOneOf(kItems, 4, i);
    }
}

void SetMeterDecay(int speed) {
  if (speed < 1 || speed > 3) return;
  static constexpr UINT kItems[3] = {40056, 40057, 40058};
  CheckOneOf(kItems, 3, speed - 1);
}

void SetInputMeterTap(int tap) {
  if (tap < 1 || tap > 3) return;
  gPrefs.inputMeterTap = tap;
  gInputMeterTapRequest = tap;
  static constexpr UINT kItems[3] = {40368, 40369, 40370};
  CheckOneOf(kItems, 3, tap - 1);
}

void SetOutputMeterTap(int tap) {
  if (tap < 1 || tap > 3) return;
  gPrefs.outputMeterTap = tap;
  gOutputMeterTapRequest = tap;
  static constexpr UINT kItems[3] = {40379, 40380, 40381};
  CheckOneOf(kItems, 3, tap - 1);
}

void SetFaderLaw(int law, int) {
  if (law < 0 || law > 4) return;
  sFaderLaw = law;
  // Indexed by law, with ids out of sequence: law 1 checks 40195, law 3 checks 40193.
  static constexpr UINT kItems[5] = {40192, 40195, 40196, 40193, 40194};
  CheckOneOf(kItems, 5, law);
}

void OpenCustomTaperEditor() {}

void ToggleViewLinkMenu(int link) {
  static constexpr UINT kItems[15] = {0, 40102, 40187, 40382, 40383, 40415, 40435, 0, 0, 0,
                                      40197, 40384, 40385, 40386, 40416};
  // The range test must come before the table read. A zero entry, such as link 8, has no menu item
  // and is refused.
  if (link < 1 || link > 14 || kItems[link] == 0) return;
  sViewLinks[link] = !sViewLinks[link];
  CheckMainMenuItem(kItems[link], sViewLinks[link] != 0);
}

void ToggleDefaultValueSnap() {
  sDefaultValueSnapOff = !sDefaultValueSnapOff;
  // The mark shows the off state, so the first toggle checks the item.
  CheckMainMenuItem(40409, sDefaultValueSnapOff != 0);
}

void ShowPreFxRoutingMenu() {}
void ShowDynBeforeEqMenu() {}
void DrawSoloIndicator(int) {}

int32_t AllocMemoryCellBuffers() {
  // A repeated call keeps the existing buffer and its contents. A new one starts zeroed, and
  // nothrow turns failure into a null pointer, reported as 5.
  if (sMemoryCellState == nullptr) sMemoryCellState = new (std::nothrow) uint8_t[MEMORY_CELL_STATE_BYTES]();
  return sMemoryCellState != nullptr ? 0 : 5;
}

void FreeMemoryCellBuffers() {
  delete[] sMemoryCellState;
  // Clearing the pointer makes a second free harmless and lets a later allocation start afresh.
  sMemoryCellState = nullptr;
}
