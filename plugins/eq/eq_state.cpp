// The equaliser's instance defaults, its state blobs (all instances or one) and its ".eq"
// preset files, in the framework's shared layout.
#include "eq.h"

namespace {

const char* const kAllTags[3] = {"EQ PRESETS 002", "EQ PRESETS 003", "EQ PRESETS 004"};
const char* const kOneTags[3] = {"EQ PRESET 002", "EQ PRESET 003", "EQ PRESET 004"};
const char kFilters[] =
    "All Files  *.*\0*.*\0Wave File  *.wav\0*.wav\0ZEF Sound File  *.snd\0*.snd\0"
    "ZEF EditList File  *.edl\0*.edl\0ZEF Eq File  *.eq\0*.eq\0";

}  // namespace

static_assert(EQ_ROW_BYTES == 24 + 4 * EQ_FILE_PARAMS && EQ_ONE_BYTES == 40 + 4 * EQ_FILE_PARAMS &&
              EQ_PRESET_BYTES == FX_TAG_BYTES + 4 * EQ_FILE_PARAMS);

// Preset files carry the one-instance tags.
const PluginStateFormat gStateFormat = {
    kAllTags, kOneTags, kOneTags, EqFileOrder,  EQ_FILE_PARAMS, nullptr, false, kFilters, ".eq",
    "Save Equalizer Presets", "Load Equalizer Presets",
};

// =============================================================================================
// Reset
// =============================================================================================
void ResetEqInstances(int32_t instance) {
  ResetInstanceSlots(instance, kEqDefaults, EQP_COUNT);
  int32_t first = instance == -1 ? 0 : instance, last = instance == -1 ? PLUGIN_INSTANCES - 1 : instance;
  if (instance != -1 && !IsInstanceIndex(instance)) return;
  for (int32_t i = first; i <= last; i++) {
    gEqDsp.highPassOn[i].store(0);
    gEqDsp.lowPassOn[i].store(0);
    gEqDsp.inputGain[i].store(128);
    gEqDsp.silent[i] = 1;
    for (int32_t k = 0; k < EQ_BANDS; k++) gEqDsp.bandGainDb[i][k].store(0);
  }
}

// =============================================================================================
// State blobs and preset files
// =============================================================================================
int32_t EqStateSize(int32_t instance) { return InstanceStateSize(instance); }
int32_t WriteEqInstanceData(int32_t instance, uint8_t* out) { return WriteInstanceState(instance, out); }
int32_t ReadEqInstanceData(int32_t instance, int32_t bytes, const uint8_t* data) {
  return ReadInstanceState(instance, bytes, data);
}
bool ParseEqPreset(const uint8_t* data, int32_t bytes, int32_t params[EQP_COUNT]) {
  return ParsePreset(data, bytes, params);
}
int32_t BuildEqPreset(int32_t instance, uint8_t* out) { return BuildPreset(instance, out); }
bool SaveEqPresetTo(const char* path) { return SavePresetTo(path); }
void LoadEqPresetFrom(const char* path) { LoadPresetFrom(path); }
void SaveEqPresetFile() { SavePresetFile(); }
void LoadEqPresetFile() { LoadPresetFile(); }
