// The eq library's preferences reader over a file's bytes: whatever the file holds, the preset
// folder stays terminated within its field and the in-memory trailer is never overwritten.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "eq.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  SetPluginPrefsDefaults();
  ReadPluginPrefsBytes(bytes.data(), static_cast<int32_t>(size));
  if (std::memchr(PresetFolder(), 0, static_cast<size_t>(PresetFolderChars())) == nullptr) __builtin_trap();
  if (std::memcmp(gPrefsRecord + PluginPrefsFileBytes(), "OBU END STRUCT ", 16) != 0) __builtin_trap();
  return 0;
}
