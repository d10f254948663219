// The dynamics stage on known envelopes: gate and ducker ramps, hold and release, compressor
// targets at known ratios, the key sources and filters, and the gain-reduction ring.
#include <cstdlib>

#include "engine_fixture.h"

using Frames = std::vector<StereoFrame>;

namespace {

constexpr int M = 2, IN = 9;
constexpr int32_t BIG = 0x400000, SMALL = 0x1000;

class DynamicsTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    gEngineRate = 48000;
    gGrMeterInterval = 1115;
    int32_t* w = gEngineParams[M][IN];
    w[CP_IN_KEY_SOURCE] = 0;
    w[CP_IN_KEY_LPF_FREQ] = w[CP_IN_KEY_HPF_FREQ] = 0;
    w[CP_IN_KEY_LISTEN] = 0;
    w[CP_IN_GATE_ON] = w[CP_IN_COMP_ON] = 0;
    w[CP_IN_GATE_REVERSE] = 0;
    w[CP_IN_GATE_ATTACK] = w[CP_IN_GATE_RELEASE] = 0;
    w[CP_IN_GATE_FLOOR] = 0;
    w[CP_IN_GATE_THRESHOLD] = 240;  // level 838859
    w[CP_IN_COMP_ATTACK] = 0;
    w[CP_IN_COMP_RELEASE] = 0;
    w[CP_IN_COMP_RATIO] = 20;       // infinity
    w[CP_IN_COMP_THRESHOLD] = 296;  // -6 dB: level 4202695
    w[CP_IN_COMP_GAIN] = 320;
  }
  static void Prepare() {
    PrepareDynamics(M, IN);
    DynamicsRecord& d = gDynamicsRecords[M][IN];
    d.grCountdown = static_cast<int32_t>(gGrMeterInterval);
    d.grRingWrite = 0;
    d.grRing[0].time = 0xFFFFFFFFu;
  }
  static void Run(Frames& f) {
    Stage(f);
    ApplyDynamics(M, IN);
  }
  static DynamicsRecord& D() { return gDynamicsRecords[M][IN]; }
};

}  // namespace

TEST_F(DynamicsTest, GateOpensWithItsAttackHoldsThenReleasesToTheFloor) {
  gEngineParams[M][IN][CP_IN_GATE_ON] = 1;
  Prepare();
  Frames f(1000, StereoFrame{SMALL, -SMALL});
  f[4] = {BIG, -BIG};
  Run(f);
  const std::pair<int, int32_t> rows[] = {{0, 0},       {3, 0},       {4, 0},       {5, 0},     {6, 1024},
                                          {7, 2048},    {8, 3072},    {9, 4096},    {890, 4096}, {891, 3840},
                                          {892, 3584},  {905, 256},   {906, 0},     {999, 0}};
  for (auto [frame, left] : rows) {
    EXPECT_EQ(f[frame].left, left) << "frame " << frame;
    EXPECT_EQ(f[frame].right, -left) << "frame " << frame;
  }
  EXPECT_EQ(D().gateGainL, 0);
  EXPECT_EQ(D().gateRampL, 0);
}

TEST_F(DynamicsTest, RetriggerDuringTheHoldRestartsIt) {
  gEngineParams[M][IN][CP_IN_GATE_ON] = 1;
  Prepare();
  Frames f(1500, StereoFrame{SMALL, SMALL});
  f[0] = f[500] = {BIG, BIG};
  Run(f);
  EXPECT_EQ(f[1382].left, SMALL);      // hold restarted at 500: 882 frames of unity
  EXPECT_EQ(f[1383].left, 3840);       // then one release step per frame
}

TEST_F(DynamicsTest, GateClosedOnAFloorScalesQuietSamplesUntilTheKeyOpensIt) {
  int32_t* w = gEngineParams[M][IN];
  w[CP_IN_GATE_ON] = 1;
  w[CP_IN_GATE_FLOOR] = 296;  // -6 dB: 525337
  Prepare();
  Frames f(2000, StereoFrame{SMALL, -SMALL});
  f[1000] = {BIG, SMALL};  // triggers the left side only
  Run(f);
  const int32_t floorSmall = static_cast<int32_t>(SMALL * 525337LL >> 20);
  // Open after the attack; the hold runs out at 1884, then the release falls back to the floor.
  const std::pair<int, int32_t> rows[] = {{0, floorSmall}, {999, floorSmall}, {1001, 2052},        {1002, 3076},
                                          {1003, SMALL},   {1884, SMALL},      {1885, 3840},        {1999, floorSmall}};
  for (auto [frame, left] : rows) EXPECT_EQ(f[frame].left, left) << "frame " << frame;
  EXPECT_EQ(f[1000].left, static_cast<int32_t>(BIG * 525337LL >> 20));
  EXPECT_EQ(f[1999].right, static_cast<int32_t>(-SMALL * 525337LL >> 20));
  EXPECT_EQ(D().gateGainL, 525337);
  EXPECT_EQ(D().gateGainR, 525337);
}

TEST_F(DynamicsTest, DuckerFallsToTheFloorOnTheKey) {
  int32_t* w = gEngineParams[M][IN];
  w[CP_IN_GATE_ON] = w[CP_IN_GATE_REVERSE] = 1;
  w[CP_IN_GATE_FLOOR] = 296;  // -6 dB: 525337
  Prepare();
  EXPECT_EQ(D().gateGainL, FIXED_UNITY);
  Frames f(8, StereoFrame{SMALL, SMALL});
  f[0] = {BIG, BIG};
  Run(f);
  const int32_t want[] = {BIG, SMALL, 3072, 2052, 2052};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f[i].left, want[i]) << "frame " << i;
  EXPECT_EQ(D().gateGainR, 525337);
}

TEST_F(DynamicsTest, CompressorReachesTheTargetOfItsRatio) {
  struct Case {
    int32_t ratioIndex;
    int32_t target;
  };
  // Threshold 4202695; a half-wave peaking at 0x600000.
  for (Case c : {Case{20, 700449}, Case{1, 839866}}) {
    gEngineParams[M][IN][CP_IN_COMP_ON] = 1;
    gEngineParams[M][IN][CP_IN_COMP_RATIO] = c.ratioIndex;
    Prepare();
    Frames f(64, StereoFrame{0x600000, 0x600000});
    Run(f);
    EXPECT_EQ(D().compTargetL, c.target) << c.ratioIndex;
    EXPECT_EQ(D().compGainR, c.target) << c.ratioIndex;
    EXPECT_EQ(f[63].left, static_cast<int32_t>((0x600000LL * c.target) >> 20)) << c.ratioIndex;
  }
  EXPECT_EQ(gDynamicsRecords[M][IN].compAttackStep, 43600);  // 8 x the 1 ms step
}

TEST_F(DynamicsTest, CompressorFollowsHalfWavesAndKeepsTheTargetOfACutOffQuietOne) {
  gEngineParams[M][IN][CP_IN_COMP_ON] = 1;
  Prepare();
  Frames f(64, StereoFrame{0x600000, 0x600000});
  for (int i = 32; i < 64; ++i) f[i] = {-1000, -1000};  // a quiet half-wave runs past the block end
  Run(f);
  EXPECT_EQ(D().compTargetL, 700449);
  EXPECT_EQ(D().halfWaveStartL, 32);
  // The next block starts a quiet half-wave that ends inside it: the target returns to unity.
  Frames g(64, StereoFrame{1000, 1000});
  g[63] = {-1, -1};
  Run(g);
  EXPECT_EQ(D().compTargetL, FIXED_UNITY);
}

TEST_F(DynamicsTest, GainReductionPointsKeepTheirSpacingAcrossBlocks) {
  gEngineParams[M][IN][CP_IN_GATE_ON] = 1;
  gEngineParams[M][IN][CP_IN_GATE_THRESHOLD] = 320;
  gEngineParams[M][IN][CP_IN_GATE_FLOOR] = 296;  // the gate stays at the -6 dB floor
  Prepare();
  for (uint32_t b = 0; b < 9; ++b) {
    gSampleTime = b * 256;
    Frames f(256, StereoFrame{SMALL, SMALL});
    Run(f);
  }
  const GrEntry* ring = D().grRing;
  EXPECT_EQ(ring[0].time, 1115u);
  EXPECT_EQ(ring[0].width, 48u);
  EXPECT_EQ(ring[1].time, 2230u);
  EXPECT_EQ(ring[2].time, 0xFFFFFFFFu);
  EXPECT_EQ(D().grRingWrite, 16);
  EXPECT_EQ(D().grCountdown, 2230 - 2304 + 1115);
}

TEST_F(DynamicsTest, LitSegmentsOfTheGainReductionBar) {
  const std::pair<int32_t, uint32_t> rows[] = {{296, 48}, {320, 0}, {317, 0}, {272, 64}, {0, 88}};
  for (auto [floor, width] : rows) {
    gEngineParams[M][IN][CP_IN_GATE_ON] = 1;
    gEngineParams[M][IN][CP_IN_GATE_THRESHOLD] = 320;
    gEngineParams[M][IN][CP_IN_GATE_FLOOR] = floor;
    Prepare();
    D().grCountdown = 1;
    Frames f(1, StereoFrame{SMALL, SMALL});
    Run(f);
    EXPECT_EQ(D().grRing[0].width, width) << "floor " << floor;
  }
}

TEST_F(DynamicsTest, RingWrapsAfter1024EntriesWithTheEndMarkInTheFirstSlot) {
  gEngineParams[M][IN][CP_IN_GATE_ON] = 1;
  gGrMeterInterval = 1;
  Prepare();
  Frames f(1024, StereoFrame{SMALL, SMALL});
  Run(f);
  EXPECT_EQ(D().grRingWrite, 0);
  EXPECT_EQ(D().grRing[0].time, 0xFFFFFFFFu);
  EXPECT_EQ(D().grRing[1023].time, gSampleTime + 1 + 1023);
}

// Once per 2^32 frames a point falls on the end mark's time: it is stamped a sample earlier,
// so the bar does not freeze on an entry that reads as the end of the ring.
TEST_F(DynamicsTest, APointAtTheEndMarksTimeIsStampedASampleEarlier) {
  gEngineParams[M][IN][CP_IN_GATE_ON] = 1;
  gGrMeterInterval = 1;
  Prepare();
  gSampleTime = 0xFFFFFFFFu - 2;
  D().grCountdown = 1;
  Frames f(4, StereoFrame{SMALL, SMALL});
  Run(f);
  EXPECT_EQ(D().grRing[0].time, 0xFFFFFFFEu);
  EXPECT_EQ(D().grRing[1].time, 0xFFFFFFFEu);  // the end mark's time, a sample earlier
  EXPECT_EQ(D().grRing[2].time, 0u);
  EXPECT_EQ(D().grRing[D().grRingWrite / 8].time, 0xFFFFFFFFu);
}

TEST_F(DynamicsTest, OffPassesBitExactAndListenOutputsTheKey) {
  gEngineParams[M][IN][CP_IN_COMP_GAIN] = 300;
  Prepare();
  Frames f(16, StereoFrame{SMALL, -SMALL});
  Run(f);
  EXPECT_EQ(f[15], (StereoFrame{SMALL, -SMALL}));
  EXPECT_EQ(D().grRing[0].time, 0xFFFFFFFFu);
  EXPECT_EQ(D().grCountdown, 1115);

  gEngineParams[M][IN][CP_IN_KEY_LISTEN] = 1;
  gEngineParams[M][IN][CP_IN_KEY_SOURCE] = 5;  // input 5 is not live: silence
  Prepare();
  Run(f);
  EXPECT_EQ(f[3], (StereoFrame{0, 0}));
  EXPECT_EQ(D().grCountdown, 1115);
}

TEST_F(DynamicsTest, KeyFromALiveInputReadsItsRingAtTheReadPosition) {
  int32_t* w = gEngineParams[M][IN];
  w[CP_IN_GATE_ON] = 1;
  w[CP_IN_KEY_SOURCE] = 5;  // input 4
  Prepare();
  InputRing& ring = gInputRings[4];
  const uint32_t frames = RingBytes(ring.base, ring.end) / 8;
  ring.readPos = (frames - 2) * 8;  // the block wraps to the ring start after two frames
  for (uint32_t i = 0; i < frames; ++i) ring.base[i] = {BIG, BIG};
  Frames f(16, StereoFrame{SMALL, SMALL});
  Run(f);
  EXPECT_EQ(f[15].left, 0);  // not live: the key is silence and the gate stays shut
  gInputLive[4] = 1;
  gInputBlockPos[4] = ring.readPos;  // the pass takes each input's block before its chains
  Prepare();
  Frames g(16, StereoFrame{SMALL, SMALL});
  Run(g);
  gInputLive[4] = 0;
  gInputBlockPos[4] = INPUT_BLOCK_NONE;
  EXPECT_EQ(g[0].left, 0);      // the first trigger frame still has the closed gain
  EXPECT_EQ(g[15].left, SMALL);  // opened by the other input's key
}

TEST_F(DynamicsTest, KeyFiltersGolden) {
  int32_t* w = gEngineParams[M][IN];
  w[CP_IN_KEY_LISTEN] = 1;
  w[CP_IN_KEY_HPF_FREQ] = 50;   // 470 Hz
  w[CP_IN_KEY_LPF_FREQ] = 150;  // 5.7 kHz
  Prepare();
  Frames f(12, StereoFrame{1000000, -1000000});
  f[6] = {-1000000, 1000000};
  Run(f);
  const StereoFrame want[12] = {{81975, -81976},   {315967, -315968}, {572912, -572913}, {718154, -718156},
                                {752136, -752139}, {715083, -715086}, {481128, -481131}, {98403, -98406},
                                {-23139, 23136},   {131612, -131615}, {292647, -292651}, {379350, -379354}};
  if (std::getenv("KUV_PRINT_GOLDEN")) {  // prints a fresh expectation for review
    std::printf("  const StereoFrame want[12] = {");
    for (const StereoFrame& s : f) std::printf("{%d, %d}, ", s.left, s.right);
    std::printf("};\n");
    return;
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f[i], want[i]) << "frame " << i;
}
