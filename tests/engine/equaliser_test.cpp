// The equaliser stage against an independent reference: the biquad difference equation run
// sample by sample in long double, rounded with rintl.
#include <cmath>

#include "engine_fixture.h"

using Frames = std::vector<StereoFrame>;

namespace {

constexpr int M = 3, IN = 7;

// Delay line for one side of one section: its last two inputs and outputs. The caller owns a left
// and right pair per section, so the histories last from block to block.
struct RefSection {
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Sections in stage order; each a whole pass over the block, the sum in long double.
Frames Reference(const Frames& in, const std::vector<int>& sections, std::vector<RefSection[2]>& state) {
  Frames out = in;
  EqRecord& r = gEqRecords[M][IN];
  for (size_t k = 0; k < sections.size(); ++k) {
    // The coefficients come from the record under test, so this checks the recursion and the
    // rounding, not the formulas; PrepareEqCoefficients must have run first.
    const BiquadSection& c = EqSection(r, sections[k]);
    for (StereoFrame& f : out)
      for (int side = 0; side < 2; ++side) {
        RefSection& h = state[k][side];
        int32_t& s = side == 0 ? f.left : f.right;
        const long double x = s;
        // Floating-point sums depend on their order, so the terms are added in one fixed order,
        // from b2 down to a1.
        long double y = static_cast<long double>(c.b2) * static_cast<double>(h.x2);
        y = y + static_cast<long double>(c.b1) * static_cast<double>(h.x1);
        y = y + static_cast<long double>(c.b0) * x;
        y = y - static_cast<long double>(c.a2) * static_cast<double>(h.y2);
        y = y - static_cast<long double>(c.a1) * static_cast<double>(h.y1);
        // The older value moves first: x2 must take x1 before x1 takes the new input, and likewise
        // for y.
        h.x2 = h.x1;
        h.x1 = x;
        h.y2 = h.y1;
        // The feedback keeps the unrounded result, narrowed to double; the sample handed to the
        // next section is the rounded integer.
        h.y1 = static_cast<double>(y);
        // The cast does not clamp, so the inputs must keep the results inside int32.
        s = static_cast<int32_t>(std::rintl(y));
      }
  }
  return out;
}

class EqualiserTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    gEngineRate = 48000;
    // The stage runs here without StartEngine, so the values go straight into the engine's plane,
    // not into the stored one that Set writes.
    int32_t* w = gEngineParams[M][IN];
    w[CP_IN_EQ_IN] = 1;
    w[CP_IN_EQ1_FREQ] = 10;   // 85 Hz
    // A gain word counts half decibels from 30: 60 gives (60 - 30) / 2 = +15 dB, 10 gives -10 dB,
    // and 30 gives 0 dB, which turns the band off.
    w[CP_IN_EQ1_GAIN] = 60;   // +15 dB
    w[CP_IN_EQ1_WIDTH] = 9;
    w[CP_IN_EQ3_GAIN] = 10;   // -10 dB
    w[CP_IN_EQ3_FREQ] = 103;  // 1 kHz
    w[CP_IN_EQ5_GAIN] = 40;   // +5 dB
    w[CP_IN_EQ5_FREQ] = 200;
    for (int g : {CP_IN_EQ2_GAIN, CP_IN_EQ4_GAIN}) w[g] = 30;
    w[CP_IN_EQ_LOCUT_ON] = 1;
    w[CP_IN_EQ_LOCUT_FREQ] = 3;  // 50 Hz
    w[CP_IN_EQ_HICUT_ON] = 1;
    w[CP_IN_EQ_HICUT_FREQ] = 180;
    PrepareEqCoefficients(M, IN);
  }
  static void Run(Frames& f) {
    Stage(f);
    ApplyChannelEq(M, IN);
  }
};

}  // namespace

TEST_F(EqualiserTest, ImpulseResponseMatchesLongDoubleReferenceAcrossBlocks) {
  // The zero-based sections SetUp leaves on: bands 1, 3 and 5, then the two cuts. The list has to
  // change with the settings there.
  const std::vector<int> sections = {0, 2, 4, EQ_SECTION_LOW_CUT, EQ_SECTION_HIGH_CUT};
  // Kept outside the loop, so that blocks 2 and 3, which have no input, compare the ringing tails
  // alone.
  std::vector<RefSection[2]> state(sections.size());
  for (int block = 0; block < 4; ++block) {
    Frames in(64, StereoFrame{0, 0});
    if (block == 0) in[0] = {8388607, -8388608};
    if (block == 1) in[10] = {-3, 1000};
    Frames want = Reference(in, sections, state);
    Frames got = in;
    Run(got);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "block " << block << " frame " << i;
  }
}

TEST_F(EqualiserTest, SwitchesOtherThanOneLeaveEverythingUntouched) {
  for (int32_t value : {0, 2, -1}) {
    gEngineParams[M][IN][CP_IN_EQ_IN] = value;
    // Marker values: a block that went through the stage would leave 0 or 1 in the flag and move
    // the history.
    gEqRecords[M][IN].lastBlockSilent = 7;
    gEqRecords[M][IN].band[0].y1L = 12.5;
    Frames f(16, StereoFrame{100, -100});
    Run(f);
    EXPECT_EQ(f[15], (StereoFrame{100, -100})) << value;
    EXPECT_EQ(gEqRecords[M][IN].lastBlockSilent, 7);
    EXPECT_EQ(gEqRecords[M][IN].band[0].y1L, 12.5);
  }
}

TEST_F(EqualiserTest, AllSectionsOffPassBitExactAndTrackSilence) {
  int32_t* w = gEngineParams[M][IN];
  // Relies on the gain words lying three apart with band 5 lowest, so that the loop puts all five
  // bands at 0 dB.
  for (int g = CP_IN_EQ5_GAIN; g <= CP_IN_EQ1_GAIN; g += 3) w[g] = 30;
  w[CP_IN_EQ_LOCUT_ON] = w[CP_IN_EQ_HICUT_ON] = 0;
  PrepareEqCoefficients(M, IN);
  Frames f(16, StereoFrame{8388607, -8388608});
  Run(f);
  EXPECT_EQ(f[3], (StereoFrame{8388607, -8388608}));
  EXPECT_EQ(gEqRecords[M][IN].lastBlockSilent, 0);
  Frames z(16, StereoFrame{0, 0});
  Run(z);
  EXPECT_EQ(gEqRecords[M][IN].lastBlockSilent, 1);
}

TEST_F(EqualiserTest, SilenceShortcutNeedsASilentOutputBeforeASilentInput) {
  EqRecord& r = gEqRecords[M][IN];
  Frames loud(64, StereoFrame{400000, -400000});
  Run(loud);
  Frames tail(64, StereoFrame{0, 0});
  Run(tail);  // the filters still ring: their tails reach the output
  bool anyTail = false;
  for (const StereoFrame& f : tail) anyTail |= f.left != 0 || f.right != 0;
  EXPECT_TRUE(anyTail);
  // The flag follows the block's output, not its input: this input was zero, but the tails were
  // not.
  EXPECT_EQ(r.lastBlockSilent, 0);
  // Forge a silent last output: the next zero block runs no filter and clears the histories.
  r.lastBlockSilent = 1;
  r.band[1].y1L = 3.0;  // band 2 is off (0 dB): its histories stay
  Frames z(64, StereoFrame{0, 0});
  Run(z);
  EXPECT_EQ(z[0], (StereoFrame{0, 0}));
  for (int k : {0, 2, 4, EQ_SECTION_LOW_CUT, EQ_SECTION_HIGH_CUT}) {
    const BiquadSection& s = EqSection(r, k);
    EXPECT_EQ(s.x1L + s.x2L + s.y1L + s.y2L + s.x1R + s.x2R + s.y1R + s.y2R, 0.0) << "section " << k;
  }
  EXPECT_EQ(r.band[1].y1L, 3.0);
  EXPECT_EQ(r.lastBlockSilent, 1);
}

TEST_F(EqualiserTest, ResultsRoundHalfToEvenAndSaturateBeyondInt32) {
  int32_t* w = gEngineParams[M][IN];
  for (int g = CP_IN_EQ5_GAIN; g <= CP_IN_EQ1_GAIN; g += 3) w[g] = 30;
  w[CP_IN_EQ_HICUT_ON] = 0;
  PrepareEqCoefficients(M, IN);
  // The low cut is the one section still on, so its b0, the third coefficient, alone sets the
  // result.
  PublishEqSection(M, IN, EQ_SECTION_LOW_CUT, 0.0, 0.0, 0.5, 0.0, 0.0);  // y = x / 2
  struct Case {
    StereoFrame in, out;
  };
  // Ties go to the even neighbour: 5 / 2 = 2.5 becomes 2, 7 / 2 = 3.5 becomes 4, and 1 / 2 = 0.5
  // becomes 0.
  const Case cases[] = {{{5, 7}, {2, 4}}, {{-5, -7}, {-2, -4}}, {{1, -1}, {0, 0}}, {{3, 9}, {2, 4}}};
  for (const Case& c : cases) {
    Frames f(1, c.in);
    Run(f);
    EXPECT_EQ(f[0], c.out) << c.in.left << ", " << c.in.right;
  }
  // 8388607 * 1000 is about 8.4e9, beyond the int32 maximum of 2147483647, so the sample must
  // clamp, not wrap.
  PublishEqSection(M, IN, EQ_SECTION_LOW_CUT, 0.0, 0.0, 1000.0, 0.0, 0.0);
  ResetEqState(M, IN);
  Frames big(1, StereoFrame{8388607, -8388608});
  Run(big);
  EXPECT_EQ(big[0], (StereoFrame{INT32_MAX, INT32_MIN}));
}

TEST_F(EqualiserTest, StoppedOrEmptyBlockChangesNothing) {
  // The frames are all zero, so a stage that ran would set the flag to 1; it staying 0 shows an
  // early return.
  gEqRecords[M][IN].lastBlockSilent = 0;
  Frames f(8, StereoFrame{0, 0});
  gStopReason = ENGSTOP_REQUESTED;
  Run(f);
  EXPECT_EQ(gEqRecords[M][IN].lastBlockSilent, 0);
  gStopReason = ENGSTOP_NONE;
  Frames none;
  Stage(none);
  // A valid pointer again, so that the frame count of 0 is what stops the stage.
  gStageBuffer = f.data();
  ApplyChannelEq(M, IN);
  EXPECT_EQ(gEqRecords[M][IN].lastBlockSilent, 0);
}

TEST_F(EqualiserTest, RepublishedCoefficientsTakeEffectAtTheNextBlock) {
  int32_t* w = gEngineParams[M][IN];
  for (int g = CP_IN_EQ5_GAIN; g <= CP_IN_EQ1_GAIN; g += 3) w[g] = 30;
  w[CP_IN_EQ_HICUT_ON] = 0;
  PrepareEqCoefficients(M, IN);
  PublishEqSection(M, IN, EQ_SECTION_LOW_CUT, 0.0, 0.0, 2.0, 0.0, 0.0);
  Frames a(1, StereoFrame{10, 10});
  Run(a);
  EXPECT_EQ(a[0], (StereoFrame{20, 20}));
  // No reset and no new PrepareEqCoefficients between the blocks: 10 * 2 = 20 becomes 10 * 3 = 30
  // through the publish alone.
  PublishEqSection(M, IN, EQ_SECTION_LOW_CUT, 0.0, 0.0, 3.0, 0.0, 0.0);
  Frames b(1, StereoFrame{10, 10});
  Run(b);
  EXPECT_EQ(b[0], (StereoFrame{30, 30}));
  EXPECT_EQ(gEqRecords[M][IN].lowCut.b0, 3.0);
}
