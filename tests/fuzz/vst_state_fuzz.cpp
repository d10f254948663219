// The VST state blob reader over any bytes, in both forms: every accepted record lies within
// the blob, names a slot of the table, and its plug-in state passes or fails the parameter check
// without reading outside it; SetVstState itself takes the bytes for a choice without a library
// and leaves every slot free.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fxhost/vst_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  static VstParsedBlob blob;
  for (int32_t instance : {-1, 0, 127}) {
    if (ParseVstStateBlob(bytes.data(), static_cast<int32_t>(size), instance, &blob) != 0) continue;
    if (blob.count < 0 || blob.count > VST_MAX_INSTANCES) __builtin_trap();
    for (int32_t k = 0; k < blob.count; ++k) {
      const VstBlobRecord& r = blob.records[k];
      if (r.slot < 0 || r.slot >= VST_MAX_INSTANCES) __builtin_trap();
      if (r.stateBytes < 0 || r.state < bytes.data() || r.state + r.stateBytes > bytes.data() + size) __builtin_trap();
      if (r.stateBytes > 0) CheckVstParameterState(r.state, r.stateBytes);
    }
  }
  static const bool started = [] {
    CreateHostRecord();
    InitVstHost();
    return true;
  }();
  (void)started;
  for (int32_t instance : {-1, 3}) {
    SetVstState(0, instance, static_cast<int32_t>(size), bytes.data());
    if (gVstInstanceCount != 0) __builtin_trap();
  }
  return 0;
}
