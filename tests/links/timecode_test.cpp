// Timecode arithmetic: samples to frames, subframes and labels at each frame format, with
// pull-down, drop-frame labels and the start offset, and labels and frames back to samples.
#include <gtest/gtest.h>

#include "links/links.h"

namespace {

// Checks the conversions between sample positions, frame counts and labels by comparing worked
// values and by sending results back the other way. The conversions read the format and start
// offset from the globals gTcFormat and gTcStartOffset, so each test sets these before it
// converts. TearDown puts both back, because a test may start from 30 non-drop with no offset
// without setting them.
class TimecodeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gTcFormat = TC_FORMAT_30_NON_DROP;
    for (int32_t& v : gTcStartOffset) v = 0;
  }
  // Packs the six fields, largest unit first and the total frame count last, so that one
  // comparison covers the whole result.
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
  // At 48000 Hz a 30 fps frame is 1600 samples, and a 25 fps frame is 1920, or 80 subframes of 24.
  // One second at 29.97 is 29.97 frames: the remaining 0.97 * 80 = 77.6 is cut to 77 subframes.
  // Drop frame skips two labels in nine minutes out of ten, so ten minutes hold 18000 - 18 = 17982
  // frames and an hour six times that, 107892.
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
    gTcFormat = c.format;
    EXPECT_EQ(Labels(c.samples, c.rate), c.labels) << "format " << c.format << ", " << c.samples;
  }
}

TEST_F(TimecodeTest, TheStartOffsetIsAddedWithCarries) {
  // Index 4 holds hours, 3 minutes, 2 seconds and 1 frames.
  gTcStartOffset[4] = 1;
  EXPECT_EQ(Labels(0, 48000), (std::vector<uint32_t>{1, 0, 0, 0, 0, 0}));
  gTcStartOffset[4] = 0;
  gTcFormat = TC_FORMAT_25;
  gTcStartOffset[1] = 20;
  // Ten frames plus the offset of 20 make 30, which at 25 fps is one second and five frames. The
  // total stays 10 because it leaves the offset out.
  EXPECT_EQ(Labels(10 * 1920, 48000), (std::vector<uint32_t>{0, 0, 1, 5, 0, 10}));
  gTcStartOffset[1] = 0;
  gTcStartOffset[4] = 23;
  gTcStartOffset[3] = 59;
  gTcStartOffset[2] = 59;
  // One second past 23:59:59 wraps to midnight.
  EXPECT_EQ(Labels(48000, 48000), (std::vector<uint32_t>{0, 0, 0, 0, 0, 25}));
}

TEST_F(TimecodeTest, FramesToSamplesIsTheFirstSampleOfTheFrame) {
  for (int32_t format : {TC_FORMAT_30_NON_DROP, TC_FORMAT_2997_DROP, TC_FORMAT_25, TC_FORMAT_23976_NON_DROP}) {
    gTcFormat = format;
    // The largest count still fits the 32-bit casts below: at 23.976 fps it is about 3.68 billion
    // samples.
    for (uint32_t frames : {0u, 1u, 29u, 30u, 1799u, 107892u, 2000000u}) {
      const uint64_t s = FramesToSamples(frames, 44100);
      EXPECT_EQ(SamplesToFrames(static_cast<uint32_t>(s), 44100), frames) << format << " " << frames;
      // Frame 0 starts at sample 0, where s - 1 would wrap. Elsewhere the sample before must
      // belong to an earlier frame, so a fractional start is rounded up: at 29.97 frame 1 begins
      // at 1471.47, hence sample 1472.
      if (s > 0) {
        EXPECT_LT(SamplesToFrames(static_cast<uint32_t>(s - 1), 44100), frames) << format << " " << frames;
      }
    }
  }
  gTcFormat = TC_FORMAT_30_NON_DROP;
  // The product needs more than 32 bits.
  EXPECT_EQ(FramesToSamples(0xFFFFFFFFull, 48000), 0xFFFFFFFFull * 1600);
}

TEST_F(TimecodeTest, LabelsBackToSamples) {
  struct Case {
    int32_t format;
    uint32_t h, m, s, f, sub, rate;
    uint64_t samples;
  };
  const Case cases[] = {
      {TC_FORMAT_30_NON_DROP, 0, 0, 1, 0, 0, 48000, 48000},
      {TC_FORMAT_25, 0, 0, 0, 0, 1, 48000, 24},
      {TC_FORMAT_30_DROP, 0, 1, 0, 2, 0, 48000, 1800 * 1600},
      {TC_FORMAT_30_DROP, 0, 10, 0, 0, 0, 48000, 17982 * 1600},
      {TC_FORMAT_30_DROP, 1, 0, 0, 0, 0, 48000, 107892ull * 1600},
      // Late in minutes 1-9 the labels come back to their own frame, not two frames early.
      {TC_FORMAT_30_DROP, 0, 1, 59, 28, 0, 48000, 3596 * 1600},
      {TC_FORMAT_2997_DROP, 0, 9, 59, 29, 0, 48000, 0},  // checked by the round trip below
  };
  for (const Case& c : cases) {
    gTcFormat = c.format;
    // The initialiser is positional and runs from the small units up to hours.
    const SmpteTime t{0, c.sub, c.f, c.s, c.m, c.h};
    const uint64_t samples = TimecodeToSamples(t, c.rate);
    // Zero marks a case without a worked sample count.
    if (c.samples != 0) {
      EXPECT_EQ(samples, c.samples) << c.format << " " << c.h << ":" << c.m << ":" << c.s << ":" << c.f;
    }
    SmpteTime back;
    SamplesToTimecode(samples, c.rate, &back, 0);
    EXPECT_EQ((std::vector<uint32_t>{back.hours, back.minutes, back.seconds, back.frames, back.subframes}),
              (std::vector<uint32_t>{c.h, c.m, c.s, c.f, c.sub}))
        << c.format;
  }
  // The offset is taken off on the way in.
  gTcFormat = TC_FORMAT_30_NON_DROP;
  gTcStartOffset[4] = 1;
  EXPECT_EQ(TimecodeToSamples(SmpteTime{0, 0, 0, 0, 0, 1}, 48000), 0u);
  // A label before the offset is the day before; out-of-range fields still give a position.
  EXPECT_EQ(TimecodeToSamples(SmpteTime{0, 0, 0, 0, 0, 0}, 48000), 23ull * 3600 * 48000);
  EXPECT_GT(TimecodeToSamples(SmpteTime{0, 0, 75, 99, 99, 0xFFFFFFFFu}, 48000), 0u);
}

// Every label of a day, in every format, with and without an offset, at three rates: back to
// samples and forward again gives the same label (dropped labels do not exist).
TEST_F(TimecodeTest, EveryLabelOfADayRoundTrips) {
  const int32_t formats[] = {TC_FORMAT_30_NON_DROP, TC_FORMAT_30_DROP, TC_FORMAT_2997_NON_DROP, TC_FORMAT_2997_DROP,
                             TC_FORMAT_25,          TC_FORMAT_24,      TC_FORMAT_23976_NON_DROP};
  for (int32_t format : formats) {
    gTcFormat = format;
    // Read after gTcFormat is set, since the frame count per second follows the format.
    const uint32_t fps = TcNominalFps();
    for (uint32_t rate : {44100u, 48000u, 96000u}) {
      for (int offset = 0; offset < 2; ++offset) {
        // 01:00:00:00 with drop frame (a ten-minute boundary), else 10:20:30:05.
        const int32_t withOffset[5] = {0, TcDropFrame() ? 0 : 5, TcDropFrame() ? 0 : 30, TcDropFrame() ? 0 : 20,
                                       TcDropFrame() ? 1 : 10};
        for (int i = 0; i < 5; ++i) gTcStartOffset[i] = offset ? withOffset[i] : 0;
        int failures = 0;
        uint64_t previous = 0;
        // The failure limit is tested only between hours, so a failing hour still runs to its end.
        for (uint32_t h = 0; h < 24 && failures < 5; ++h)
          for (uint32_t m = 0; m < 60; ++m)
            for (uint32_t s = 0; s < 60; ++s)
              for (uint32_t f = 0; f < fps; ++f) {
                if (TcDropFrame() && s == 0 && f < 2 && m % 10 != 0) continue;
                const SmpteTime t{0, 0, f, s, m, h};
                // Keep 64 bits here: at 96000 Hz a 30 fps day is 8,294,400,000 samples.
                const uint64_t samples = TimecodeToSamples(t, rate);
                SmpteTime back;
                SamplesToTimecode(samples, rate, &back, 0);
                if (back.hours != h || back.minutes != m || back.seconds != s || back.frames != f || back.subframes != 0) {
                  ++failures;
                  ADD_FAILURE() << "format " << format << " rate " << rate << " offset " << offset << ": " << h << ":"
                                  << m << ":" << s << ":" << f << " came back as " << back.hours << ":" << back.minutes
                                  << ":" << back.seconds << ":" << back.frames << "." << back.subframes;
                }
                // With an offset, labels before it map to the end of the day, so positions fall
                // back to zero when the offset is reached.
                if (!offset && samples < previous) {
                  ++failures;
                  ADD_FAILURE() << "positions went back at " << h << ":" << m;
                }
                previous = samples;
              }
      }
    }
  }
}

}  // namespace
