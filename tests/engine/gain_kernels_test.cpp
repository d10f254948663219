// The gain kernels (scale, scaled and unscaled bus adds) against a plain per-sample form, bit for
// bit: a table of edge samples and gains at every length to 19 frames and four alignments, and
// random blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/mix/mix.h"

// Lets whole vectors of frames be compared with ASSERT_EQ, which the checks below rest on.
// CheckAll draws gains and blocks from a seeded generator, runs each kernel on a copy, and builds
// the expected result one frame at a time in a second copy. Since the full vectors are compared, a
// write before or after the requested range fails as surely as a wrong sample.
inline bool operator==(const StereoFrame& a, const StereoFrame& b) { return a.left == b.left && a.right == b.right; }

namespace {

// Only exact unity bypasses the multiply, so the neighbours FIXED_UNITY - 1 and + 1 in the gain
// table still go through MulGain.
int32_t PlainScaled(int32_t s, int32_t g) { return g == FIXED_UNITY ? s : MulGain(s, g); }

const int32_t kEdgeSamples[] = {0, 1, -1, 8388607, -8388608, INT32_MAX, INT32_MIN, 1048575, -1048577, 123456789};
const int32_t kEdgeGains[] = {0, 1, FIXED_UNITY, FIXED_UNITY - 1, FIXED_UNITY + 1, 10485760, 108, -FIXED_UNITY, INT32_MAX};

std::vector<StereoFrame> Block(std::mt19937& rng, uint32_t frames, bool edges) {
  // Four spare frames leave room for offsets 0 to 3 and at least one untouched frame behind the
  // range.
  std::vector<StereoFrame> b(frames + 4);
  for (StereoFrame& f : b) {
    f.left = edges ? kEdgeSamples[rng() % std::size(kEdgeSamples)] : static_cast<int32_t>(rng());
    // The shift keeps random right samples within -33554432..33554431, while the left side spans
    // the whole 32-bit range.
    f.right = edges ? kEdgeSamples[rng() % std::size(kEdgeSamples)] : static_cast<int32_t>(rng()) >> 6;
  }
  return b;
}

std::string Show(const StereoFrame* a, const StereoFrame* b, uint32_t frames) {
  std::string s;
  for (uint32_t i = 0; i < frames; ++i)
    s += "  [" + std::to_string(i) + "] " + std::to_string(a[i].left) + "," + std::to_string(a[i].right) + " / " +
         std::to_string(b[i].left) + "," + std::to_string(b[i].right) + "\n";
  return s;
}

void CheckAll(std::mt19937& rng, uint32_t frames, size_t offset, bool edges) {
  const int32_t level = kEdgeGains[rng() % std::size(kEdgeGains)];
  const int32_t left = kEdgeGains[rng() % std::size(kEdgeGains)];
  const int32_t right = kEdgeGains[rng() % std::size(kEdgeGains)];
  const std::vector<StereoFrame> src = Block(rng, frames, edges), bus = Block(rng, frames, edges);
  // Scale.
  std::vector<StereoFrame> got = src, want = src;
  ScaleFrames(got.data() + offset, frames, level);
  // No unity shortcut here: plain scaling is expected to match MulGain at every level, unity
  // included.
  for (uint32_t i = 0; i < frames; ++i)
    want[offset + i] = {MulGain(src[offset + i].left, level), MulGain(src[offset + i].right, level)};
  // A failed ASSERT returns from CheckAll only, so the calling loops go on to the next
  // combination.
  ASSERT_EQ(got, want) << "scale by " << level << ", " << frames << " frames at " << offset << "\n"
                       << Show(got.data() + offset, want.data() + offset, frames);
  // Scaled add: level first, then the side's pan, each skipped at unity; sums wrap.
  got = bus, want = bus;
  // The source stays at frame 0 while the destination moves, so their relative alignment changes
  // with the offset.
  AddScaledFrames(got.data() + offset, src.data(), frames, level, left, right);
  for (uint32_t i = 0; i < frames; ++i) {
    want[offset + i].left = WrapAdd(bus[offset + i].left, PlainScaled(PlainScaled(src[i].left, level), left));
    want[offset + i].right = WrapAdd(bus[offset + i].right, PlainScaled(PlainScaled(src[i].right, level), right));
  }
  ASSERT_EQ(got, want) << "add scaled " << level << " " << left << " " << right << ", " << frames << " frames at "
                       << offset << "\n"
                       << Show(got.data() + offset, want.data() + offset, frames);
  // Unscaled add.
  got = bus, want = bus;
  // Source and destination move in opposite directions: offset 1 reads from frame 2, offset 3 from
  // frame 0. The last read stays below frames + 4.
  AddFrames(got.data() + offset, src.data() + (3 - offset), frames);
  for (uint32_t i = 0; i < frames; ++i)
    want[offset + i] = {WrapAdd(bus[offset + i].left, src[3 - offset + i].left),
                        WrapAdd(bus[offset + i].right, src[3 - offset + i].right)};
  ASSERT_EQ(got, want) << "add, " << frames << " frames at " << offset;
}

}  // namespace

TEST(GainKernelTest, EdgeSamplesAndGainsAtEveryLengthAndAlignment) {
  std::mt19937 rng(5);
  for (int round = 0; round < 8; ++round)
    for (uint32_t frames = 0; frames < 20; ++frames)
      for (size_t offset = 0; offset < 4; ++offset) CheckAll(rng, frames, offset, true);
}

TEST(GainKernelTest, RandomBlocks) {
  std::mt19937 rng(9);
  // 63 and 1027 are not multiples of four, so a kernel working in groups must also finish a
  // remainder.
  for (uint32_t frames : {1u, 63u, 64u, 255u, 1024u, 1027u})
    for (size_t offset = 0; offset < 4; ++offset) CheckAll(rng, frames, offset, false);
}
