// The scene file reader's parse stage: header, sections of every version, converting read and
// the plug-in block.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<SceneImage> image(new SceneImage);
  ParseSceneFile(data, size, *image, 0);
  return 0;
}
