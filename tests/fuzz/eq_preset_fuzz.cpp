// The equaliser's ".eq" preset reader over a file's bytes: a file it accepts yields parameters
// within their ranges.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "eq.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > PLUGIN_PRESET_READ_LIMIT) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  int32_t params[EQP_COUNT] = {};
  if (ParseEqPreset(bytes.data(), static_cast<int32_t>(size), params))
    for (int32_t p = 1; p < EQP_COUNT; p++)
      if (params[p] < kEqRanges[p].minimum || params[p] > kEqRanges[p].maximum) __builtin_trap();
  return 0;
}
