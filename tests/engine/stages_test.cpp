// Bit-exact tables of the level and head stages, the buses, the output conversion and dither.
#include <cmath>

#include "engine_fixture.h"

using Frames = std::vector<StereoFrame>;

// ---- Gain table -------------------------------------------------------------------------------
TEST(GainTable, PinnedRowsAndRule) {
  // The rows are pinned values and not the plain formula: row 300 is -5 dB, which computes to
  // about 589658, while the table holds 589300. Regenerating the table from the formula would
  // change the output bit for bit.
  const std::pair<int, int32_t> rows[] = {{1, 108},       {40, 331},      {80, 1049},     {160, 10486},  {240, 104858},
                                          {300, 589300},  {316, 934281},  {319, 1018167}, {320, 1048576}, {321, 1078985},
                                          {324, 1176502}, {360, 3315597}, {400, 10485760}};
  for (auto [i, v] : rows) EXPECT_EQ(gGainTable[i], v) << "row " << i;
  EXPECT_EQ(gGainTable[0], 0);
  // The rule is a quarter dB per row with unity at row 320, so row 400 is +20 dB. Row 0 is silence
  // and is left out, since its logarithm is not finite.
  for (int i = 1; i <= GAIN_INDEX_MAX; ++i) {
    const double db = 20 * std::log10(gGainTable[i] / 1048576.0);
    EXPECT_NEAR(db, (i - 320) / 4.0, 0.07) << "row " << i;
  }
  EXPECT_EQ(gBalanceTable[0], 0);
  // At the centre, row 160, both sides have full unity, so a centred signal is not lowered.
  EXPECT_EQ(gBalanceTable[160], FIXED_UNITY);
}

// ---- Trim, polarity, swap, channel mode --------------------------------------------------------
TEST_F(EngineTest, HeadStagesTable) {
  // Each row runs one stage with one parameter value and compares exact integers. The stages share
  // a signature, so a plain function pointer selects the one to run.
  struct Case {
    void (*stage)(int, int, int);
    int param;
    int32_t value;
    StereoFrame in, out;
  };
  // Halving rounds towards minus infinity: mode 1 gives (-3 - 4) >> 1 = -4, and mode 5 gives (4 -
  // 7) >> 1 = -2. Mode 2 is the full sum and may exceed 24 bits, as may trim; the clipping is left
  // to the output conversion.
  const Case cases[] = {
      {ApplyTrim, CP_IN_TRIM, 320, {8388607, -8388608}, {8388607, -8388608}},
      {ApplyTrim, CP_IN_TRIM, 0, {5, -7}, {0, 0}},
      {ApplyTrim, CP_IN_TRIM, 400, {1000, -1000}, {10000, -10000}},
      {ApplyTrim, CP_IN_TRIM, 400, {8388607, -8388608}, {83886070, -83886080}},  // +20 dB, no clip
      {ApplyTrim, CP_IN_TRIM, 300, {-1, 1}, {-1, 0}},                          // truncates towards -inf
      {ApplyPolarity, CP_IN_POLARITY, 1, {5, 7}, {-5, -7}},
      {ApplyPolarity, CP_IN_POLARITY, 2, {5, 7}, {-5, 7}},
      {ApplyPolarity, CP_IN_POLARITY, 3, {5, 7}, {5, -7}},
      {ApplyPolarity, CP_IN_POLARITY, 4, {5, 7}, {5, 7}},
      {ApplySwap, CP_IN_SWAP, 1, {5, 7}, {7, 5}},
      {ApplySwap, CP_IN_SWAP, 2, {5, 7}, {5, 7}},
      {ApplyChannelMode, CP_IN_MODE, 1, {3, 4}, {3, 3}},
      {ApplyChannelMode, CP_IN_MODE, 1, {-3, -4}, {-4, -4}},
      {ApplyChannelMode, CP_IN_MODE, 2, {8388607, 8388607}, {16777214, 16777214}},
      {ApplyChannelMode, CP_IN_MODE, 3, {3, 4}, {3, 3}},
      {ApplyChannelMode, CP_IN_MODE, 4, {3, 4}, {4, 4}},
      {ApplyChannelMode, CP_IN_MODE, 5, {4, 7}, {-2, -2}},
      {ApplyChannelMode, CP_IN_MODE, 6, {4, 7}, {-3, -3}},
      {ApplyChannelMode, CP_IN_MODE, 7, {4, 7}, {4, 7}},
  };
  for (const Case& c : cases) {
    gEngineParams[2][5][c.param] = c.value;
    Frames f(3, c.in);
    // Stage() makes the vector the buffer that the stages change in place, so the result is read
    // back from the same vector.
    Stage(f);
    c.stage(2, 5, c.param);
    for (const StereoFrame& got : f) EXPECT_EQ(got, c.out) << "param " << c.param << " value " << c.value;
    // Back to neutral for the next row. For trim that is row 320, unity, because 0 would be
    // silence.
    gEngineParams[2][5][c.param] = c.param == CP_IN_TRIM ? 320 : 0;
  }
  // Stopped or empty: untouched.
  gEngineParams[2][5][CP_IN_POLARITY] = 1;
  Frames f(2, StereoFrame{5, 7});
  Stage(f);
  // A pending stop makes the stage return early, even with frames waiting and polarity switched
  // on.
  gStopReason = ENGSTOP_REQUESTED;
  ApplyPolarity(2, 5, CP_IN_POLARITY);
  gStopReason = ENGSTOP_NONE;
  // Stage() had set the frame count, and 0 here stands for an empty block with no stop pending.
  gStageFrames = 0;
  ApplyPolarity(2, 5, CP_IN_POLARITY);
  EXPECT_EQ(f[0], (StereoFrame{5, 7}));
}

// ---- Fader, pan and mute ramps -------------------------------------------------------------------
TEST_F(EngineTest, FaderRampReachesUnityAfter1001StepsAndStays) {
  LevelRamp& r = gFaderRamp[0][3];
  // The fields are current value, target and step. 1048576 / 1000 is cut to 1048, so 1000 steps
  // end at 1048000, 576 short of unity, and step 1001 is limited to the target.
  r = {0, FIXED_UNITY, FIXED_UNITY / 1000};
  ASSERT_EQ(r.step, 1048);
  // A sample of 2^20 times a gain with 20 fraction bits, shifted down by 20, is the gain itself,
  // so the output shows the ramp directly.
  Frames f(1024, StereoFrame{1 << 20, -(1 << 20)});
  Stage(f);
  ApplyFader(0, 3);
  for (int k = 0; k < 1024; ++k) {
    // A frame is scaled with the value before the step: frame 0 gets gain 0, frame 1000 gets
    // 1048000 and frame 1001 is the first at unity.
    const int32_t g = k < 1001 ? k * 1048 : FIXED_UNITY;
    ASSERT_EQ(f[k], (StereoFrame{g, -g})) << "frame " << k;
  }
  EXPECT_EQ(r.current, FIXED_UNITY);
  Frames g(4, StereoFrame{7, 9});
  Stage(g);
  ApplyFader(0, 3);  // settled at unity: untouched
  EXPECT_EQ(g[3], (StereoFrame{7, 9}));
}

// The two sides move one after the other: the rising side goes first and the falling side waits
// until it has reached unity. Moving both at once would make the level dip in the middle of the
// pan.
TEST_F(EngineTest, PanAcrossCentreRaisesTheQuietSideFirst) {
  LevelRamp& L = gPanLeftRamp[0][4];
  LevelRamp& R = gPanRightRamp[0][4];
  L = {FIXED_UNITY, 0, -FIXED_UNITY / 4};  // hard left -> hard right
  R = {0, FIXED_UNITY, FIXED_UNITY / 4};
  // Six frames cover the four steps up to unity plus one settled frame after it.
  Frames f(6, StereoFrame{1 << 20, 1 << 20});
  Stage(f);
  ApplyPan(0, 4);
  // Left waits at unity while right climbs; right reaches unity at frame 4.
  const int32_t rightExpected[] = {0, 262144, 524288, 786432, 1048576, 1048576};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(f[k].left, 1 << 20);
    EXPECT_EQ(f[k].right, rightExpected[k]);
  }
  // The left ramp has not taken a single step in this block, so its whole fall is still to come.
  EXPECT_EQ(L.current, FIXED_UNITY);
  Frames g(5, StereoFrame{1 << 20, 1 << 20});
  Stage(g);
  ApplyPan(0, 4);  // now the left side falls
  EXPECT_EQ(g[0].left, FIXED_UNITY);
  // The fall starts after frame 0 and takes four steps of a quarter, so frame 4 is the first
  // silent one.
  EXPECT_EQ(g[4].left, 0);
  EXPECT_EQ(g[4].right, 1 << 20);
  EXPECT_EQ(L.current, 0);
}

TEST_F(EngineTest, MuteRampThenSettledMuteFills) {
  LevelRamp& m = gMuteRamp[0][2];
  m = {FIXED_UNITY, 0, -FIXED_UNITY / 2};
  Frames f(4, StereoFrame{1000, -1000});
  Stage(f);
  // The result is 0 while the ramp still moves, although it ends within this block: the first
  // frames are audible, so the caller must not treat the block as cut.
  EXPECT_EQ(ApplyInputMute(0, 2), 0);
  // The gains are 1, 1/2 and 0, each taken before its step, so the first frame passes unchanged.
  EXPECT_EQ(f[0], (StereoFrame{1000, -1000}));
  EXPECT_EQ(f[1], (StereoFrame{500, -500}));
  EXPECT_EQ(f[2], (StereoFrame{0, 0}));
  EXPECT_EQ(m.current, 0);
  Frames g(3, StereoFrame{5, 5});
  Stage(g);
  EXPECT_EQ(ApplyInputMute(0, 2), 1);  // settled: a fill, no multiply
  EXPECT_EQ(g[2], (StereoFrame{0, 0}));
  // Current equals target, so the ramp is settled and its step has no effect. At unity the samples
  // pass through and the result is 0.
  m = {FIXED_UNITY, FIXED_UNITY, 1};
  Frames h(2, StereoFrame{5, 5});
  Stage(h);
  EXPECT_EQ(ApplyInputMute(0, 2), 0);
  EXPECT_EQ(h[1], (StereoFrame{5, 5}));
}

// ---- Solo in place and per-MON dim ---------------------------------------------------------------
// A muted channel is not heard at -12 dB under the per-MON dim: the mute still applies.
TEST_F(EngineTest, AMutedChannelStaysSilentUnderThePerMonDim) {
  // The dim needs both totals: the one of the per-MON group and the one of mixer 3 itself.
  gSoloTotals[SOLO_GROUP_PER_MON][SOLO_CLASS_INPUTS] = 1;
  gPerMonSoloTotal[3] = 1;
  for (int channel : {9, FIRST_RETURN + 1}) {
    SCOPED_TRACE(channel);
    gMuteRamp[3][channel] = {0, 0, 1};  // muted and settled
    Frames f(4, StereoFrame{4000, -4000});
    Stage(f);
    // Inputs and returns share one channel numbering but have separate mute functions, so the
    // index decides which one applies.
    const int cut = channel < FIRST_RETURN ? ApplyInputMute(3, channel) : ApplyReturnMute(3, channel);
    EXPECT_EQ(cut, 1);
    for (const StereoFrame& s : f) EXPECT_EQ(s, (StereoFrame{0, 0}));
    // Opens the ramp again, so that the channel is not left muted.
    gMuteRamp[3][channel] = {FIXED_UNITY, FIXED_UNITY, 1};
  }
  gPerMonSoloTotal[3] = 0;
  gSoloTotals[SOLO_GROUP_PER_MON][SOLO_CLASS_INPUTS] = 0;
}

TEST_F(EngineTest, SoloInPlaceCutsAndPerMonDims) {
  // All ramps are settled at unity first, so any change in the samples below comes from the solo
  // logic.
  for (auto& row : gMuteRamp)
    for (LevelRamp& r : row) r = {FIXED_UNITY, FIXED_UNITY, 1};
  // The two stages share the work: when only inputs are soloed the cut happens at the mute point,
  // before the sends. When a return is soloed too, the sends must still feed it, so the cut moves
  // behind them.
  struct Case {
    int32_t mode, fohInputs, fohReturns, counter;
    int result;
    int32_t outMute, outPost;  // sample after ApplyInputMute, after ApplyPostSendSoloMute
  } cases[] = {
      {SOLO_IN_PLACE, 1, 0, 0, 1, 0, 100},  // another input soloed: cut at the mute point
      {SOLO_IN_PLACE, 1, 0, 1, 0, 100, 100},  // this one soloed
      {SOLO_IN_PLACE, 1, 1, 0, 0, 100, 0},  // a return soloed: sends kept, cut after them
      {SOLO_BUS_PRE, 1, 0, 0, 0, 100, 100},  // bus modes never cut
  };
  for (const Case& c : cases) {
    gSoloMode = c.mode;
    gSoloTotals[SOLO_GROUP_FOH][SOLO_CLASS_INPUTS] = c.fohInputs;
    gSoloTotals[SOLO_GROUP_FOH][SOLO_CLASS_RETURNS] = c.fohReturns;
    gSoloCounters[SOLO_GROUP_FOH][0][9] = c.counter;
    Frames f(2, StereoFrame{100, 100});
    Stage(f);
    EXPECT_EQ(ApplyInputMute(0, 9), c.result);
    EXPECT_EQ(f[1].left, c.outMute);
    // A fresh buffer keeps the stages apart: 100 in outPost means that the second stage itself
    // does not cut, even where the first one does.
    Frames g(2, StereoFrame{100, 100});
    Stage(g);
    ApplyPostSendSoloMute(0, 9);
    EXPECT_EQ(g[1].left, c.outPost);
  }
  std::memset(gSoloTotals, 0, sizeof(gSoloTotals));
  gSoloCounters[SOLO_GROUP_FOH][0][9] = 0;
  // Per-MON: mixer 3 has a solo, input 9 of mixer 3 is not included: 2-bit arithmetic shift.
  gSoloTotals[SOLO_GROUP_PER_MON][SOLO_CLASS_INPUTS] = 1;
  gPerMonSoloTotal[3] = 1;
  // The shift by two rounds towards minus infinity: 7 becomes 1 and 8 becomes 2, while -1 stays -1
  // and -8 becomes -2.
  Frames f = {{-1, 7}, {-8, 8}};
  Stage(f);
  // The result is 1 although the signal is dimmed and not silent, so the value does not tell the
  // two apart.
  EXPECT_EQ(ApplyInputMute(3, 9), 1);
  EXPECT_EQ(f[0], (StereoFrame{-1, 1}));
  EXPECT_EQ(f[1], (StereoFrame{-2, 2}));
  gPerMonSoloTotal[3] = 0;
  gSoloTotals[SOLO_GROUP_PER_MON][SOLO_CLASS_INPUTS] = 0;
}

// ---- Buses and sends ------------------------------------------------------------------------------
TEST_F(EngineTest, BusFirstContributorZeroesThenAddsWrapping) {
  gFramesPerBlock = 4;
  MixBus& bus = gAuxBuses[0][0];
  // Positions count bytes. When the cleared position equals the write position, the current block
  // has no contribution yet.
  bus.writePos = bus.clearedPos = bus.readPos = 0;
  // Old content that must not shine through: if the first contributor added instead of starting
  // from zero, the sums below would be wrong.
  FillDwords(bus.base, 0x55555555u, 64);
  Frames a(4, StereoFrame{0x7FFFFFFF, 1});
  Frames b(4, StereoFrame{1, -2});
  Stage(a);
  BusContributeUnscaled(bus);
  // Four frames of 8 bytes are 32. The cleared position now lies ahead of the write position,
  // which tells the second contributor to add.
  EXPECT_EQ(bus.clearedPos, 32u);
  Stage(b);
  BusContributeUnscaled(bus);
  // The left side is 0x7FFFFFFF + 1, which wraps to the lowest value, and the right side is 1 - 2
  // = -1.
  EXPECT_EQ(bus.base[3], (StereoFrame{INT32_MIN, -1}));  // wraps, never saturates
  EXPECT_TRUE(BusTakeCycle(bus));
  EXPECT_EQ(bus.writePos, 32u);
  MixBus& idle = gAuxBuses[0][1];
  idle.writePos = idle.clearedPos = idle.readPos = 0;
  // Without a contribution there is no block to take, and the result lets the caller skip the bus.
  EXPECT_FALSE(BusTakeCycle(idle));
}

TEST_F(EngineTest, AuxSendsScaleByLevelThenPan) {
  // A send contributes when it is on and its post setting matches the call. Level and pan are then
  // applied one after the other, with pan 160 as the centre of 0 to 320.
  struct Case {
    int32_t pan, level, on, post, callPost;
    StereoFrame expect;  // bus content after one contribution of {1000, 1000}
  } cases[] = {
      {160, 320, 1, 0, 0, {1000, 1000}},
      {320, 320, 1, 0, 0, {0, 1000}},    // hard right: left gain gBalanceTable[0] = 0
      {0, 320, 1, 0, 0, {1000, 0}},
      {160, 300, 1, 0, 0, {562, 562}},   // -5 dB: 1000 x 589300 >> 20
      {160, 0, 1, 0, 0, {0, 0}},         // level 0 still zeroes and adds
      {160, 320, 2, 0, 0, {-1, -1}},     // on must be exactly 1: no contribution
      {160, 320, 1, 1, 0, {-1, -1}},     // post send skipped on the pre call
  };
  for (const Case& c : cases) {
    int32_t* w = gEngineParams[0][0];
    w[CP_IN_AUX1_PAN] = c.pan;
    w[CP_IN_AUX1_LEVEL] = c.level;
    w[CP_IN_AUX1_ON] = c.on;
    w[CP_IN_AUX1_POST] = c.post;
    MixBus& bus = gAuxBuses[0][0];
    // Equal positions make the send below the first contributor of the block in each row.
    bus.writePos = bus.clearedPos = bus.readPos = 0;
    // A marker that shows whether the bus was touched: a skipped send leaves -1, while a send at
    // level 0 clears it to 0.
    bus.base[0] = {-1, -1};
    Frames f(1, StereoFrame{1000, 1000});
    Stage(f);
    AddAuxSends(0, 0, c.callPost);
    EXPECT_EQ(bus.base[0], c.expect) << "pan " << c.pan << " level " << c.level;
  }
}

TEST_F(EngineTest, XyPannerAtCentreFeedsBusesUnchangedAndCancelsNodes) {
  gFramesPerBlock = 2;
  // With all gain ramps settled at unity the panner stands at the centre and passes both sides
  // unchanged.
  for (int k = 0; k < XY_GAIN_RAMPS; ++k) gXyGainRamp[k][7] = {FIXED_UNITY, FIXED_UNITY, 1};
  // Level ramp 0 scales XY bus 5: at row 300 the samples 1000 and 2000 become 562 and 1124. XY bus
  // 4, checked beside it, is not scaled by it.
  gXyLevelRamp[0][7] = {gGainTable[300], gGainTable[300], 1};
  gXyLevelRamp[1][7] = {0, 0, 1};
  int32_t* w = gEngineParams[0][7];
  w[CP_IN_XY_IN] = 1;
  for (int n = 0; n < 8; ++n) w[CP_IN_XY_NODE1_CANCEL + n] = 0;
  w[CP_IN_XY_NODE3_CANCEL] = 1;  // right side of XY bus 1
  const int flags[] = {1, 2, 5, 4};  // outputs 0-3: XY buses 1, 2, 5 and 4
  for (int o = 0; o < 4; ++o) {
    // Sets exactly one assignment per output, so each output bus shows a single XY bus without a
    // mix.
    for (int n = 0; n < 6; ++n) gEngineParams[0][FIRST_OUTPUT + o][CP_OUT_XY_ASSIGN1 + n] = n + 1 == flags[o];
    gOutputList[0][o] = o;
    MixBus& b = gOutputBuses[0][o];
    b.writePos = b.clearedPos = b.readPos = 0;
  }
  // The list must end in -1, as the panner has no other count of the outputs to serve.
  gOutputList[0][4] = -1;
  Frames f(2, StereoFrame{1000, 2000});
  Stage(f);
  ApplyXyPanner(7);
  EXPECT_EQ(gOutputBuses[0][0].base[1], (StereoFrame{1000, 0}));
  EXPECT_EQ(gOutputBuses[0][1].base[1], (StereoFrame{1000, 2000}));
  EXPECT_EQ(gOutputBuses[0][2].base[1], (StereoFrame{562, 1124}));
  EXPECT_EQ(gOutputBuses[0][3].base[1], (StereoFrame{1000, 2000}));
}

// Settled ramps off centre: the left side takes A only while B is at unity, the right side B
// only while A is at unity; a ramp still moving changes the gain from the next frame on.
TEST_F(EngineTest, XyPannerAppliesEachSideGainOnlyWhileTheOtherIsAtUnity) {
  gFramesPerBlock = 2;
  // Two different gains below unity, so that a result shows which side's ramp was used.
  const int32_t g = gGainTable[300], h = gGainTable[280];
  // In the third row both ramps are below unity and neither is applied, so the samples pass
  // unchanged. In the last row A moves: frame 0 uses g and frame 1 uses g + 0x10000.
  const struct {
    LevelRamp a, b;
    StereoFrame first, second;
  } cases[] = {
      {{g, g, 1}, {FIXED_UNITY, FIXED_UNITY, 1}, {MulGain(1000, g), 2000}, {MulGain(1000, g), 2000}},
      {{FIXED_UNITY, FIXED_UNITY, 1}, {h, h, 1}, {1000, MulGain(2000, h)}, {1000, MulGain(2000, h)}},
      {{g, g, 1}, {h, h, 1}, {1000, 2000}, {1000, 2000}},
      {{g, FIXED_UNITY, 0x10000}, {FIXED_UNITY, FIXED_UNITY, 1}, {MulGain(1000, g), 2000},
       {MulGain(1000, g + 0x10000), 2000}},
  };
  int32_t* w = gEngineParams[0][7];
  w[CP_IN_XY_IN] = 1;
  for (int n = 0; n < 8; ++n) w[CP_IN_XY_NODE1_CANCEL + n] = 0;
  // Only XY bus 1 reaches output 0, so its two sides can be read from one bus.
  for (int n = 0; n < 6; ++n) gEngineParams[0][FIRST_OUTPUT][CP_OUT_XY_ASSIGN1 + n] = n == 0;
  gOutputList[0][0] = 0;
  gOutputList[0][1] = -1;
  for (const auto& c : cases) {
    gXyGainRamp[0][7] = c.a;
    gXyGainRamp[1][7] = c.b;
    // Held at unity so that A and B alone determine the result.
    gXyGainRamp[2][7] = {FIXED_UNITY, FIXED_UNITY, 1};  // C of XY bus 1
    MixBus& b = gOutputBuses[0][0];
    // Without this reset a row would add to the samples of the row before it.
    b.writePos = b.clearedPos = b.readPos = 0;
    Frames f(2, StereoFrame{1000, 2000});
    Stage(f);
    ApplyXyPanner(7);
    EXPECT_EQ(b.base[0], c.first) << "A " << c.a.current << " B " << c.b.current;
    EXPECT_EQ(b.base[1], c.second) << "A " << c.a.current << " B " << c.b.current;
  }
}

// ---- Output conversion (saturating) -------------------------------------------------------------------
TEST(OutputConversion, SixteenAndTwentyFourBitSaturate) {
  // The samples are the largest 24-bit value, values just beyond both limits, the 32-bit extremes,
  // and small values that show the rounding.
  const StereoFrame in[] = {{0x7FFFFF, -1}, {0x800000, -0x800001}, {0x7FFFFFFF, INT32_MIN}, {255, -256}};
  int16_t out16[8];
  ConvertToDevice16(out16, in, 4);
  // Samples are shifted down by 8 bits, so 255 becomes 0 and -256 becomes -1. The negative limit
  // is -32767, not -32768, which keeps the range symmetric.
  const int16_t want16[] = {0x7FFF, -1, 32767, -32767, 32767, -32767, 0, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out16[i], want16[i]) << i;
  int32_t out24[8];
  ConvertToDevice24(out24, in, 4);
  // Samples are shifted up by 8 bits into the top of a 32-bit word: 255 becomes 65280. The limits
  // are plus and minus 0x7FFFFF before the shift, hence 2147483392 on both sides.
  const int32_t want24[] = {2147483392, -256, 2147483392, -2147483392, 2147483392, -2147483392, 65280, -65536};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out24[i], want24[i]) << i;
}

// ---- Dither ------------------------------------------------------------------------------------------
TEST_F(EngineTest, DitherStepsThroughTheTableAcrossBlocks) {
  // Three values against blocks of two frames, so that the wrap falls inside the second block.
  const int16_t table[] = {3, -1, 7};
  std::memcpy(gDitherTable, table, sizeof(table));
  gDitherTableEnd = gDitherTable + 3;
  gDitherDisabled = 0;
  gDitherPos[4] = 0;
  gEngineDither = 1;
  Frames f(2, StereoFrame{10, 20});
  Stage(f);
  ApplyDither(4);
  // One table value serves a whole frame and is added to both channels: 3 for the first frame and
  // -1 for the second.
  EXPECT_EQ(f[0], (StereoFrame{13, 23}));
  EXPECT_EQ(f[1], (StereoFrame{9, 19}));
  Frames g(2, StereoFrame{0, 0});
  Stage(g);
  ApplyDither(4);  // continues at the third value, then wraps
  EXPECT_EQ(g[0], (StereoFrame{7, 7}));
  EXPECT_EQ(g[1], (StereoFrame{3, 3}));
  // The position counts bytes: after four values the next one is index 1, at 2 bytes.
  EXPECT_EQ(gDitherPos[4], 2u);
  gEngineDither = 0;
  Frames h(1, StereoFrame{10, 20});
  Stage(h);
  ApplyDither(4);
  EXPECT_EQ(h[0], (StereoFrame{10, 20}));
  gEngineDither = 1;
  // The table failed to load in this state, so dither must stay off although a type is selected.
  gDitherDisabled = 1;
  ApplyDither(4);
  EXPECT_EQ(h[0], (StereoFrame{10, 20}));
  gEngineDither = 0;
  gDitherDisabled = 0;
}
