// The scene header reader of the Scene Properties window: the header and, in old files, the
// selected-channel section.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<SceneImage> image(new SceneImage);
  ParseSceneFile(data, size, *image, 1);
  return 0;
}
