// The echo's processing call: the input into the ring, the direct signal scaled, and each side's
// delayed signal added with its feedback into the ring, in exact integer arithmetic.
#include <cstring>

#include "echo.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The position is a byte offset to the start of a frame and the channel picks the sample inside
// it. The memcpy reads a 16- or 32-bit sample from the byte ring without alignment or aliasing
// trouble.
template <typename Sample>
inline Sample RingSample(const EchoDspState& d, uint32_t pos, int32_t channel) {
  Sample s;
  std::memcpy(&s, d.ringBase + pos + channel * sizeof(Sample), sizeof s);
  return s;
}

template <typename Sample>
inline void SetRingSample(EchoDspState& d, uint32_t pos, int32_t channel, Sample s) {
  std::memcpy(d.ringBase + pos + channel * sizeof(Sample), &s, sizeof s);
}

// Wraps with one subtraction instead of a division, so pos must be below size and by must not
// exceed size. With size 100, pos 96 and by 8 the sum 104 becomes 4.
inline uint32_t Advance(uint32_t pos, uint32_t by, uint32_t size) {
  pos += by;
  return pos >= size ? pos - size : pos;
}

// The 64-bit product shifted, then cut to 32 bits.
inline int32_t Scale(int32_t x, int32_t gain, int shift) {
  // The right shift rounds toward minus infinity, so Scale(-1, 64, 7) is -1 and not 0. Unity gain
  // is 1 << shift: 128 for shift 7, 1048576 for shift 20.
  return static_cast<int32_t>((static_cast<int64_t>(x) * gain) >> shift);
}

// The sum is taken unsigned and cut to the sample width, so it wraps instead of saturating: for 16
// bits, 32767 plus 1 gives -32768.
template <typename Sample>
inline Sample WrapAdd(Sample a, int32_t b) {
  return static_cast<Sample>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

template <typename Sample>
void RunSide(EchoDspState& d, int32_t side, Sample* __restrict buffer, uint32_t bytes) {
  constexpr uint32_t F = 2 * sizeof(Sample);
  uint32_t& countdown = d.outputCountdown[side];
  // The whole block lies before the first delayed frame, so only the count moves and the read
  // position stays.
  if (countdown >= bytes) {
    countdown -= bytes;
    return;
  }
  uint32_t skip = countdown;
  countdown = 0;
  // Only frames after the countdown get an echo. With 4096 bytes of 4-byte frames and 1000 bytes
  // left to wait, k is 774 of 1024 frames and first is 250.
  uint32_t frames = bytes / F, k = (bytes - skip) / F;
  if (k == 0) return;
  uint32_t first = frames - k;
  // Mode 0 returns the echo to its own side; other modes send it, and its feedback, to the
  // opposite one.
  int32_t target = d.mode.load(std::memory_order_relaxed) == 0 ? side : 1 - side;
  int32_t level = d.levelGain[side].load(std::memory_order_relaxed);
  int32_t feedback = d.feedbackGain[side].load(std::memory_order_relaxed);
  uint32_t size = d.ringSize, readPos = d.readPos[side];
  // writePos still marks the start of this piece, so feedback lands on the ring frame holding the
  // input of the same output frame.
  uint32_t feedbackPos = Advance(d.writePos, first * F, size);
  Sample* out = buffer + 2 * first + target;
  if (feedback == 0) {
    for (uint32_t j = 0; j < k; j++, out += 2) {
      Sample delayed = RingSample<Sample>(d, readPos, side);
      *out = WrapAdd(*out, Scale(delayed, level, 20));
      readPos = Advance(readPos, F, size);
    }
  } else {
    // This count drops only here, after the output countdown has run out. With a delay of 1000
    // frames, echoes start after 1000 frames and feedback 1000 frames later. It is signed so that
    // an uneven delay can step below zero.
    int32_t& feedbackCountdown = d.feedbackCountdown[side];
    for (uint32_t j = 0; j < k; j++, out += 2) {
      Sample delayed = RingSample<Sample>(d, readPos, side);
      *out = WrapAdd(*out, Scale(delayed, level, 20));
      int32_t f = Scale(*out, feedback, 20);
      // Because the shift rounds down, -1 times a gain of one half stays -1. Clearing values from
      // -3 to 3 lets a decaying tail reach zero.
      if (f > -4 && f < 4) f = 0;
      if (feedbackCountdown > 0)
        feedbackCountdown -= static_cast<int32_t>(F);
      else
        SetRingSample<Sample>(d, feedbackPos, target, WrapAdd(RingSample<Sample>(d, feedbackPos, target), f));
      readPos = Advance(readPos, F, size);
      feedbackPos = Advance(feedbackPos, F, size);
    }
  }
  d.readPos[side] = readPos;
}

// The input enters the ring before the source gain is applied, so that gain changes the direct
// signal and not the stored input. The ring size has to be a multiple of the frame, since each
// frame is copied in one piece.
template <typename Sample>
void ProcessEcho(int32_t instance, Sample* __restrict buffer, uint32_t bytes) {
  constexpr uint32_t F = 2 * sizeof(Sample);
  EchoDspState& d = gEchoDsp[instance];
  uint32_t frames = bytes / F, size = d.ringSize, pos = d.writePos;
  for (uint32_t j = 0; j < frames; j++) {
    std::memcpy(d.ringBase + pos, buffer + 2 * j, F);
    pos = Advance(pos, F, size);
  }
  int32_t gain = d.sourceGain.load(std::memory_order_relaxed);
  if (gain != 128)
    for (uint32_t n = 0; n < 2 * frames; n++) buffer[n] = static_cast<Sample>(Scale(buffer[n], gain, 7));
  RunSide(d, ECHO_LEFT, buffer, bytes);
  RunSide(d, ECHO_RIGHT, buffer, bytes);
  // This comes last because both sides work out their feedback position from the old writePos.
  d.writePos = Advance(d.writePos, bytes, size);
}

}  // namespace

void ApplyPendingDelayChange(int32_t instance) {
  EchoDspState& d = gEchoDsp[instance];
  for (int32_t side = 0; side < 2; side++) {
    // Exchanging the flag takes each change once, and its acquire order keeps the load of the byte
    // count from moving ahead of it.
    if (d.delayChanged[side].exchange(0, std::memory_order_acquire) == 0) continue;
    uint32_t bytes = d.pendingDelayBytes[side].load(std::memory_order_relaxed);
    d.outputCountdown[side] = bytes;
    d.feedbackCountdown[side] = static_cast<int32_t>(bytes);
    // The reader starts at the current write position and waits out the countdown, so it trails
    // the writer by exactly the delay. Older ring content is not played.
    d.readPos[side] = d.writePos;
  }
}

void ProcessEcho16(int32_t instance, int16_t* buffer, uint32_t bytes) { ProcessEcho(instance, buffer, bytes); }
void ProcessEcho32(int32_t instance, int32_t* buffer, uint32_t bytes) { ProcessEcho(instance, buffer, bytes); }

// Blocks beyond the ring's 64 KiB margin go in pieces, so no frame is overwritten before the
// longest delay has read it.
FX_EXPORT void FxProcessBuffer(int32_t instance, void* buffer) noexcept {
  if (gHost == nullptr || buffer == nullptr || !IsInstanceIndex(instance)) return;
  int32_t bytes = gHost->bufferBytes;
  // A sample size other than 4 bytes is treated as 16-bit, giving 4-byte stereo frames.
  uint32_t frame = gHost->bytesPerSample == 4 ? 8 : 4;
  if (bytes <= 0 || static_cast<uint32_t>(bytes) % frame != 0 || gHost->channelsPerFrame != 2) return;
  // Once entry succeeds, control must reach LeaveInstanceProcessing below, also when the echo is
  // bypassed.
  if (!EnterInstanceProcessing(instance)) return;
  if (gEchoDsp[instance].ringBase != nullptr && CurrentParam(instance, ECHOP_BYPASS) == 0) {
    ApplyPendingDelayChange(instance);
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (uint32_t left = static_cast<uint32_t>(bytes); left > 0;) {
      // A block of 150000 bytes runs as pieces of 65536, 65536 and 18928.
      uint32_t piece = left < ECHO_RING_MARGIN ? left : ECHO_RING_MARGIN;
      if (frame == 8)
        ProcessEcho32(instance, reinterpret_cast<int32_t*>(p), piece);
      else
        ProcessEcho16(instance, reinterpret_cast<int16_t*>(p), piece);
      p += piece;
      left -= piece;
    }
  }
  LeaveInstanceProcessing(instance);
}
