// The effect group file "KUV64_Fx.grp" applied to a small choice table.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fxhost/fxhost.h"
#include "prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gFxChoiceCount = 3;
  for (int c = 0; c < 3; ++c) {
    std::snprintf(gFxChoiceNames[c], FX_NAME_CHARS, "Choice %d", c);
    gFxChoiceKind[c] = c;
    gFxChoiceGroupMask[c] = 0;
  }
  ApplyFxGroupFile(data, size);
  // The names stay terminated within their 48 bytes.
  for (int g = 0; g < FX_GROUPS; ++g)
    if (gFxGroupNames[g][FX_GROUP_NAME_BYTES - 1] != '\0') __builtin_trap();
  if (gFxDefaultGroup < 0 || gFxDefaultGroup >= FX_GROUPS) __builtin_trap();
  return 0;
}
