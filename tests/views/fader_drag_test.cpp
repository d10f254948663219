// Fader moves and the ganged move: the knob travel maps through the taper and clamps to the
// row's range, the members keep what they could not take as remainders, the output-master gang
// moves the inputs' and returns' own faders, and wild or same-height moves do nothing.
#include <gtest/gtest.h>

#include <vector>

#include "files/files.h"
#include "model/model_fixture.h"
#include "views/views.h"

namespace {

// Sets the globals that describe a hit on the input fader of strip 0, so the drag code runs
// without a window. Grab puts the cursor on the knob, MoveTo moves it and runs DragFader, and Gang
// lists the strips that move together. Tests for another control change gCurrentControl and the
// edit fields afterwards.
class FaderDragTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    gCurrentControl = FullClickRows[10];  // the input fader: travel y 478-578, 0-400
    gEditMixer = 0;
    gEditStrip = 0;
    gEditChannel = 0;
    gEditKind = CK_INPUT;
    gActiveContact = -1;
    gGangList[0] = -1;
    gGangCount = 0;
    gGangOutputMaster = 0;
  }
  // The drag state of a grab at the knob of value v, with the module top at client y 0.
  void Grab(int32_t value) {
    gChannelParams[0][0][gCurrentControl.param] = value;
    gDragState = DragState{};
    // The offset counts pixels up from the bottom of the travel, so the knob's y is the bottom
    // minus the offset.
    gDragState.knobOffset = ControlValueToPixel(value);
    gDragState.limitMin = gCurrentControl.travelRect.top;
    gDragState.limitMax = gCurrentControl.travelRect.bottom;
    gDragState.lastY = gCurrentControl.travelRect.bottom - gDragState.knobOffset;
    gDragState.mode = 1;
  }
  void MoveTo(int32_t y) {
    gDragState.cursorY = y;
    DragFader();
  }
  // The list ends with -1, which gGangCount leaves out. The grabbed strip is listed too, as in {0,
  // 5}.
  void Gang(std::vector<int> strips) {
    int n = 0;
    for (int s : strips) gGangList[n++] = s;
    gGangList[n] = -1;
    gGangCount = n;
  }
};

TEST_F(FaderDragTest, PushedPastTheTopSetsTheMaximumAndPastTheBottomTheMinimum) {
  Grab(320);
  MoveTo(0);
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 400);
  EXPECT_EQ(gStoredParams[0][0][CP_IN_FADER], 400);
  EXPECT_EQ(gDragState.cursorY, 478) << "the clamped position stays in the drag state";
  MoveTo(578 + 300);
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 0);
  EXPECT_EQ(gSessionModified, 1);
  bool controlOut = false;
  for (const ServiceCall& c : gRecorded) controlOut |= c.kind == ServiceCall::CONTROL_OUT && c.c == CP_IN_FADER;
  EXPECT_TRUE(controlOut);
}

TEST_F(FaderDragTest, WildAndSameHeightMovesDoNothing) {
  Grab(320);
  const int32_t y = gDragState.lastY;
  gDragState.cursorX = 999;
  MoveTo(y);
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 320);
  // 0xFFF0 is -16 in 16 bits, read as 65520. It is ignored, not clamped to the bottom, and lastY
  // keeps the old height for the next move.
  MoveTo(0xFFF0);  // a position above the window, zero-extended
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 320);
  MoveTo(-5);
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 320);
  EXPECT_EQ(gDragState.lastY, y);
}

// The remainder is what the limit held back: 390 + 20 gives 400 with 10 over, -5 takes that to 5,
// and 400 + 5 - 10 gives 395 with none left. Each step builds on the one before.
TEST_F(FaderDragTest, GangMembersKeepTheirRemainderAcrossTheLimit) {
  gChannelParams[0][5][CP_IN_FADER] = 390;
  gGangRemainder[0][5][CP_IN_FADER] = 0;
  Gang({0, 5});
  struct Step {
    int32_t delta, value, remainder;
  };
  for (Step s : {Step{20, 400, 10}, Step{-5, 400, 5}, Step{-10, 395, 0}}) {
    MoveGangMembers(s.delta);
    EXPECT_EQ(gChannelParams[0][5][CP_IN_FADER], s.value) << s.delta;
    EXPECT_EQ(gGangRemainder[0][5][CP_IN_FADER], s.remainder) << s.delta;
  }
}

// Members follow the grabbed fader's change in value, not the cursor. At 400 it cannot rise, so
// strip 5 keeps both its value and its remainder.
TEST_F(FaderDragTest, AGrabbedFaderAtTheTopLeavesTheMembersAlone) {
  Grab(400);
  gChannelParams[0][5][CP_IN_FADER] = 100;
  gGangRemainder[0][5][CP_IN_FADER] = 7;
  Gang({0, 5});
  MoveTo(gDragState.lastY - 10);
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 400);
  EXPECT_EQ(gChannelParams[0][5][CP_IN_FADER], 100);
  EXPECT_EQ(gGangRemainder[0][5][CP_IN_FADER], 7);
}

TEST_F(FaderDragTest, ADragMovesTheGangByTheSameAmount) {
  Grab(200);
  gChannelParams[0][5][CP_IN_FADER] = 250;
  Gang({0, 5});
  MoveTo(gDragState.lastY - 20);
  // What 20 pixels are worth depends on the taper, so the member is compared with the grabbed
  // fader's own change.
  const int32_t moved = gChannelParams[0][0][CP_IN_FADER] - 200;
  EXPECT_GT(moved, 0);
  EXPECT_EQ(gChannelParams[0][5][CP_IN_FADER], 250 + moved);
  EXPECT_EQ(gGangRemainder[0][0][CP_IN_FADER], 0);
}

// The control in hand has the parameter CP_OUT_FADER, but strip 2 must move by CP_IN_FADER and
// strip 121 by CP_RTN_FADER.
TEST_F(FaderDragTest, TheOutputMasterGangMovesTheMembersOwnFaders) {
  gCurrentControl = FullClickRows[24];  // the output fader
  gEditChannel = 134;
  gEditStrip = 134;
  gEditKind = CK_OUTPUT;
  gGangOutputMaster = 1;
  gChannelParams[0][2][CP_IN_FADER] = 100;
  gChannelParams[0][121][CP_RTN_FADER] = 200;
  Gang({134, 2, 121});
  MoveGangMembers(12);
  EXPECT_EQ(gChannelParams[0][2][CP_IN_FADER], 112);
  EXPECT_EQ(gChannelParams[0][121][CP_RTN_FADER], 212);
  EXPECT_EQ(gChannelParams[0][121][CP_OUT_FADER], gStoredParams[0][121][CP_OUT_FADER]);
}

TEST_F(FaderDragTest, TheHoldTestHelperBringsBackTheHitContext) {
  gEditStrip = 9;
  gCurrentControl.param = CP_IN_FADER;
  gDragState.lastY = 77;
  HitSnapshot saved;
  SaveHitContext(&saved);
  gEditStrip = 3;
  gCurrentControl = FullClickRows[6];
  gDragState.lastY = 1;
  RestoreHitContext(&saved);
  EXPECT_EQ(gEditStrip, 9);
  EXPECT_EQ(gCurrentControl.param, CP_IN_FADER);
  EXPECT_EQ(gDragState.lastY, 77);
}

}  // namespace
