// The function-key layout file (".fky") applied to a record holding the default layouts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FKeyRecord defaults;
  static bool ready = false;
  if (!ready) {
    std::memcpy(defaults.header, kFKeyHeaderText, sizeof defaults.header);
    defaults.version = FKEY_VERSION;
    FillFKeyDefaults(defaults);
    CopyFKeySlotToLater(defaults);
    ready = true;
  }
  static FKeyRecord target;
  target = defaults;
  if (ApplyFKeyFile(data, size, target) != 0) {
    // A file that is not taken leaves the record as it was.
    if (std::memcmp(&target, &defaults, sizeof target) != 0) __builtin_trap();
    return 0;
  }
  if (std::memcmp(target.header, kFKeyHeaderText, sizeof target.header) != 0) __builtin_trap();
  for (int s = 0; s < FKEY_SLOTS; ++s) {
    if (target.currentMixer[s] < 0 || target.currentMixer[s] >= PREFS_MIXERS) __builtin_trap();
    if (target.hotChannel[s] < 0 || target.hotChannel[s] >= PREFS_CHANNELS) __builtin_trap();
    for (const FKeyViewBlock& view : target.views)
      if (view.firstChannel[s] < 0 || view.firstChannel[s] >= PREFS_CHANNELS || view.width[s] < 0 ||
          view.height[s] < 0)
        __builtin_trap();
  }
  return 0;
}
