#include <cstdio>
#include <cstring>

#include "ops_fixture.h"

namespace {
class SelectionTest : public OpsTest {
 protected:
  static void Click(int strip, int autoScroll = 0) {
    gEditStrip = strip;
    gEditChannel = gStripOrder[gCurrentMixer][strip];
    ClickSelectStrip(autoScroll);
  }
  static void EndDrag() {
    gSelectRangeActive = 0;
    gSelectAnchor = gSelectLast;
    gSelectLast = -1;
  }
  static std::vector<int> Selected(int mixer = 0) {
    std::vector<int> out;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (gSelection[mixer][c]) out.push_back(c);
    return out;
  }
};

TEST_F(SelectionTest, DragTogglesEachStripOncePerPass) {
  Click(3);
  Click(3, 1);  // moving inside the same strip
  Click(6, 1);  // a fast move toggles the strips passed over
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5, 6}));
  Click(4, 1);  // dragging back toggles 5 and 4 again; 6 stays as the pass left it
  EXPECT_EQ(Selected(), (std::vector<int>{3, 6}));
  EXPECT_EQ(gSelectionCount, 2);
}

TEST_F(SelectionTest, AltClickExtendsFromWhereThePreviousDragEnded) {
  gAltLatch = 1;
  Click(8);  // no previous drag: the clicked strip alone
  EXPECT_EQ(Selected(), (std::vector<int>{8}));
  EndDrag();
  gAltLatch = 1;
  Click(12);
  EXPECT_EQ(Selected(), (std::vector<int>{8, 9, 10, 11, 12}));
  EndDrag();
  gAltLatch = 1;
  Click(12);  // Alt on the anchor toggles it alone
  EXPECT_EQ(Selected(), (std::vector<int>{8, 9, 10, 11}));
}

TEST_F(SelectionTest, SelectAllOfKindAddsWithoutDeselecting) {
  Select(0, {122});
  SelectAllOfKind(2);
  EXPECT_EQ(Selected(), (std::vector<int>{120, 121, 122, 123, 124, 125}));
  EXPECT_EQ(gSelectionCount, 6);
  Select(3, {1});
  SelectAllOfKind(3);
  EXPECT_EQ(gSelectionMultiMixer, 1);
  ClearSelection();
  EXPECT_EQ(gSelectionCount, 0);
  EXPECT_EQ(gSelectionMultiMixer, 0);
}

TEST_F(SelectionTest, GangListFromSelectionAndLatches) {
  gStripOrder[0][0] = 1;  // channels 0 and 1 swap places
  gStripOrder[0][1] = 0;
  Select(0, {0, 1, 121, 130});
  BuildGangList(0);  // selected input: only the selected inputs, in channel order
  EXPECT_EQ(Gang(), (std::vector<int>{1, 0}));

  gLatches[4][50] = 2;  // Alt latch
  gLatches[4][51] = 2;
  BuildGangList(50);  // not selected, no Alt, no plain latch: no gang
  EXPECT_TRUE(Gang().empty());
  gAltLatch = 1;
  BuildGangList(50);
  EXPECT_EQ(Gang(), (std::vector<int>{50, 51}));

  gLatches[9][50] = 1;
  gLatches[9][60] = 1;
  gLatches[9][140] = 1;  // another kind: not ganged with an input
  BuildGangList(50);
  EXPECT_EQ(Gang(), (std::vector<int>{50, 60}));
  gAltLatch = 1;  // Alt with no Alt latch for the channel: no gang, no fallback
  BuildGangList(60);
  EXPECT_TRUE(Gang().empty());
}

TEST_F(SelectionTest, SubOutputInGroupLatchModeGangsItsAssignedChannels) {
  const int out9 = FIRST_OUTPUT + 8;
  gChannelParams[0][out9][CP_OUT_DEST] = 0;
  gChannelParams[0][0][CP_IN_ASSIGN_OUT1 + 8] = 1;
  gChannelParams[0][4][CP_IN_ASSIGN_OUT1 + 8] = 1;
  BuildGangList(out9);
  ExtendGangForOutputMaster(out9, CP_OUT_FADER);
  EXPECT_EQ(Gang(), (std::vector<int>{0, 4}));
  EXPECT_EQ(gGangOutputMaster, 1);
  gChannelParams[0][out9][CP_OUT_DEST] = 1;
  BuildGangList(out9);
  ExtendGangForOutputMaster(out9, CP_OUT_FADER);
  EXPECT_TRUE(Gang().empty());
  EXPECT_EQ(gGangOutputMaster, 0);
  ExtendGangForOutputMaster(FIRST_OUTPUT + 2, CP_OUT_FADER);  // a main output never qualifies
  EXPECT_EQ(gGangOutputMaster, 0);
}

TEST_F(SelectionTest, OutputMasterGangStaysBoundedWithoutDuplicates) {
  // Every sub output ganged, every input and return assigned to all of them.
  for (int o = FIRST_SUB_OUTPUT; o < CHANNEL_COUNT; ++o) {
    gChannelParams[0][o][CP_OUT_DEST] = 0;
    gSelection[0][o] = 1;
  }
  for (int c = 0; c < FIRST_OUTPUT; ++c)
    for (int n = 8; n < OUTPUT_COUNT; ++n)
      gChannelParams[0][c][c < FIRST_RETURN ? CP_IN_ASSIGN_OUT1 + n : CP_RTN_ASSIGN_OUT1 + n] = 1;
  gGangList[CHANNEL_COUNT] = 12345;  // guard beyond the room
  BuildGangList(FIRST_SUB_OUTPUT);
  ExtendGangForOutputMaster(FIRST_SUB_OUTPUT, CP_OUT_MUTE);
  EXPECT_EQ(gGangCount, 16 + FIRST_OUTPUT);
  EXPECT_EQ(gGangList[gGangCount], -1);
  std::vector<int> seen(CHANNEL_COUNT, 0);
  for (int s : Gang()) EXPECT_EQ(seen[s]++, 0) << s;
}

TEST_F(SelectionTest, IoihGangHoldsTheSelectedInterfaceChannels) {
  gEditChannel = 5;
  ClickSelectIoihStrip(0);
  gEditChannel = 7;
  ClickSelectIoihStrip(1);
  EXPECT_EQ(gIoihSelectionCount, 3);
  BuildIoihGangList(6);
  EXPECT_EQ(gIoihGangCount, 3);
  EXPECT_EQ(gIoihGangList[3], -1);
  BuildIoihGangList(9);
  EXPECT_EQ(gIoihGangCount, 0);
  ClearIoihSelection();
  EXPECT_EQ(gIoihSelectionCount, 0);
}

// ---- Groups and latches ----

TEST_F(SelectionTest, StoringAGroupKeepsMembersWhenTheNameIsNotGiven) {
  std::strcpy(gGroupNames[3], "Drums");
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  Select(0, {10, 11});
  gShiftLatch = 1;
  ClickGroup(3);
  EXPECT_EQ(gGroups[3][10], 1);
  EXPECT_EQ(gGroups[3][12], 0);
  EXPECT_STREQ(gGroupNames[3], "Drums");
  EXPECT_TRUE(gRecorded.empty());

  ClearSelection();
  gShiftLatch = 1;
  ClickGroup(3);  // nothing selected: the membership empties
  for (int c = 0; c < GROUP_MEMBERS; ++c) EXPECT_EQ(gGroups[3][c], 0);
}

TEST_F(SelectionTest, AcceptedNamesAreStoredAndSent) {
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  gModelPromptHook = [](const char* caption, char* text, int maxLength) {
    EXPECT_EQ(maxLength, 47);
    std::snprintf(text, static_cast<size_t>(maxLength) + 1, "%s", std::strcmp(caption, "Enter Group Name...") == 0 ? "Keys" : "Horns");
    return 0;
  };
  Select(0, {10});
  gShiftLatch = 1;
  ClickGroup(5);
  EXPECT_STREQ(gGroupNames[5], "Keys");
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].type, NM_SET_GROUP);
  EXPECT_EQ(gRecorded[0].a, 5);
  // An Alt latch takes the mark, again when its old name already carries one.
  gAltLatch = 1;
  ClickLatch(6);
  EXPECT_STREQ(gLatchNames[6], "Horns - [RVS]");
  gModelPromptHook = [](const char*, char*, int) { return 0; };  // accepts the preloaded name
  gAltLatch = 1;
  ClickLatch(6);
  EXPECT_STREQ(gLatchNames[6], "Horns - [RVS] - [RVS]");
}

TEST_F(SelectionTest, AltLatchStoresMembersForAltOnly) {
  Select(0, {20, 21});
  gAltLatch = 1;
  ClickLatch(2);
  EXPECT_EQ(gLatches[2][20], 2);
  EXPECT_EQ(gLatches[2][0], 0);
}

TEST_F(SelectionTest, RecallReplacesOrWithCtrlAddsToTheSelection) {
  gGroups[1][5] = 1;
  gGroups[1][6] = 1;
  gLatches[1][7] = 2;
  Select(4, {30});
  gCurrentMixer = 2;
  ClickGroup(1);  // replaces the selection of all mixers
  EXPECT_EQ(Selected(2), (std::vector<int>{5, 6}));
  EXPECT_TRUE(Selected(4).empty());
  gCtrlLatch = 1;
  ClickLatch(1);  // an Alt latch recalls like any latch
  EXPECT_EQ(Selected(2), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(gSelectionCount, 3);
}

TEST_F(SelectionTest, ClearingGroupsAsksFirst) {
  gGroups[0][1] = 1;
  gBoxAnswers = {IDCANCEL, IDOK};
  ClearAllGroups(1);
  EXPECT_EQ(gGroups[0][1], 1);
  ClearAllGroups(1);
  EXPECT_EQ(gGroups[0][1], 0);
  EXPECT_EQ(gBoxTexts[0], "Clear All Mixer Groups?\nAre You Sure?");
}

TEST_F(SelectionTest, GroupMenuListsAllItemsAndStoresWithShiftHeldAtOpen) {
  std::strcpy(gGroupNames[0], "Vox");
  gModelPopupHook = [](HMENU menu, int, int) {
    char text[64];
    GetMenuString(menu, 10000, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "Group 01: Vox");
    GetMenuString(menu, 10131, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "Latch 32: ");
    EXPECT_NE(GetMenuState(menu, 10100, MF_BYCOMMAND) & MF_MENUBARBREAK, 0u);
    EXPECT_EQ(GetMenuItemCount(menu), 64 + 8);
    return 10002;
  };
  Select(0, {40});
  gShiftLatch = 1;  // read when the menu opens
  ShowGroupLatchMenu(nullptr);
  EXPECT_EQ(gGroups[2][40], 1);
  EXPECT_EQ(gPopupMenuOpen, 0);
}
}  // namespace
