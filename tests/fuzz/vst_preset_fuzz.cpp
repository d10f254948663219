// The ".vsp" preset header reader over a file's bytes: an accepted header's state lies within
// the file, and its parameter form passes or fails the check without reading outside it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fxhost/vst_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  if (size < 512) return 0;
  VstPresetInfo info{};
  if (ParseVstPresetHeader(bytes.data(), static_cast<int64_t>(size), "Test Gain", &info) != 0) return 0;
  if (info.stateBytes < 0 || static_cast<size_t>(info.stateBytes) > size - 512) __builtin_trap();
  if (info.stateBytes > 0) CheckVstParameterState(bytes.data() + 512, info.stateBytes);
  return 0;
}
