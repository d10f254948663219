// Routing changes under a running engine: what the rebuilt lists run, and what they must not.
#include "engine_fixture.h"

// MON 1 input 7 copies FOH input 7 after its fader; MON 1 output 1 plays on device slot 1.
TEST_F(EngineTest, MonInputFallsSilentWhenItsFohInputLeavesTheList) {
  Set(0, 7, CP_IN_SOURCE, 1);
  Set(1, 7, CP_IN_SOURCE, 6);
  Set(1, 7, CP_IN_ASSIGN_OUT1, 1);
  Set(1, FIRST_OUTPUT, CP_OUT_DEST, 2);
  Start();
  auto in = Block(0x10000, 0x20000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(1)[0], (StereoFrame{0x100, 0x200}));

  Set(0, 7, CP_IN_SOURCE, 9);  // device pair 9: its slot is unassigned
  gRoutingChanged = 1;
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();  // the lists are rebuilt at the end of this pass
  VirtualRunBlock();
  EXPECT_EQ(Output(1)[0], (StereoFrame{0, 0})) << "a stale tap block was replayed";
  EXPECT_EQ(gFohInputDone[7], 0);
}

// A FOH source beyond the device pairs is a recorder-link channel 1-128 or the FX source; any
// other code names no map entry of the link and is not run.
TEST_F(EngineTest, FohInputListTakesOnlyValidLinkCodes) {
  const struct {
    int32_t source;
    bool listed;
  } cases[] = {{0x1000, false}, {0x1001, true}, {0x1080, true}, {0x1081, false}, {0x2000, false},
               {0x2001, true},  {0x2080, true}, {0x2081, false}, {0x3000, true}, {0x3001, false},
               {0x7FFFFFFF, false}, {4096, false}};
  for (const auto& c : cases) {
    Set(0, 3, CP_IN_SOURCE, c.source);
    BuildProcessingLists();
    EXPECT_EQ(gInputList[0][0] == 3, c.listed) << std::hex << c.source;
  }
}

// MON 1 writes taps 6-10 itself: a MON 1 input set to one of them would play its own last block.
TEST_F(EngineTest, Mon1InputNeverReadsTheTapsItWrites) {
  Set(0, 4, CP_IN_SOURCE, 1);
  for (int32_t source = 1; source <= 11; ++source) {
    Set(1, 4, CP_IN_SOURCE, source);
    BuildProcessingLists();
    EXPECT_EQ(gInputList[1][0] == 4, source <= 6) << source;
  }
}

TEST_F(EngineTest, Mon1ReturnNeverReadsTheReturnTapsItWrites) {
  const int t = FIRST_RETURN + 2;
  Set(0, t, CP_RTN_ASSIGN_OUT1, 1);  // FOH return 3: virtual, listed
  Set(1, t, CP_RTN_ASSIGN_OUT1, 1);
  for (int32_t source = 1; source <= 4; ++source) {
    Set(1, t, CP_RTN_SOURCE, source);
    BuildProcessingLists();
    BuildProcessingLists();  // a second build sees the first one's MON 1 row
    EXPECT_EQ(gReturnList[1][0] == t, source <= 2) << source;
  }
}

// Only taps that a MON input copies are written; a MON input added while the engine runs
// hears its FOH input in the first pass after the rebuild, and a tap it leaves stops changing.
TEST_F(EngineTest, TapsAreWrittenExactlyForTheMonInputsThatCopyThem) {
  Set(0, 2, CP_IN_SOURCE, 1);
  Set(1, 2, CP_IN_ASSIGN_OUT1, 1);
  Set(1, FIRST_OUTPUT, CP_OUT_DEST, 2);
  Start();
  auto in = Block(0x10000, 0x20000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(gTapRead[TAP_FOH_PRE_FADER][2], 0);
  EXPECT_EQ(Output(1)[0], (StereoFrame{0, 0}));

  Set(1, 2, CP_IN_SOURCE, 1 + TAP_FOH_PRE_FADER);
  gRoutingChanged = 1;
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();  // the lists are rebuilt at the end of this pass
  EXPECT_EQ(gTapRead[TAP_FOH_PRE_FADER][2], 1);
  EXPECT_EQ(gTapRead[TAP_FOH_POST_FADER][2], 0);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(1)[0], (StereoFrame{0x100, 0x200}));

  Set(1, 2, CP_IN_SOURCE, 1 + TAP_FOH_POST_FADER);
  gRoutingChanged = 1;
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  const StereoFrame before = TapBuffer(TAP_FOH_PRE_FADER, 2)[0];
  auto louder = Block(0x30000, 0x40000);
  VirtualFeedInputPair(0, louder.data());
  VirtualRunBlock();
  EXPECT_EQ(gTapRead[TAP_FOH_PRE_FADER][2], 0);
  EXPECT_EQ(TapBuffer(TAP_FOH_PRE_FADER, 2)[0], before);
  EXPECT_EQ(TapBuffer(TAP_FOH_POST_FADER, 2)[0], (StereoFrame{0x30000, 0x40000}));
}
