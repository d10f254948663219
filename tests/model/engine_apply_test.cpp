// Engine-side apply: ramps, pan and XY laws, FX states, EQ and dynamics fields, priming.
#include "model_fixture.h"

using EngineApply = ModelTest;

// Steps a ramp as the engine does: one step per frame, stopping on the target.
static int FramesToSettle(LevelRamp r, int limit) {
  // The ramp comes in by value, so the caller's state stays as it was. The count starts at 1
  // because the first step is taken before the first comparison, and -1 means that the target was
  // not reached within the limit.
  for (int n = 1; n <= limit; ++n) {
    r.current += r.step;
    // The direction comes from the sign of the step. Reaching or passing the target counts as
    // settled, since the truncated step seldom lands on it exactly.
    if (r.step >= 0 ? r.current >= r.target : r.current <= r.target) return n;
  }
  return -1;
}

TEST_F(EngineApply, FaderRampFromOffToUnity) {
  LevelRamp& r = gFaderRamp[0][3];
  r = {0, 0, 0};
  ApplyParamToEngine(0, 3, CP_IN_FADER, 320, RAMP_DEFAULT);
  EXPECT_EQ(r.target, FIXED_UNITY);
  // The default fader ramp is 1000 frames long: 1048576 / 1000 is cut to 1048. After 1000 steps
  // the level is 576 short of unity, so it takes one more frame, the 1001st.
  EXPECT_EQ(r.step, 1048);
  EXPECT_EQ(r.current, 0);
  EXPECT_EQ(FIXED_UNITY - 1000 * 1048, 576);
  EXPECT_EQ(FramesToSettle(r, 2000), 1001);
  EXPECT_EQ(gEngineParams[0][3][CP_IN_FADER], 320);
}

// One apply call and the ramp it should leave behind. The field ramp is the length passed to the
// call: a number of frames, RAMP_DEFAULT or RAMP_IMMEDIATE. ramp1 points at the state that the
// word controls.
struct RampCase {
  int channel, word;
  int32_t value;
  int ramp;
  LevelRamp* ramp1;
  int32_t target, step, current;
};

TEST_F(EngineApply, RampLengthsAndSteps) {
  const int32_t g200 = gGainTable[200];
  // Default lengths seen here are 200 frames for mute (1048576 / 200 = 5242), 1000 for faders and
  // 1324 for pan. Mute keeps its full-range step even if the level is already there, while a fader
  // or pan without any distance to go gets step 1. An immediate change sets current at once.
  // Channel 122 is aux master 2, counted from channel 120.
  const RampCase cases[] = {
      {9, CP_IN_MUTE, 1, RAMP_DEFAULT, &gMuteRamp[2][9], 0, -5242, FIXED_UNITY},
      {9, CP_IN_MUTE, 0, RAMP_DEFAULT, &gMuteRamp[2][9], FIXED_UNITY, 5242, FIXED_UNITY},
      {9, CP_IN_MUTE, 1, RAMP_IMMEDIATE, &gMuteRamp[2][9], 0, -FIXED_UNITY, 0},
      {9, CP_IN_FADER, 200, 10, &gFaderRamp[2][9], g200, (FIXED_UNITY - g200) / 10 * -1, FIXED_UNITY},
      {9, CP_IN_FADER, 320, RAMP_DEFAULT, &gFaderRamp[2][9], FIXED_UNITY, 1, FIXED_UNITY},
      {9, CP_IN_PAN, 0, RAMP_DEFAULT, &gPanRightRamp[2][9], 0, -(FIXED_UNITY / 1324), FIXED_UNITY},
      {122, CP_AUXM_FADER, 0, RAMP_DEFAULT, &gAuxMasterFaderRamp[2][2], 0, -(FIXED_UNITY / 1000), FIXED_UNITY},
      {122, CP_AUXM_PAN, 320, RAMP_DEFAULT, &gAuxMasterPanLeftRamp[2][2], 0, -(FIXED_UNITY / 1324), FIXED_UNITY},
      {122, CP_RTN_MUTE, 1, RAMP_DEFAULT, &gMuteRamp[2][122], 0, -5242, FIXED_UNITY},
      {140, CP_OUT_FADER, 0, RAMP_DEFAULT, &gFaderRamp[2][140], 0, -(FIXED_UNITY / 1000), FIXED_UNITY},
      {140, CP_OUT_PAN, 160, RAMP_DEFAULT, &gPanLeftRamp[2][140], FIXED_UNITY, 1, FIXED_UNITY},
  };
  for (const RampCase& c : cases) {
    *c.ramp1 = {FIXED_UNITY, FIXED_UNITY, 0};
    // The ramp was just put back to rest at unity, so the expected steps do not depend on the
    // cases before.
    ApplyParamToEngine(2, c.channel, c.word, c.value, c.ramp);
    EXPECT_EQ(c.ramp1->target, c.target) << "ch " << c.channel << " word " << c.word;
    EXPECT_EQ(c.ramp1->step, c.step) << "ch " << c.channel << " word " << c.word;
    EXPECT_EQ(c.ramp1->current, c.current) << "ch " << c.channel << " word " << c.word;
  }
}

TEST_F(EngineApply, PanLaw) {
  const int32_t B10 = gBalanceTable[10], B150 = gBalanceTable[150];
  const struct {
    // Pan runs from 0 to 320 with the centre at 160. The near side stays at unity and the far side
    // takes the balance table entry at its distance from the end: 310 gives the left side entry
    // 320 - 310 = 10. Values outside the range act as the nearest end, so 999 equals 320.
    int32_t pan, left, right;
  } cases[] = {{160, FIXED_UNITY, FIXED_UNITY}, {0, FIXED_UNITY, 0}, {320, 0, FIXED_UNITY},
               {10, FIXED_UNITY, B10},          {310, B10, FIXED_UNITY}, {170, B150, FIXED_UNITY},
               {-5, FIXED_UNITY, 0},            {999, 0, FIXED_UNITY}};
  for (auto& c : cases) {
    int32_t l, r;
    PanLaw(c.pan, &l, &r);
    EXPECT_EQ(l, c.left) << "pan " << c.pan;
    EXPECT_EQ(r, c.right) << "pan " << c.pan;
  }
}

TEST_F(EngineApply, XyLawFeedsTheEightGainsInOrder) {
  const int32_t U = FIXED_UNITY, B = gBalanceTable[40], C = gBalanceTable[100];
  const struct {
    int32_t x, y;
    int32_t gains[8];  // xLeft xRight yLow yMin yHigh yLow yHigh xMin
  } cases[] = {
      {160, 160, {U, U, U, U, U, U, U, U}},
      {40, 100, {U, B, C, C, U, C, U, B}},
      {280, 220, {B, U, U, C, C, U, C, B}},
      {0, 320, {U, 0, U, 0, 0, U, 0, 0}},
  };
  for (auto& c : cases) {
    int32_t g[8];
    // The position is one word, with x in the upper 16 bits and y in the lower.
    XyLaw((c.x << 16) | c.y, g);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(g[k], c.gains[k]) << "x " << c.x << " y " << c.y << " gain " << k + 1;
  }
  ApplyParamToEngine(0, 7, CP_IN_XY_POS, (40 << 16) | 100, RAMP_DEFAULT);
  // The first index is the gain, the second the channel. Gain 1 is the right side and gain 7 the
  // smaller of both x sides, so for x = 40 both are B.
  EXPECT_EQ(gXyGainRamp[1][7].target, B);
  EXPECT_EQ(gXyGainRamp[7][7].target, B);
  // A value that no position in use would give. The centre position applied next would turn it
  // into unity if MON were not ignored.
  gXyGainRamp[1][7].target = 5;
  ApplyParamToEngine(3, 7, CP_IN_XY_POS, (160 << 16) | 160, RAMP_DEFAULT);  // no XY panner on MON
  EXPECT_EQ(gXyGainRamp[1][7].target, 5);
}

TEST_F(EngineApply, FxStatesAndDisable) {
  gPreFxState[0][3] = 0;
  // The parameter is one above the state: 2 sets state 1, and 1 sets state 0. Parameter 0 is
  // stored but leaves the state alone.
  ApplyParamToEngine(0, 3, CP_IN_PREFX, 2, RAMP_DEFAULT);
  EXPECT_EQ(gPreFxState[0][3], 1);
  ApplyParamToEngine(0, 3, CP_IN_PREFX, 0, RAMP_DEFAULT);  // off leaves the state
  EXPECT_EQ(gPreFxState[0][3], 1);
  EXPECT_EQ(gEngineParams[0][3][CP_IN_PREFX], 0);
  ApplyParamToEngine(0, 3, CP_IN_PREFX, 1, RAMP_DEFAULT);
  EXPECT_EQ(gPreFxState[0][3], 0);
  ApplyParamToEngine(4, 140, CP_OUT_POSTFX, 2, RAMP_DEFAULT);
  EXPECT_EQ(gPostFxState[4][140], 1);
  ApplyParamToEngine(0, 17, CP_IN_DISABLE, 1, RAMP_DEFAULT);
  EXPECT_EQ(gFohDisabled[17], 1);
  ApplyParamToEngine(5, 17, CP_IN_DISABLE, 0, RAMP_DEFAULT);  // the switch exists on FOH only
  EXPECT_EQ(gFohDisabled[17], 1);
}

TEST_F(EngineApply, EqBandWordsFillTheRecordFromBand5Down) {
  // The low rate brings the frequency limit down to 22050 / 2 - 1000 = 10025 Hz, below the 15 kHz
  // asked for.
  gEngineRate = 22050;
  ApplyParamToEngine(1, 2, CP_IN_EQ5_FREQ, 243, RAMP_DEFAULT);  // 15 kHz
  EXPECT_EQ(gEqRecords[1][2].bandEntry[4].frequency, 10025u);
  ApplyParamToEngine(1, 2, CP_IN_EQ1_WIDTH, 29, RAMP_DEFAULT);
  EXPECT_EQ(gEqRecords[1][2].bandEntry[0].width, 30u);
  ApplyParamToEngine(1, 2, CP_IN_EQ3_GAIN, 60, RAMP_DEFAULT);
  EXPECT_EQ(gEqRecords[1][2].bandEntry[2].gain, 150);
  ApplyParamToEngine(1, 2, CP_IN_EQ3_GAIN, 9999, RAMP_DEFAULT);  // out of range: clamped index
  EXPECT_EQ(gEqRecords[1][2].bandEntry[2].gain, 150);
  // Index 0 is 0 Hz in the table, but the cut filter gets 40 Hz, the lowest real frequency.
  ApplyParamToEngine(1, 2, CP_IN_EQ_LOCUT_FREQ, 0, RAMP_DEFAULT);
  EXPECT_EQ(gEqRecords[1][2].lowCutHz, 40u);
}

TEST_F(EngineApply, DynamicsSwitchesRequestAMeterResetOnlyWhileRunning) {
  DynamicsRecord& d = gDynamicsRecords[0][6];
  // Cleared first, so that a request left over from elsewhere cannot be taken for one made by the
  // gate switch.
  d.resetRequest = 0;
  ApplyParamToEngine(0, 6, CP_IN_GATE_ON, 1, RAMP_DEFAULT);
  EXPECT_EQ(d.gateOn, 1);
  EXPECT_EQ(d.resetRequest, 0);
  gEngineRunning = 1;
  ApplyParamToEngine(0, 6, CP_IN_COMP_ON, 1, RAMP_DEFAULT);
  EXPECT_EQ(d.resetRequest, 1);
  // Index 20 is the last ratio, which takes away the whole excess over the threshold.
  ApplyParamToEngine(0, 6, CP_IN_COMP_RATIO, 20, RAMP_DEFAULT);
  EXPECT_EQ(d.compRatio, 1024);
  ApplyParamToEngine(0, 6, CP_IN_COMP_GAIN, 400, RAMP_DEFAULT);
  // Ten times unity, which is +20 dB.
  EXPECT_EQ(d.outGain, 10485760);
}

TEST_F(EngineApply, GateOnWhileStoppedWritesNothingOnTheEngineSide) {
  // SetChannelParam reaches the engine side only while the engine runs. ApplyParamToEngine, used
  // directly in the test above, writes the record even when it is stopped.
  DynamicsRecord before = gDynamicsRecords[0][6];
  SetChannelParam(0, 6, CP_IN_GATE_ON, 1, 0);
  EXPECT_EQ(gDynamicsRecords[0][6].gateOn, before.gateOn);
  EXPECT_EQ(gEngineParams[0][6][CP_IN_GATE_ON], 0);
}

TEST_F(EngineApply, PrimeSetsEveryLevelStateWithoutGlide) {
  gEngineParams[0][5][CP_IN_FADER] = 320;
  gEngineParams[0][5][CP_IN_MUTE] = 1;
  gEngineParams[0][5][CP_IN_PAN] = 0;
  // x = 0 is the left end, so the right gain, index 1, must come out as 0.
  gEngineParams[0][5][CP_IN_XY_POS] = (0 << 16) | 160;
  gEngineParams[6][121][CP_AUXM_FADER] = 200;
  gEngineParams[6][121][CP_AUXM_PAN] = 320;
  gEngineParams[6][130][CP_OUT_FADER] = 400;
  // Priming sets current and target but not the step. The odd value proves it, and with current
  // equal to target no glide is left to make.
  gFaderRamp[0][5].step = 77;
  PrimeLevelStates();
  EXPECT_EQ(gFaderRamp[0][5].current, FIXED_UNITY);
  EXPECT_EQ(gFaderRamp[0][5].target, FIXED_UNITY);
  EXPECT_EQ(gFaderRamp[0][5].step, 77);
  EXPECT_EQ(gMuteRamp[0][5].current, 0);
  EXPECT_EQ(gPanRightRamp[0][5].current, 0);
  EXPECT_EQ(gXyGainRamp[1][5].current, 0);
  // Channel 121 is aux master 1, so its level state lies in the aux master arrays and not in
  // gFaderRamp.
  EXPECT_EQ(gAuxMasterFaderRamp[6][1].current, gGainTable[200]);
  EXPECT_EQ(gAuxMasterPanLeftRamp[6][1].current, 0);
  EXPECT_EQ(gFaderRamp[6][130].current, 10485760);
}
