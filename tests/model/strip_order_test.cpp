#include "ops_fixture.h"

namespace {
class StripOrderTest : public OpsTest {};

std::vector<int> Row(int mixer, int from, int to) {
  return std::vector<int>(gStripOrder[mixer] + from, gStripOrder[mixer] + to + 1);
}

TEST_F(StripOrderTest, ChannelToStripFindsThePositionOrMinusOne) {
  gStripOrder[3][7] = 200;  // a damaged row: channel 7 is nowhere
  EXPECT_EQ(ChannelToStrip(3, 8), 8);
  EXPECT_EQ(ChannelToStrip(3, 7), -1);
  EXPECT_EQ(ChannelToStrip(25, 1), -1);
  gCurrentMixer = 3;
  gHotStrip = 0;
  SelectHotChannel(7, 0, VIEW_NONE);
  EXPECT_EQ(gHotStrip, 0);
  EXPECT_TRUE(gViewEvents.empty());
}

TEST_F(StripOrderTest, DropShiftsTheRowBetweenGrabAndDrop) {
  struct Case {
    int grab, drop;
    std::vector<int> expected;  // positions 2-6 after the drop
  } cases[] = {
      {2, 5, {3, 4, 5, 2, 6}},
      {5, 2, {5, 2, 3, 4, 6}},
      {4, 4, {2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    ResetAllStripOrders();
    gSessionModified = 0;
    gNetworkMode = NET_MODE_HOST;
    gNetConnected = 1;
    gRecorded.clear();
    gEditStrip = c.grab;
    gEditChannel = c.grab;
    BeginStripReorderDrag(VN_ZOOM);
    gEditStrip = c.drop;
    EndStripReorderDrag();
    EXPECT_EQ(Row(0, 2, 6), c.expected) << c.grab << " -> " << c.drop;
    EXPECT_EQ(gSessionModified, 1);  // a drop on its own place still counts as a change
    // The controller's strips follow through control-out; the network gets the one order.
    std::vector<ServiceCall> sends;
    for (const ServiceCall& r : gRecorded)
      if (r.kind == ServiceCall::NET_SEND) sends.push_back(r);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].type, NM_SET_CHANNEL_ORDER);
  }
}

TEST_F(StripOrderTest, ReorderDragIgnoresViewsWithoutStrips) {
  BeginStripReorderDrag(VN_WIDE);
  EXPECT_EQ(gReorderActive, 0);
}

TEST_F(StripOrderTest, MovingTheSelectionPlacesItInChannelOrder) {
  // Three channels right of the target land at target, target + 1, target + 2.
  Select(0, {20, 30, 40});
  MoveSelectedStripsTo(5);
  EXPECT_EQ(Row(0, 5, 8), (std::vector<int>{20, 30, 40, 5}));
  for (int p = 0; p < CHANNEL_COUNT; ++p) EXPECT_EQ(ChannelToStrip(0, gStripOrder[0][p]), p);

  // Channels left of the target end in channel order at the target.
  ResetAllStripOrders();
  ClearSelection();
  Select(0, {1, 2, 3});
  MoveSelectedStripsTo(10);
  EXPECT_EQ(Row(0, 8, 10), (std::vector<int>{1, 2, 3}));

  // Near the end of the row: left channels end at the target, the last strip stays.
  ResetAllStripOrders();
  ClearSelection();
  Select(0, {0, 1, 2});
  MoveSelectedStripsTo(148);
  EXPECT_EQ(Row(0, 146, 149), (std::vector<int>{0, 1, 2, 149}));
}

TEST_F(StripOrderTest, HotChannelFollowsPerViewLockAndLink) {
  gViewLinks[2] = 0;              // Zoom not linked
  gViewStrips[VN_TOUCH].lock = 1;  // Touch locked
  SelectHotChannel(50, 0, VIEW_NONE);  // no view asked: every view follows
  EXPECT_EQ(gHotStrip, 50);
  EXPECT_EQ(gViewStrips[VN_ZOOM].firstStrip, 50 - 12 + 1);
  EXPECT_EQ(gViewStrips[VN_TOUCH].firstStrip, 50 - 16 + 1);

  SelectHotChannel(60, 0, VN_FULL);  // Full asked; Zoom unlinked and Touch locked stay
  EXPECT_EQ(gHotStrip, 60);
  EXPECT_EQ(gViewStrips[VN_FULL].firstStrip, 60 - 24 + 1);
  EXPECT_EQ(gViewStrips[VN_ZOOM].firstStrip, 39);
  EXPECT_EQ(gViewStrips[VN_TOUCH].firstStrip, 35);

  SelectHotChannel(70, 1, VN_TOUCH);  // the asking view follows whatever its lock
  EXPECT_EQ(gViewStrips[VN_TOUCH].firstStrip, 70);
}

TEST_F(StripOrderTest, NoFollowingViewLeavesTheHotStrip) {
  for (int v = 0; v < VN_COUNT; ++v) gViewStrips[v].lock = 1;
  SelectHotChannel(9, 0, VN_IOIH);
  EXPECT_EQ(gHotStrip, 0);
  EXPECT_EQ(gControllerRefreshes, 0);
}

TEST_F(StripOrderTest, SameHotChannelDoesNothing) {
  gSoloFollow = 1;
  SelectHotChannel(0, 1, VIEW_NONE);
  EXPECT_TRUE(gViewEvents.empty());
  EXPECT_EQ(gControllerRefreshes, 0);
  EXPECT_EQ(gSoloCounters[SOLO_GROUP_FOH][0][0], 0);
  gSoloFollow = 0;
}

TEST_F(StripOrderTest, ControllerFollowMenuIsARadioGroupThatMayBeEmpty) {
  gHotStrip = 12;
  ToggleViewLinkMenu(12);
  EXPECT_EQ(gFollowTarget, CF_ZOOM);
  EXPECT_EQ(gControllerBankOffset, 12);
  ToggleViewLinkMenu(10);
  EXPECT_EQ(gFollowTarget, CF_HOTCHAN);
  ToggleViewLinkMenu(10);
  EXPECT_EQ(gFollowTarget, CF_NONE);
  SelectHotChannel(30, 0, VIEW_NONE);
  ToggleViewLinkMenu(10);
  SelectHotChannel(40, 0, VIEW_NONE);
  EXPECT_EQ(gControllerBankOffset, 40);
}

TEST_F(StripOrderTest, ResetOfAnotherMixerOrUnderHoldRefreshesNothing) {
  gCurrentMixer = 0;
  gStripOrder[4][0] = 1;
  gStripOrder[4][1] = 0;
  ResetStripOrder(4);
  EXPECT_EQ(gStripOrder[4][0], 0);
  EXPECT_TRUE(gViewEvents.empty());
  gViewRedrawHold = 1;
  gStripOrder[0][0] = 1;
  gStripOrder[0][1] = 0;
  ResetStripOrder(0);
  EXPECT_EQ(gStripOrder[0][0], 0);
  EXPECT_TRUE(gViewEvents.empty());
  EXPECT_EQ(gControllerRefreshes, 0);
}

TEST_F(StripOrderTest, IoihRedrawTakesOnlyInterfaceWords) {
  RedrawIoihParam(3, 155);
  RedrawIoihParam(3, 161);
  EXPECT_TRUE(gViewEvents.empty());
  RedrawIoihParam(3, 156);
  EXPECT_EQ(gViewEvents.size(), 1u);
}
}  // namespace
