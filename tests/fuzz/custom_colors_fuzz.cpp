// The custom colour file applied to the live colours.
#include <cstddef>
#include <cstdint>

#include "app/skin/skin.h"
#include "prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int i = 0; i < CUSTOM_COLORS; ++i) gCustomColors[i] = 0x00010101u * static_cast<COLORREF>(i);
  const int result = ApplyCustomColorFile(data, size);
  // A file that is not taken leaves every colour as it was.
  if (result != 0)
    for (int i = 0; i < CUSTOM_COLORS; ++i)
      if (gCustomColors[i] != 0x00010101u * static_cast<COLORREF>(i)) __builtin_trap();
  return 0;
}
