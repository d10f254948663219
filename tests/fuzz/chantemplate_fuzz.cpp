// The channel-template reader's parse: header, channel record and effect entries.
#include <cstddef>
#include <cstdint>

#include "model/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckChannelTemplateBytes(data, size);
  return 0;
}
