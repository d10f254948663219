// Meter accumulation: the two scales at their anchors, interval peaks, clip latches, the
// falling ballistic, the ring and its full rule, clip clearing and visibility.
#include "engine_fixture.h"

using Frames = std::vector<StereoFrame>;

namespace {

constexpr int M = 0, CH = 11;

// Fixes the clock, interval and fall steps so expected stamps and heights can be worked out by
// hand. An entry's time is gSampleTime + gMeterLatency, here 1000 + 512 = 1512, and stays so until
// a test moves the clock.
class MeterTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    gCurrentMixer = M;
    gSampleTime = 1000;
    gShortMeterFall = 4;
    gTallMeterFall = 8;
    gFullMeterActive = gOtherMeterActive = 1;
    ResetMeterAndDynamicsState(0);
    gMeterInterval = 1024;
    gMeterLatency = 512;
  }
  static void Feed(Frames f, int mixer = M) {
    Stage(f);
    AccumulateMeter(mixer, CH);
  }
  // Returned by reference because tests also plant state in the record, such as heights or a read
  // offset.
  static MeterRecord& R(int mixer = M) { return gMeterRecords[mixer][CH]; }
  // Ring offsets count bytes and an entry takes 32, so a writeOffset of 64 means that Entry(2) is
  // written next.
  static const MeterEntry& Entry(int i) { return R().ring[i]; }
};

}  // namespace

TEST(MeterScales, AnchorsAndTellingRows) {
  const std::pair<int, int32_t> shortRows[] = {{0, 0},        {1, 8747},      {7, 17434},     {13, 34746},
                                               {19, 69249},   {25, 138013},   {31, 266780},   {37, 531692},
                                               {43, 1059663}, {50, 1332156},  {65, 2111909},  {80, 3342275},
                                               {86, 4209035}, {103, 8388607}};
  for (auto [i, v] : shortRows) EXPECT_EQ(gShortMeterScale[i], v) << "short " << i;
  const std::pair<int, int32_t> tallRows[] = {
      {0, 0},         {1, 8747},      {2, 9328},      {3, 9907},      {16, 17434},    {32, 34746},
      {33, 36909},    {48, 69249},    {64, 138013},   {80, 266780},   {96, 531692},   {112, 1059663},
      {128, 1332156}, {129, 1342195}, {144, 1492780}, {152, 1677085}, {160, 2111909}, {168, 2367050},
      {176, 2658354}, {184, 2979627}, {192, 3342275}, {200, 3752771}, {208, 4209035}, {215, 4722175},
      {224, 5298850}, {232, 5947106}, {240, 6671850}, {247, 7485503}, {254, 8275719}, {255, 8388607},
      {256, 0}};
  for (auto [i, v] : tallRows) EXPECT_EQ(gTallMeterScale[i], v) << "tall " << i;
  // Rows 0 to 255 must rise strictly; the closing zero in row 256 is left out of this loop.
  for (int i = 1; i < 256; ++i) EXPECT_LT(gTallMeterScale[i - 1], gTallMeterScale[i]) << i;
  // A height is the highest row strictly below the peak. 8747 equals row 1 and gives 0, 8748 gives
  // 1, and full scale gives 102 and 254, one short of the top rows.
  const uint32_t peaks[][3] = {{0, 0, 0}, {8747, 0, 0}, {8748, 1, 1}, {8388607, 102, 254}, {4209035, 85, 207}};
  for (auto& p : peaks) {
    EXPECT_EQ(ShortMeterHeight(p[0]), p[1]) << p[0];
    EXPECT_EQ(TallMeterHeight(p[0]), p[2]) << p[0];
  }
}

TEST_F(MeterTest, IntervalsCompleteAcrossAndWithinBlocks) {
  // Four blocks of 256 make up one interval of 1024, so the entry appears with the last call only.
  for (int call = 0; call < 4; ++call) {
    Feed(Frames(256, StereoFrame{1000, -2000}));
    EXPECT_EQ(R().writeOffset, call == 3 ? 32u : 0u) << call;
  }
  EXPECT_EQ(Entry(0).time, 1512u);
  EXPECT_EQ(Entry(0).shortL, ShortMeterHeight(1000));
  EXPECT_EQ(Entry(0).tallR, TallMeterHeight(2000));
  EXPECT_EQ(Entry(0).maxPeak, 2000u);
  // The slot after the newest entry carries the end mark.
  EXPECT_EQ(Entry(1).time, 0xFFFFFFFFu);
  // 4096 frames: four entries stamped alike.
  Feed(Frames(4096, StereoFrame{5, 5}));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Entry(i).time, 1512u) << i;
  // A block straddling the boundary: the first 100 frames finish an interval, the rest starts one.
  Feed(Frames(924, StereoFrame{0, 0}));
  // With 924 frames already counted, f[99] is the last frame of the old interval and f[100] the
  // first of the new. The 300000 leaves with the finished entry, so peakL is 0 again and 200
  // frames are counted.
  Frames f(300, StereoFrame{0, 0});
  f[99] = {300000, 0};
  f[100] = {0, 500000};
  Feed(f);
  EXPECT_EQ(R().framesCounted, 200u);
  EXPECT_EQ(R().peakR, 500000u);
  EXPECT_EQ(R().peakL, 0u);
}

TEST_F(MeterTest, ClipLatchesOnlyBeyondFullScale) {
  gMeterInterval = 4;
  Frames f(4, StereoFrame{8388607, 0});
  // Its magnitude, 8388608, is one beyond full scale: it latches the clip but the recorded peak is
  // held at 8388607.
  f[2] = {0, -8388608};
  Feed(f);
  EXPECT_EQ(Entry(0).clipL, 0u);
  EXPECT_EQ(Entry(0).clipR, 1u);
  EXPECT_EQ(Entry(0).maxPeak, 8388607u);
  EXPECT_EQ(Entry(0).shortR, 102u);
  EXPECT_EQ(Entry(0).tallL, 254u);
  // The most negative word does not count as a peak.
  Feed(Frames(4, StereoFrame{INT32_MIN, 0}));
  // With a left peak of 0 the height falls by one short step, from 102 to 98.
  EXPECT_EQ(Entry(1).shortL, 102u - 4);
}

TEST_F(MeterTest, PeaksAreFoundAtEveryPositionOfBlocksOfEveryLength) {
  // Too long an interval to complete here, so the peaks stay in the record, and each pass must
  // clear them first.
  gMeterInterval = 100000;
  for (uint32_t frames = 1; frames <= 40; ++frames) {
    for (uint32_t at = 0; at < frames; ++at) {
      R().peakL = R().peakR = R().framesCounted = 0;
      Frames f(frames, StereoFrame{-7, 9});
      f[at] = {at % 2 ? -300000 : 300000, INT32_MIN};  // the most negative word does not count
      // Placed last on purpose: in the middle of an odd length, such as position 2 of 5, it
      // replaces the INT32_MIN so the right side still has its peak.
      f[frames - 1 - at].right = -200000;
      Feed(f);
      ASSERT_EQ(R().peakL, 300000u) << frames << " frames, peak at " << at;
      ASSERT_EQ(R().peakR, 200000u) << frames << " frames, peak at " << at;
    }
  }
}

TEST_F(MeterTest, HeightsFallOneStepPerIntervalAndRiseAtOnce) {
  // One frame per interval makes each frame an entry: short heights run 96, 92, 88 and tall ones
  // 192, 184, 176.
  gMeterInterval = 1;
  R().shortL = 100;
  R().tallL = 200;
  Feed(Frames(3, StereoFrame{0, 0}));
  EXPECT_EQ(Entry(0).shortL, 96u);
  EXPECT_EQ(Entry(2).shortL, 88u);
  EXPECT_EQ(Entry(2).tallL, 176u);
  Feed(Frames(1, StereoFrame{8388607, 0}));
  EXPECT_EQ(Entry(3).shortL, 102u);
  // Less than one fall step of 4, so the decay must stop at 0 rather than wrap.
  R().shortR = 3;
  DecayMeter(M, CH);
  EXPECT_EQ(R().shortR, 0u);
  EXPECT_EQ(R().shortL, 98u);
}

TEST_F(MeterTest, FullRingDropsTheNewestUntilTheDisplayReads) {
  gMeterInterval = 1;
  Feed(Frames(300, StereoFrame{1, 1}));
  // One of the 256 slots stays free for the end mark, so 255 entries fit and the other 45 are
  // dropped.
  EXPECT_EQ(R().writeOffset, 255u * 32);
  EXPECT_EQ(Entry(255).time, 0xFFFFFFFFu);
  EXPECT_EQ(Entry(254).time, 1512u);
  R().readOffset = 64;  // the display took two entries
  Feed(Frames(3, StereoFrame{1, 1}));
  // Two freed slots take two entries, in 255 and then 0 after the wrap. The third would bring the
  // write offset up to the read offset at 64, so it is dropped.
  EXPECT_EQ(R().writeOffset, 32u);
  EXPECT_EQ(Entry(255).time, 1512u);
  EXPECT_EQ(Entry(0).time, 1512u);
  EXPECT_EQ(Entry(1).time, 0xFFFFFFFFu);
}

TEST_F(MeterTest, AnEntryDueAtTheEndMarksTimeIsStampedASampleEarlier) {
  gMeterInterval = 1;
  // Makes the due time exactly 0xFFFFFFFF, which a reader would take for the end mark.
  gSampleTime = 0xFFFFFFFFu - gMeterLatency;
  Feed(Frames(1, StereoFrame{1, 1}));
  EXPECT_EQ(Entry(0).time, 0xFFFFFFFEu);
  EXPECT_EQ(Entry(1).time, 0xFFFFFFFFu);
}

TEST_F(MeterTest, ClearMeterClipOnlyWhileRunningAndOnPendingEntries) {
  gMeterInterval = 1;
  Feed(Frames(3, StereoFrame{INT32_MAX, 0}));
  ClearMeterClip(M, CH);  // engine stopped: nothing
  EXPECT_EQ(R().clipL, 1u);
  gEngineRunning = 1;
  // Marks the first entry as read, leaving entries 1 and 2 pending.
  R().readOffset = 32;
  ClearMeterClip(M, CH);
  EXPECT_EQ(R().clipL, 0u);
  EXPECT_EQ(R().maxPeak, 0u);
  EXPECT_EQ(Entry(0).clipL, 1u);  // already read
  EXPECT_EQ(Entry(1).clipL, 0u);
  EXPECT_EQ(Entry(2).maxPeak, 0u);
}

TEST_F(MeterTest, MetersNobodySeesAreNotMeasured) {
  const int other = 5;
  Feed(Frames(2048, StereoFrame{1000, 1000}), other);
  EXPECT_EQ(R(other).framesCounted, 0u);
  EXPECT_EQ(R(other).writeOffset, 0u);
  // Each condition is switched on alone and undone afterwards. The remote bit lets 2048 frames
  // through as two entries, then the gMonFChannel match lets 1024 through as a third.
  gRemoteMeterMixers = 1u << other;
  Feed(Frames(2048, StereoFrame{1000, 1000}), other);
  gRemoteMeterMixers = 0;
  EXPECT_EQ(R(other).writeOffset, 64u);
  gMonFChannel = CH;
  Feed(Frames(1024, StereoFrame{1000, 1000}), other);
  gMonFChannel = -1;
  EXPECT_EQ(R(other).writeOffset, 96u);
  // With both view flags off, even the current mixer is not measured.
  gFullMeterActive = gOtherMeterActive = 0;
  Feed(Frames(1024, StereoFrame{1000, 1000}));
  EXPECT_EQ(R().writeOffset, 0u);
}
