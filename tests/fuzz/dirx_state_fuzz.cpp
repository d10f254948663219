// The DirectX state blob reader over any bytes, in both forms: every accepted record lies within
// the blob and names a slot of the table once; SetDirectXState itself takes the bytes for a
// choice whose class is not registered and leaves every slot free.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/ui/ui.h"
#include "fxhost/dirx_host.h"

namespace {
int Quiet(const char*, const char*, uint32_t, int) { return IDOK; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  static DirXParsedBlob blob;
  for (int32_t instance : {-1, 0, 127, 128}) {
    if (ParseDirXStateBlob(bytes.data(), static_cast<int32_t>(size), instance, &blob) != 0) continue;
    if (blob.count < 0 || blob.count > DIRX_MAX_INSTANCES) __builtin_trap();
    for (int32_t k = 0; k < blob.count; ++k) {
      const DirXBlobRecord& r = blob.records[k];
      if (r.slot < 0 || r.slot >= DIRX_MAX_INSTANCES) __builtin_trap();
      if (r.stateBytes < 0 || r.stateBytes > DIRX_STATE_LIMIT || r.state < bytes.data() ||
          r.state + r.stateBytes > bytes.data() + size)
        __builtin_trap();
      for (int32_t j = 0; j < k; ++j)
        if (blob.records[j].slot == r.slot) __builtin_trap();
    }
  }
  static const bool started = [] {
    gShowMessageBoxHook = Quiet;
    CreateHostRecord();
    InitDirectXHost();
    // One DirectX choice whose class no module offers.
    gFxChoiceCount = 1;
    gFxChoiceKind[0] = FX_KIND_DIRECTX;
    return true;
  }();
  (void)started;
  for (int32_t instance : {-1, 3}) {
    SetDirectXState(0, instance, static_cast<int32_t>(size), bytes.data());
    if (gDirX.enabled && gDirX.instanceCount != 0) __builtin_trap();
  }
  return 0;
}
