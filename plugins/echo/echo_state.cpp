// The echo's state blobs (all instances or one) and its ".eko" preset files, in the framework's
// shared layout; a loaded instance gets its delay memory or stays free.
#include "echo.h"

namespace {

const char* const kAllTags[3] = {"ECHO-DELAY PRESETS 002", "ECHO-DELAY PRESETS 003", "ECHO-DELAY PRESETS 004"};
const char* const kOneTags[3] = {"ECHO-DELAY PRESET 002", "ECHO-DELAY PRESET 003", "ECHO-DELAY PRESET 004"};
const char* const kPresetTags[3] = {"ECHO PRESET 002", "ECHO PRESET 003", "ECHO PRESET 004"};
// The list alternates display text and pattern, each ended by a null. The last written null and
// the literal's own terminator form the double null that ends the list.
const char kFilters[] =
    "All Files  *.*\0*.*\0Wave File  *.wav\0*.wav\0ZEF Sound File  *.snd\0*.snd\0"
    "ZEF EditList File  *.edl\0*.edl\0ZEF Echo File  *.eko\0*.eko\0";

}  // namespace

// Ties the byte sizes to the parameter count, four bytes for each parameter, so changing one
// without the other stops the build.
static_assert(ECHO_ROW_BYTES == 24 + 4 * ECHO_FILE_PARAMS && ECHO_ONE_BYTES == 40 + 4 * ECHO_FILE_PARAMS &&
              ECHO_PRESET_BYTES == FX_TAG_BYTES + 4 * ECHO_FILE_PARAMS);

// The initialiser is positional, so its entries must keep the order of the fields in
// PluginStateFormat.
const PluginStateFormat gStateFormat = {
    kAllTags, kOneTags, kPresetTags, EchoFileOrder, ECHO_FILE_PARAMS, AllocateDelayMemory, true, kFilters, ".eko",
    "Save Echo Presets", "Load Echo Presets",
};

// The functions from here on forward to framework calls that take no format argument. What is
// particular to the echo belongs in the constants above, not in these bodies.
int32_t EchoStateSize(int32_t instance) { return InstanceStateSize(instance); }
int32_t WriteEchoInstanceData(int32_t instance, uint8_t* out) { return WriteInstanceState(instance, out); }
int32_t ReadEchoInstanceData(int32_t instance, int32_t bytes, const uint8_t* data) {
  return ReadInstanceState(instance, bytes, data);
}
bool ParseEchoPreset(const uint8_t* data, int32_t bytes, int32_t params[ECHOP_COUNT]) {
  return ParsePreset(data, bytes, params);
}
int32_t BuildEchoPreset(int32_t instance, uint8_t* out) { return BuildPreset(instance, out); }
bool SaveEchoPresetTo(const char* path) { return SavePresetTo(path); }
void LoadEchoPresetFrom(const char* path) { LoadPresetFrom(path); }
void SaveEchoPresetFile() { SavePresetFile(); }
void LoadEchoPresetFile() { LoadPresetFile(); }
