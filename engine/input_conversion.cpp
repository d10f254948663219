// Device input conversion: once per input block the block every input device delivered is
// converted into the engine's 24-bit frames and appended to the input ring of each FOH input
// and the return feed of each FOH return that takes that device pair.
#include <atomic>

#include "engine/engine.h"

extern uint32_t gDevInFrames, gDevInBytes;

namespace {

// One block of device pair d at the shared read offset into ring (its own size), then advance.
void ConvertBlockInto(int d, InputRing& ring) {
  if (d < 0 || d >= DEVICE_SLOTS || ring.base == nullptr) return;
  const uint8_t* src = gInDeviceRings[d].base;
  if (src == nullptr) return;
  src += gInRingReadPos;
  const uint32_t ringBytes = RingBytes(ring.base, ring.end);
  const uint32_t frames = gInFramesPerBlock;
  if (ring.writePos + frames * 8 > ringBytes) return;  // never straddles the wrap on the block grid
  StereoFrame* dst = reinterpret_cast<StereoFrame*>(reinterpret_cast<uint8_t*>(ring.base) + ring.writePos);
  if (gEngineBits <= 16) {
    const int16_t* s = reinterpret_cast<const int16_t*>(src);
    for (uint32_t i = 0; i < frames; ++i)
      dst[i] = {static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(s[2 * i])) << 8),
                static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(s[2 * i + 1])) << 8)};
  } else {
    const int32_t* s = reinterpret_cast<const int32_t*>(src);
    for (uint32_t i = 0; i < frames; ++i) dst[i] = {s[2 * i] >> 8, s[2 * i + 1] >> 8};
  }
  std::atomic_ref<uint32_t>(ring.writePos).store(AdvanceRingPos(ring.writePos, frames * 8, ringBytes), std::memory_order_release);
}

}  // namespace

void ConvertDeviceInputs() {
  if (gStopReason) return;
  const uint32_t linkPos = gLinkActive ? BeginLinkPlayBlock() : UINT32_MAX;
  for (int i = 0; i < ENGINE_INPUTS && gInputList[0][i] != -1; ++i) {
    const int ch = gInputList[0][i];
    const int32_t s = gInputSourceList[0][i];
    if (ch < 0 || ch >= ENGINE_INPUTS || s == -1) continue;
    // Sources of 0x1000 and above are recorder-link channels: the link's play areas fill them.
    if (s < 0x1000) ConvertBlockInto(s, gInputRings[ch]);
    else CopyLinkPlayBlock(s, gInputRings[ch], linkPos);
  }
  EndLinkPlayBlock(linkPos);
  if (gStopReason) return;
  for (int i = 0; i < ENGINE_RETURNS && gDeviceReturnList[0][i] != -1; ++i) {
    const int r = gDeviceReturnList[0][i] - ENGINE_FIRST_RETURN;
    const int d = gDeviceReturnSourceList[0][i];
    if (r < 0 || r >= ENGINE_RETURNS || d == -1) continue;
    ConvertBlockInto(d, gReturnFeeds[0][r]);
  }
  gInRingReadPos = AdvanceRingPos(gInRingReadPos, gInDeviceBytesPerBlock, DEVICE_RING_BYTES);
  for (PilvoBlock& b : gInPilvoBlocks) std::atomic_ref<uint32_t>(b.inReadOffset).store(gInRingReadPos);
}
