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
