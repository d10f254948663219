// The mix pass on the virtual device harness: audio from virtual inputs through chains and
// buses to virtual outputs, block by block.
#include "engine_fixture.h"

namespace {

// FOH input 0 on device pair 1 (slot 0), assigned to output 1, which feeds device slot 0.
void RouteInputToDevice0() {
  EngineTest::Set(0, 0, CP_IN_SOURCE, 1);
  EngineTest::Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
  EngineTest::Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
}

}  // namespace

TEST_F(EngineTest, LiveAudioPassesInputToOutputAt16And24Bits) {
  for (int32_t bits : {16, 24}) {
    gEngineBits = bits;
    RouteInputToDevice0();
    Start();
    for (int block = 0; block < 3; ++block) {
      auto in = Block(0x123456 + block, -0x400000);
      VirtualFeedInputPair(0, in.data());
      VirtualRunBlock();
      const StereoFrame want = bits == 16 ? StereoFrame{(0x123456 + block) >> 8, -0x4000}
                                          : StereoFrame{0x123456 + block, -0x400000};
      EXPECT_EQ(Output(0)[gFramesPerBlock - 1], want) << bits << " bits, block " << block;
      EXPECT_EQ(Output(1)[0], (StereoFrame{0, 0}));  // assigned but unfed: silence
    }
    EXPECT_EQ(gSampleTime, 3 * gFramesPerBlock);
    RequestEngineStop(ENGSTOP_REQUESTED);
    EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  }
}

TEST_F(EngineTest, EmptyInputRingRunsTheChainOnSilence) {
  RouteInputToDevice0();
  Start();
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[0], (StereoFrame{0, 0}));
  EXPECT_EQ(gInputRings[0].readPos, 0u);
  EXPECT_EQ(gFohInputDone[0], 1);
}

TEST_F(EngineTest, SubOutputSumsIntoItsMainsInTheSameCycle) {
  Set(0, 0, CP_IN_SOURCE, 1);
  Set(0, 0, CP_IN_ASSIGN_OUT1 + 8, 1);             // input -> sub output 9
  Set(0, FIRST_OUTPUT + 8, CP_OUT_DEST, 0x81);     // sub 9 -> mains 1 and 8
  Set(0, FIRST_OUTPUT + 0, CP_OUT_DEST, 1);        // main 1 -> device slot 0
  Set(0, FIRST_OUTPUT + 7, CP_OUT_DEST, 2);        // main 8 -> device slot 1
  Set(0, FIRST_OUTPUT + 7, CP_OUT_FADER, 300);     // -5 dB on main 8
  Start();
  auto in = Block(0x10000, 0x20000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[5], (StereoFrame{0x100, 0x200}));
  EXPECT_EQ(Output(1)[5], (StereoFrame{(0x10000 * 589300LL >> 20) >> 8, (0x20000 * 589300LL >> 20) >> 8}));
}

TEST_F(EngineTest, MixedSumBeyondFullScaleSaturatesAtTheDevice) {
  for (int ch : {0, 1}) {
    Set(0, ch, CP_IN_SOURCE, 1);
    Set(0, ch, CP_IN_ASSIGN_OUT1, 1);
  }
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  Start();
  auto in = Block(0x600000, -0x600000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[0], (StereoFrame{32767, -32767}));
}

TEST_F(EngineTest, AuxSendToDeviceAndVirtualReturnToOutput) {
  Set(0, 0, CP_IN_SOURCE, 1);
  Set(0, 0, CP_IN_AUX1_ON, 1);
  Set(0, 0, CP_IN_AUX1_LEVEL, 320);
  Set(0, 0, CP_IN_AUX2_ON, 1);
  Set(0, 0, CP_IN_AUX2_LEVEL, 320);
  Set(0, FIRST_RETURN + 0, CP_AUXM_DEST, 2);   // aux 1 -> device slot 1
  Set(0, FIRST_RETURN + 1, CP_AUXM_DEST, 0);   // aux 2 -> its own return ("Virtual")
  Set(0, FIRST_RETURN + 1, CP_RTN_ASSIGN_OUT1, 1);
  Set(0, FIRST_RETURN + 1, CP_RTN_TRIM, 316);  // -1 dB on the return
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  Start();
  EXPECT_EQ(gAuxList[0][0], 0);
  EXPECT_EQ(gAuxList[0][1], 1);
  EXPECT_EQ(gReturnList[0][0], FIRST_RETURN + 1);
  auto in = Block(0x100000, 0x100000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(1)[0], (StereoFrame{0x1000, 0x1000}));
  const int32_t ret = static_cast<int32_t>(0x100000LL * 934281 >> 20) >> 8;
  EXPECT_EQ(Output(0)[0], (StereoFrame{ret, ret}));
  // The return tap after the mute holds the trimmed block.
  EXPECT_EQ(ReturnTapBuffer(0, 1)[0].left, static_cast<int32_t>(0x100000LL * 934281 >> 20));
}

TEST_F(EngineTest, MonMixersFollowTheirFohSources) {
  Set(0, 3, CP_IN_SOURCE, 1);
  Set(0, 3, CP_IN_TRIM, 324);                        // FOH trim +1 dB
  Set(0, 3, CP_IN_FADER, 300);
  Set(1, 3, CP_IN_SOURCE, 2);                        // MON 1 taps FOH post-trim
  Set(1, 3, CP_IN_ASSIGN_OUT1, 1);
  Set(1, FIRST_OUTPUT, CP_OUT_DEST, 2);              // MON 1 output 1 -> device slot 1
  Set(2, 3, CP_IN_SOURCE, 7 + TAP_MON1_PRE_EQ - 6);  // MON 2 taps MON 1 pre-EQ (source 7)
  Set(2, 3, CP_IN_POLARITY, 1);
  Set(2, 3, CP_IN_ASSIGN_OUT1, 1);
  Set(2, FIRST_OUTPUT, CP_OUT_DEST, 1);              // MON 2 output 1 -> device slot 0
  Start();
  auto in = Block(0x100000, 0x100000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  const int32_t trimmed = static_cast<int32_t>(0x100000LL * 1176502 >> 20);
  EXPECT_EQ(Output(1)[0].left, trimmed >> 8);    // FOH fader does not reach MON 1
  EXPECT_EQ(Output(0)[0].left, -trimmed >> 8);   // MON 2 follows MON 1's tap, inverted
  // Disabling the FOH input removes it from every mixer at the next rebuild.
  gFohDisabled[3] = 1;
  Set(0, 3, CP_IN_DISABLE, 1);
  gRoutingChanged = 1;
  VirtualRunBlock();
  EXPECT_EQ(gInputList[0][0], -1);
  EXPECT_EQ(gInputList[1][0], -1);
  EXPECT_EQ(gInputList[2][0], -1);
  ASSERT_FALSE(Records("post").empty());
  EXPECT_EQ(Records("post").back().a, static_cast<int>(WMU_CLEAR_METERS));
}

TEST_F(EngineTest, SoloBusReplacesItsDeviceWhileOn) {
  RouteInputToDevice0();
  Set(0, 5, CP_IN_SOURCE, 1);
  Set(0, 5, CP_IN_SOLO_OFFSET, 0);  // 0 reads as 0 dB
  gSoloBusOutDevice[SOLO_BUS_FOH] = 0;
  gSoloMode = SOLO_BUS_PRE;
  Start();
  gSoloCounters[SOLO_GROUP_FOH][0][5] = 1;
  gFohSoloBusOn = 1;
  auto in = Block(0x100000, 0x200000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[0], (StereoFrame{0x1000, 0x2000}));  // the solo bus alone
  gSoloBusLevel[SOLO_BUS_FOH] = 300;
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[0].left, static_cast<int32_t>(0x100000LL * 589300 >> 20) >> 8);
  gSoloCounters[SOLO_GROUP_FOH][0][5] = 0;
  gFohSoloBusOn = 0;
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[0], (StereoFrame{0x1000, 0x2000}));  // back to the program (input 0)
  EXPECT_EQ(gSoloFxHold[SOLO_BUS_FOH], 256000 / gFramesPerBlock - 1);
}

TEST_F(EngineTest, DitherReachesOutputsButNotTheTimecodeDevice) {
  RouteInputToDevice0();
  Set(0, FIRST_OUTPUT + 1, CP_OUT_DEST, 2);
  Set(0, 0, CP_IN_ASSIGN_OUT2, 1);
  gEngineBits = 24;
  gEngineDither = 1;
  gSmpteOutDevice = 1;
  Start();
  // The table loaded from the data file: add it by hand to what the device must carry.
  ASSERT_EQ(gDitherDisabled, 0) << "the build writes the dither data file";
  auto in = Block(0, 0);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  auto out = Output(0);
  for (uint32_t i = 0; i < gFramesPerBlock; ++i) EXPECT_EQ(out[i].left, gDitherTable[i]);
  EXPECT_EQ(Output(1)[3], (StereoFrame{0, 0}));
  gEngineDither = 0;
}

// A gate keyed from another input opens on the block that input plays in the same pass, whether
// the keyed input runs before it (input 1) or after it (input 6).
TEST_F(EngineTest, KeyFromAnotherInputIsThatInputsBlockOfThePass) {
  Set(0, 2, CP_IN_SOURCE, 1);  // the key input, heard nowhere
  for (int ch : {1, 6}) {
    Set(0, ch, CP_IN_SOURCE, 1);
    Set(0, ch, CP_IN_GATE_ON, 1);
    Set(0, ch, CP_IN_GATE_THRESHOLD, 240);
    Set(0, ch, CP_IN_KEY_SOURCE, 3);
  }
  Set(0, 1, CP_IN_ASSIGN_OUT1, 1);
  Set(0, 6, CP_IN_ASSIGN_OUT1 + 1, 1);
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  Set(0, FIRST_OUTPUT + 1, CP_OUT_DEST, 2);
  Start();
  const int32_t levels[] = {0x1000, 0x400000, 0x1000};
  for (int block = 0; block < 3; ++block) {
    auto in = Block(levels[block], levels[block]);
    VirtualFeedInputPair(0, in.data());
    VirtualRunBlock();
    // Both gates see the same key: the two outputs agree frame for frame.
    EXPECT_EQ(Output(0), Output(1)) << "block " << block;
    const StereoFrame last = Output(1)[gFramesPerBlock - 1];
    if (block == 0) {
      EXPECT_EQ(last, (StereoFrame{0, 0}));
    } else if (block == 1) {
      EXPECT_GT(last.left, 0x2000);  // open: the loud block passes
    }
  }
}
