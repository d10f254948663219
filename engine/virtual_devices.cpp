// The virtual device harness: the engine's own test seam. Input blocks are fed into the input
// rings of the channels a device pair feeds, a mix pass runs, and the device output rings are
// read back, block by block, without a clock.
#include <atomic>
#include <cstring>

#include "engine/mix/mix.h"

namespace {

void PushBlock(InputRing& ring, const StereoFrame* frames) {
  if (ring.base == nullptr) return;
  CopyFrames(FrameAt(ring.base, ring.writePos), frames, gFramesPerBlock);
  std::atomic_ref<uint32_t>(ring.writePos)
      .store(AdvanceRingPos(ring.writePos, gBytesPerBlock, RingBytes(ring.base, ring.end)), std::memory_order_release);
}

}  // namespace

void VirtualFeedInputPair(int slot, const StereoFrame* frames) {
  for (int i = 0; i < ENGINE_INPUTS && gInputList[0][i] != -1; ++i)
    if (gInputSourceList[0][i] == slot) PushBlock(gInputRings[gInputList[0][i]], frames);
  for (int i = 0; i < ENGINE_RETURNS && gDeviceReturnList[0][i] != -1; ++i)
    if (gDeviceReturnSourceList[0][i] == slot)
      PushBlock(gReturnFeeds[0][gDeviceReturnList[0][i] - ENGINE_FIRST_RETURN], frames);
}

void VirtualFeedInputChannel(int input, const StereoFrame* frames) {
  if (input >= 0 && input < ENGINE_INPUTS) PushBlock(gInputRings[input], frames);
}

void VirtualRunBlock() {
  if (gEngineRunState == ENG_RUNNING) RunEngineCycle();
}

const uint8_t* VirtualLastOutputBlock(int slot) {
  if (slot < 0 || slot >= DEVICE_SLOTS || gOutDeviceRings[slot].base == nullptr) return nullptr;
  const uint32_t pos = (gOutRingWritePos + DEVICE_RING_BYTES - gDeviceBytesPerBlock) % DEVICE_RING_BYTES;
  return gOutDeviceRings[slot].base + pos;
}

void VirtualLastOutputFrames(int slot, StereoFrame* out) {
  const uint8_t* p = VirtualLastOutputBlock(slot);
  for (uint32_t i = 0; i < gFramesPerBlock; ++i) {
    if (p == nullptr) {
      out[i] = {0, 0};
    } else if (gEngineBits <= 16) {
      int16_t s[2];
      std::memcpy(s, p + i * 4, 4);
      out[i] = {s[0], s[1]};
    } else {
      int32_t s[2];
      std::memcpy(s, p + i * 8, 8);
      out[i] = {s[0] >> 8, s[1] >> 8};
    }
  }
}
