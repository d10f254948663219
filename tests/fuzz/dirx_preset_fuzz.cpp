// The ".dxp" header reader over any bytes as a whole file: an accepted header names the filter
// within its 128 bytes and a state that lies within the file and the state limit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fxhost/dirx_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x200000) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() < 512) bytes.resize(512);  // the reader is handed a full header buffer
  int32_t n = -1;
  const int r = ParseDirXPresetHeader(bytes.data(), static_cast<int64_t>(size), "Test Gain", &n);
  if (r == 0) {
    if (size < 512 || n < 0 || n > DIRX_STATE_LIMIT || static_cast<size_t>(n) > size - 512) __builtin_trap();
    if (std::strncmp(reinterpret_cast<const char*>(bytes.data() + 48), "Test Gain", 128) != 0) __builtin_trap();
  } else if (r != 1 && r != 2) {
    __builtin_trap();
  }
  return 0;
}
