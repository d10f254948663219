// The echo's ".eko" preset reader over a file's bytes: a file it accepts yields parameters the
// conversions can take (no negative delay, every table index within its table).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "echo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > PLUGIN_PRESET_READ_LIMIT) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  int32_t params[ECHOP_COUNT] = {};
  if (ParseEchoPreset(bytes.data(), static_cast<int32_t>(size), params)) {
    if (params[ECHOP_DELAY_LEFT] < 0 || params[ECHOP_DELAY_RIGHT] < 0) __builtin_trap();
    if (EchoSourceGain(params[ECHOP_SOURCE_VOLUME]) < 0 || EchoLevelGain(params[ECHOP_LEVEL_LEFT]) < 0) __builtin_trap();
  }
  return 0;
}
