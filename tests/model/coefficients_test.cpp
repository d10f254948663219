// Equaliser and dynamics tables, coefficient formulas and engine-start preparation.
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

#include "model_fixture.h"

// Loads the stored parameters into the engine plane first, because the Prepare functions read from
// there. The tests then change single words of gEngineParams directly and prepare the channel
// again.
class Coefficients : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    std::memcpy(gEngineParams, gStoredParams, sizeof(ParamPlane));  // as at engine start
  }
};

// Magnitude response of a section, in dB, at frequency f for sample rate fs.
static double ResponseDb(const BiquadSection& s, double f, double fs) {
  // z1 is the delay of one sample at frequency f, a unit vector turned by -2 pi f / fs, and z2 the
  // delay of two samples.
  std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
  std::complex<double> z2 = z1 * z1;
  // The section is normalised to a0 = 1, and a1 and a2 stand in the denominator with a plus sign.
  // Coefficients with the opposite sign convention would give a wrong response here.
  std::complex<double> h = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
  return 20.0 * std::log10(std::abs(h));
}

TEST_F(Coefficients, TablesFollowTheirRules) {
  // The points sit where the spacing changes. They fit steps of 5 Hz from index 1 to 13 (40 + 12 *
  // 5 = 100), of 10 Hz up to index 103 (100 + 90 * 10 = 1000) and of 100 Hz from there to 15 kHz.
  const struct {
    int index;
    uint32_t hz;
  } freq[] = {{0, 0}, {1, 40}, {13, 100}, {14, 110}, {103, 1000}, {104, 1100}, {193, 10000}, {243, 15000}};
  for (auto& c : freq) EXPECT_EQ(gEqFrequencyTable[c.index], c.hz) << c.index;
  EXPECT_EQ(gEqWidthTable[0], 1u);
  EXPECT_EQ(gEqWidthTable[29], 30u);
  // Gains are in tenths of a decibel, 5 per index around index 30: index 60 gives (60 - 30) * 5 =
  // 150, which is +15 dB.
  EXPECT_EQ(gEqGainTable[0], -150);
  EXPECT_EQ(gEqGainTable[30], 0);
  EXPECT_EQ(gEqGainTable[60], 150);
  EXPECT_EQ(gDynAttackMs[50], 50u);
  EXPECT_EQ(gDynAttackMs[51], 52u);
  EXPECT_EQ(gDynAttackMs[120], 2000u);
  EXPECT_EQ(gDynReleaseMs[0], 0u);
  EXPECT_EQ(gDynReleaseMs[49], 500u);
  EXPECT_EQ(gDynReleaseMs[70], 2480u);
  const double ratios[] = {1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 30, 40, 50, 60, 70};
  // An entry is the share of the level above the threshold that is taken away, in 1/1024. Ratio 3
  // at index 2 gives 1024 * (1 - 1/3) = 682.67, rounded to 683. The last entry, 1024, takes away
  // all of it.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(gDynRatioTable[i], static_cast<int32_t>(std::lround(1024.0 * (1.0 - 1.0 / ratios[i])))) << i;
  EXPECT_EQ(gDynRatioTable[20], 1024);
}

TEST_F(Coefficients, ZeroGainBandIsAnIdentitySection) {
  gEngineRate = 48000;
  PrepareEqCoefficients(0, 0);
  for (const BiquadSection& s : gEqRecords[0][0].band) {
    EXPECT_DOUBLE_EQ(s.b0, 1.0);
    // With b0 = 1 and the other b equal to the a of the same delay, numerator and denominator
    // cancel, so the gain is 0 dB at any frequency even though the coefficients themselves need
    // not be zero.
    EXPECT_DOUBLE_EQ(s.b1, s.a1);
    EXPECT_DOUBLE_EQ(s.b2, s.a2);
    for (double f : {50.0, 1000.0, 15000.0}) EXPECT_NEAR(ResponseDb(s, f, 48000), 0.0, 1e-9);
  }
  EXPECT_EQ(gEqRecords[0][0].bandEntry[2].frequency, 1000u);
  EXPECT_EQ(gEqRecords[0][0].bandEntry[2].width, 15u);
  EXPECT_EQ(gEqRecords[0][0].lastBlockSilent, 1);
}

TEST_F(Coefficients, PeakingBandReachesItsGainAtTheCentreFrequency) {
  const struct {
    uint32_t rate;
    int freqIndex, widthIndex, gainIndex;
  } cases[] = {{48000, 103, 14, 60}, {48000, 103, 14, 0}, {44100, 13, 0, 50}, {44100, 193, 29, 10},
               {96000, 243, 5, 45},  {32000, 60, 20, 24}};
  for (auto& c : cases) {
    gEngineRate = c.rate;
    gEngineParams[0][0][CP_IN_EQ3_FREQ] = c.freqIndex;
    gEngineParams[0][0][CP_IN_EQ3_WIDTH] = c.widthIndex;
    gEngineParams[0][0][CP_IN_EQ3_GAIN] = c.gainIndex;
    PrepareEqCoefficients(0, 0);
    const BiquadSection& s = gEqRecords[0][0].band[2];
    double f = gEqFrequencyTable[c.freqIndex];
    double wantDb = gEqGainTable[c.gainIndex] / 10.0;
    double atCentre = ResponseDb(s, f, c.rate);
    EXPECT_NEAR(atCentre, wantDb, 1e-6) << "f " << f << " gain " << wantDb;
    // The centre is the extreme of the response.
    for (double k : {0.8, 1.25}) EXPECT_LT(std::fabs(ResponseDb(s, f * k, c.rate)), std::fabs(atCentre)) << f;
  }
}

TEST_F(Coefficients, CutFiltersAreSecondOrderWithQ06) {
  gEngineRate = 48000;
  gEngineParams[0][0][CP_IN_EQ_LOCUT_FREQ] = 13;   // 100 Hz
  gEngineParams[0][0][CP_IN_EQ_HICUT_FREQ] = 193;  // 10 kHz
  PrepareEqCoefficients(0, 0);
  const EqRecord& r = gEqRecords[0][0];
  // At its corner frequency a second-order cut filter has a gain equal to its Q, so 0.6 shows up
  // as about -4.44 dB and not as the usual -3 dB.
  const double q = 20.0 * std::log10(0.6);
  EXPECT_NEAR(ResponseDb(r.lowCut, 100, 48000), q, 1e-9);
  EXPECT_NEAR(ResponseDb(r.highCut, 10000, 48000), q, 1e-9);
  EXPECT_NEAR(ResponseDb(r.lowCut, 20000, 48000), 0.0, 0.01);
  EXPECT_NEAR(ResponseDb(r.highCut, 20, 48000), 0.0, 0.01);
  // 10 Hz is a decade below the 100 Hz corner, where a second-order slope has fallen by about 40
  // dB. The bound of -35 leaves some room.
  EXPECT_LT(ResponseDb(r.lowCut, 10, 48000), -35.0);
  EXPECT_LT(ResponseDb(r.highCut, 23000, 48000), -35.0);
}

TEST_F(Coefficients, FrequenciesAboveHalfTheRateLessOneKilohertzAreLowered) {
  const struct {
    uint32_t rate, hz;
  } cases[] = {{44100, 15000}, {32000, 15000}, {22050, 10025}};
  for (auto& c : cases) {
    gEngineRate = c.rate;
    // Index 243 is 15 kHz. EQ band, high cut and key low-pass are each checked, since the limit
    // has to reach all three.
    gEngineParams[0][1][CP_IN_EQ5_FREQ] = 243;
    gEngineParams[0][1][CP_IN_EQ_HICUT_FREQ] = 243;
    gEngineParams[0][1][CP_IN_KEY_LPF_FREQ] = 243;
    PrepareEqCoefficients(0, 1);
    PrepareDynamics(0, 1);
    EXPECT_EQ(gEqRecords[0][1].bandEntry[4].frequency, c.hz) << c.rate;
    EXPECT_EQ(gEqRecords[0][1].highCutHz, c.hz) << c.rate;
    EXPECT_EQ(gDynamicsRecords[0][1].keyLowPassHz, static_cast<int32_t>(c.hz)) << c.rate;
  }
  gEngineRate = 44100;
  EXPECT_EQ(EqMaxFrequency(), 21050u);
}

TEST_F(Coefficients, ResetEqStateClearsOnlyTheFilterMemory) {
  PrepareEqCoefficients(2, 3);
  EqRecord& r = gEqRecords[2][3];
  // A copy is needed because r refers to the live record, which the reset changes.
  BiquadSection before = r.lowCut;
  r.lowCut.y1R = 5.0;
  r.band[4].x1L = 3.0;
  ResetEqState(2, 3);
  EXPECT_EQ(r.lowCut.y1R, 0.0);
  EXPECT_EQ(r.band[4].x1L, 0.0);
  EXPECT_EQ(r.lowCut.b1, before.b1);
  EXPECT_EQ(r.bandEntry[0].frequency, 100u);
}

TEST_F(Coefficients, KeyFilterCoefficientsAndTheOffIndex) {
  // The arguments are frequency, mixer and channel. The expected values are fixed-point integers,
  // so a change in rounding or scaling shows up exactly.
  ComputeKeyHighPass(1000, 0, 4);
  ComputeKeyLowPass(1000, 0, 4);
  DynamicsRecord& d = gDynamicsRecords[0][4];
  EXPECT_EQ(d.keyHighPass[0], 59957925);
  EXPECT_EQ(d.keyHighPass[1], 53417604);
  EXPECT_EQ(d.keyHighPass[2], 119305231);
  EXPECT_EQ(d.keyLowPass[0], 305309);
  d.keyLowPassHz = 1000;
  // Index 0 switches the key filter off. Its table entry is 0 Hz, so the frequency and the
  // coefficients have to keep their former values and not be worked out again from it.
  ApplyParamToEngine(0, 4, CP_IN_KEY_LPF_FREQ, 0, RAMP_DEFAULT);
  EXPECT_EQ(d.keyLowPassOn, 0);
  EXPECT_EQ(d.keyLowPassHz, 1000);
  EXPECT_EQ(d.keyLowPass[0], 305309);
}

TEST_F(Coefficients, DynamicsPreparationAndConverters) {
  // Channel 7 keeps the defaults, channel 8 gets a working threshold, and channel 9 adds zero
  // times and the reversed gate.
  gEngineParams[0][8][CP_IN_COMP_THRESHOLD] = 240;  // -20 dB
  gEngineParams[0][9][CP_IN_COMP_THRESHOLD] = 240;
  gEngineParams[0][9][CP_IN_COMP_ATTACK] = 0;
  gEngineParams[0][9][CP_IN_COMP_RELEASE] = 0;
  gEngineParams[0][9][CP_IN_GATE_REVERSE] = 1;
  PrepareDynamics(0, 7);
  PrepareDynamics(0, 8);
  PrepareDynamics(0, 9);
  const DynamicsRecord& def = gDynamicsRecords[0][7];
  EXPECT_EQ(def.gateFloorGain, 0);
  EXPECT_EQ(def.gateGainL, 0);  // the gate starts closed at its floor
  // The gate opens from 0 to unity in 44 frames, about 1 ms at 44100 Hz: 1048576 / 44 = 23831.
  EXPECT_EQ(def.gateAttackStep, 23831);
  EXPECT_EQ(def.gateReleaseStep, 84);
  // 882 frames are 20 ms at 44100 Hz.
  EXPECT_EQ(def.holdCountR, 882);
  EXPECT_EQ(def.gateThresholdLevel, 1);
  EXPECT_EQ(def.compThresholdLevel, 0x7FFFFF);
  EXPECT_EQ(def.compMaxReduction, FIXED_UNITY);
  // A threshold at full scale leaves nothing to reduce, so the distance to cover is zero and the
  // step still comes out as 1.
  EXPECT_EQ(def.compAttackStep, 1);
  EXPECT_EQ(def.compRatio, 683);
  EXPECT_EQ(def.compGainL, FIXED_UNITY);
  EXPECT_EQ(def.outGain, FIXED_UNITY);
  const DynamicsRecord& d8 = gDynamicsRecords[0][8];
  // -20 dB is a tenth of full scale, and 1 - 0.9 * 683 / 1024 is about 0.3997 of unity.
  EXPECT_EQ(d8.compMaxReduction, 419124);
  // The way down from unity is 1048576 - 419124 = 629452, covered in 44 frames: 14305 per frame.
  // Channel 9 takes an eighth of that time and so has 8 * 14305 = 114440.
  EXPECT_EQ(d8.compAttackStep, 14305);
  EXPECT_EQ(d8.compReleaseStep, 44);
  EXPECT_EQ(d8.compReleaseStepLive, 44);
  const DynamicsRecord& d9 = gDynamicsRecords[0][9];
  EXPECT_EQ(d9.compAttackStep, 114440);  // 0 ms acts as 1/8 ms
  EXPECT_EQ(d9.compReleaseStep, 356);    // release 0 acts as 40 ms
  EXPECT_EQ(d9.gateGainR, FIXED_UNITY);  // a ducker starts open
}

TEST_F(Coefficients, MeterAndDynamicsResetAtEngineStart) {
  // Static arrays start out as zero, so the 0xFFFFFFFF times checked below must have been written
  // by the reset.
  static GrEntry ring[GR_RING_ENTRIES];
  static MeterEntry meterRing[METER_RING_BYTES / sizeof(MeterEntry)];
  gDynamicsRecords[3][5].grRing = ring;
  gMeterRecords[3][152].ring = meterRing;
  gMeterRecords[3][152].writeOffset = 64;
  gMeterRecords[3][152].clipL = 1;
  gDynamicsRecords[3][5].resetRequest = 1;
  const struct {
    uint32_t rate, interval;
  } cases[] = {{44100, 1024}, {48000, 1115}, {96000, 2229}};
  for (auto& c : cases) {
    gEngineRate = c.rate;
    gOutPreload = 4;
    gFramesPerBlock = 256;
    ResetMeterAndDynamicsState(1000);
    EXPECT_EQ(gMeterInterval, c.interval);
    EXPECT_EQ(gGrMeterInterval, c.interval);
    // Four preloaded blocks of 256 frames make 1024.
    EXPECT_EQ(gMeterLatency, 1024u);
    EXPECT_EQ(gMeterRecords[3][152].nextIdleTime, 1000 + c.interval + 1);
    EXPECT_EQ(gDynamicsRecords[3][5].grCountdown, static_cast<int32_t>(c.interval));
  }
  EXPECT_EQ(gMeterRecords[3][152].writeOffset, 0u);
  EXPECT_EQ(gMeterRecords[3][152].clipL, 0u);
  EXPECT_EQ(meterRing[0].time, 0xFFFFFFFFu);
  EXPECT_EQ(ring[0].time, 0xFFFFFFFFu);
  EXPECT_EQ(gDynamicsRecords[3][5].resetRequest, 0);
  // The records are global and outlive this test, so the borrowed rings are taken out again.
  gDynamicsRecords[3][5].grRing = nullptr;
  gMeterRecords[3][152].ring = nullptr;
}

TEST_F(Coefficients, EngineStartLoadsTheEnginePlaneAndPrimesWithoutGlide) {
  // Gives the engine plane a value that differs from the stored one, so that the copy made by
  // PrepareEngineStart can be seen.
  gEngineParams[0][2][CP_IN_FADER] = 0;
  SetChannelParam(0, 2, CP_IN_FADER, 320, 0);  // engine stopped: engine plane untouched
  EXPECT_EQ(gEngineParams[0][2][CP_IN_FADER], 0);
  PrepareEngineStart(0);
  EXPECT_EQ(gEngineParams[0][2][CP_IN_FADER], 320);
  // The ramp stands at unity at once; without priming, the level would glide there in the first
  // frames.
  EXPECT_EQ(gFaderRamp[0][2].current, FIXED_UNITY);
  EXPECT_EQ(gEqRecords[0][2].bandEntry[4].frequency, 10000u);
}
