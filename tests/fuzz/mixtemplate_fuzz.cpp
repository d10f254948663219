// The mix template reader's parse stage: header checks, sections, converting read and repairs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<MixImage> image(new MixImage);
  ParseMixFile(data, size, MFK_TEMPLATE, *image);
  return 0;
}
