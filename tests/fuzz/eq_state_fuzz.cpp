// The equaliser's state blob readers (all instances and one instance), as FXCMD_SET_STATE and
// FXCMD_PEER_STATE hand them a console's or a networked console's bytes. Whatever they accept
// must write back and read again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "eq.h"

extern "C" int32_t FxInit(HostRecord*) noexcept;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HostRecord record = [] {
    HostRecord r;
    std::memset(&r, 0, sizeof r);
    r.sampleRate = 48000;
    r.channelsPerFrame = 2;
    r.bytesPerSample = 4;
    return r;
  }();
  static bool ready = FxInit(&record) == 0;
  if (!ready || size > 16384) return 0;
  std::vector<uint8_t> bytes(data, data + size);  // exact size, so over-reads are seen
  int32_t n = static_cast<int32_t>(size);
  static uint8_t out[8192];
  if (ReadEqInstanceData(-1, n, bytes.data()) == 0) {
    int32_t written = WriteEqInstanceData(-1, out);
    if (written > 0 && ReadEqInstanceData(-1, written, out) != 0) __builtin_trap();
  }
  int32_t instance = size > 0 ? data[size - 1] % 50 - 1 : -1;  // the last byte picks one
  if (instance >= 0) ReadEqInstanceData(instance, n, bytes.data());
  return 0;
}
