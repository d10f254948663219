// The WAV reader behind the virtual inputs' file source.
#include <cstddef>
#include <cstdint>

#include "win32_audio_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t frames = 0;
  VirtualWaveCheckWav(data, size, &frames);
  return 0;
}
