// Timecode arithmetic: samples to frames, subframes and labels at each frame format, with
// pull-down, drop-frame labels and the start offset, and frames back to samples.
#include <gtest/gtest.h>

#include "links/links.h"

namespace {

class TimecodeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gSyncFrameFormat = TC_FORMAT_30_NON_DROP;
    for (int32_t& v : gTcStartOffset) v = 0;
  }
  static std::vector<uint32_t> Labels(uint32_t samples, uint32_t rate) {
    SmpteTime t;
    SamplesToTimecode(samples, rate, &t, 0);
    return {t.hours, t.minutes, t.seconds, t.frames, t.subframes, t.totalFrames};
  }
};

TEST_F(TimecodeTest, LabelsAtEachFormat) {
  struct Case {
    int32_t format;
    uint32_t samples, rate;
    std::vector<uint32_t> labels;  // h, m, s, f, subframes, total frames
  };
  const Case cases[] = {
      {TC_FORMAT_30_NON_DROP, 48000, 48000, {0, 0, 1, 0, 0, 30}},
      {TC_FORMAT_25, 24, 48000, {0, 0, 0, 0, 1, 0}},
      {TC_FORMAT_2997_NON_DROP, 48000, 48000, {0, 0, 0, 29, 77, 29}},
      {TC_FORMAT_30_DROP, 1800 * 1600, 48000, {0, 1, 0, 2, 0, 1800}},
      {TC_FORMAT_30_DROP, 17982 * 1600, 48000, {0, 10, 0, 0, 0, 17982}},
      {TC_FORMAT_30_DROP, 107892u * 1600, 48000, {1, 0, 0, 0, 0, 107892}},
      {TC_FORMAT_24, 44100 * 3600u, 44100, {1, 0, 0, 0, 0, 86400}},
  };
  for (const Case& c : cases) {
    gSyncFrameFormat = c.format;
    EXPECT_EQ(Labels(c.samples, c.rate), c.labels) << "format " << c.format << ", " << c.samples;
  }
}

TEST_F(TimecodeTest, TheStartOffsetIsAddedWithCarries) {
  gTcStartOffset[4] = 1;
  EXPECT_EQ(Labels(0, 48000), (std::vector<uint32_t>{1, 0, 0, 0, 0, 0}));
  gTcStartOffset[4] = 0;
  gSyncFrameFormat = TC_FORMAT_25;
  gTcStartOffset[1] = 20;
  EXPECT_EQ(Labels(10 * 1920, 48000), (std::vector<uint32_t>{0, 0, 1, 5, 0, 10}));
  gTcStartOffset[1] = 0;
  gTcStartOffset[4] = 23;
  gTcStartOffset[3] = 59;
  gTcStartOffset[2] = 59;
  EXPECT_EQ(Labels(48000, 48000), (std::vector<uint32_t>{0, 0, 0, 0, 0, 25}));
}

TEST_F(TimecodeTest, FramesToSamplesIsTheFirstSampleOfTheFrame) {
  for (int32_t format : {TC_FORMAT_30_NON_DROP, TC_FORMAT_2997_DROP, TC_FORMAT_25, TC_FORMAT_23976_NON_DROP}) {
    gSyncFrameFormat = format;
    for (uint32_t frames : {0u, 1u, 29u, 30u, 1799u, 107892u, 2000000u}) {
      const uint64_t s = FramesToSamples(frames, 44100);
      EXPECT_EQ(SamplesToFrames(static_cast<uint32_t>(s), 44100), frames) << format << " " << frames;
      if (s > 0) {
        EXPECT_LT(SamplesToFrames(static_cast<uint32_t>(s - 1), 44100), frames) << format << " " << frames;
      }
    }
  }
  gSyncFrameFormat = TC_FORMAT_30_NON_DROP;
  EXPECT_EQ(FramesToSamples(0xFFFFFFFFull, 48000), 0xFFFFFFFFull * 1600);
}

}  // namespace
