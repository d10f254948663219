// Label prompts and strip menus on the hit context: where a Shift label lands (FOH with the
// monitor mixers, Alt FOH only, outputs per mixer), the 23-character limit, a plain click handed
// back, the network sends; the solo-offset menu's items and chase channels; the meter-peak
// resets of the Monitor F view; the mute-thru latch menu in FOH, MON 1 and beyond.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/user_rights.h"
#include "model/model_fixture.h"
#include "views/views.h"

namespace {

// Returns the first table row with this kind, parameter and handler. A miss records a failure but
// does not stop the test; the static zeroed row keeps the returned reference valid until the test
// ends.
const ControlRow& RowOf(const ControlRow* rows, int kind, int param, ControlHandler handler) {
  for (int i = 0; rows[i].kind != -1; ++i)
    if (rows[i].kind == kind && rows[i].param == param && rows[i].handler == handler) return rows[i];
  static ControlRow none{};
  ADD_FAILURE() << "no row of kind " << kind << " param " << param;
  return none;
}

struct MenuItem {
  UINT id, state;
};
// What the hooks record and answer. These stand outside the fixture so that the hook lambdas can
// reach them without a capture. sAnswer is the command id handed back as the user's choice,
// sAnswerText the label typed into the prompt.
std::vector<MenuItem> sItems;
int sAnswer = 0;
std::string sAnswerText;
std::vector<std::string> sCaptions;
int sMaxLength = 0;

// Runs strip handlers without a window: Hit sets up the context a click would leave, the test
// calls the handler directly, and the hooks stand in for the popup menu and the label prompt.
class StripMenuTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Any test of the solo-offset menu needs a mode other than SOLO_IN_PLACE, in which the menu
    // does not open.
    gSoloMode = SOLO_BUS_PRE;
    gOwnRights = UR_FOH;
    gShiftLatch = gCtrlLatch = gAltLatch = 0;
    // Each entry is a mixer and a channel; -1 in both means that no chase master is chosen.
    for (auto& bus : gSoloChaseOutput) bus[0] = bus[1] = -1;
    gGangList[0] = -1;
    gGangCount = 0;
    gDragState = DragState{};
    sItems.clear();
    sCaptions.clear();
    sAnswer = 0;
    // Items are appended, so a test that inspects a second menu clears sItems before opening it.
    gModelPopupHook = [](HMENU menu, int, int) {
      for (int i = 0; i < GetMenuItemCount(menu); ++i)
        sItems.push_back({GetMenuItemID(menu, i), GetMenuState(menu, i, MF_BYPOSITION)});
      return sAnswer;
    };
    gLabelPromptHook = [](const char* caption, char* text, int maxLength) {
      sCaptions.push_back(caption);
      sMaxLength = maxLength;
      // The size includes the terminating zero: a limit of 23 writes at most 24 bytes, and a
      // longer answer is cut as the limit demands.
      std::snprintf(text, static_cast<size_t>(maxLength) + 1, "%s", sAnswerText.c_str());
      return static_cast<int>(PR_ACCEPTED);
    };
  }
  void TearDown() override {
    // The hooks are globals that outlive the test; left in place they would keep answering for
    // whatever runs next.
    gModelPopupHook = nullptr;
    gLabelPromptHook = nullptr;
    gShiftLatch = gCtrlLatch = gAltLatch = 0;
    gNetworkMode = NET_MODE_OFF;
    ModelTest::TearDown();
  }
  // Derives strip and kind from the channel so that the context agrees with itself. It clears
  // gClickNotConsumed, so a 1 afterwards comes from the handler, and gHitView, so a test that
  // needs a view sets it after this call. The modifier latches are left alone.
  void Hit(int mixer, int channel, const ControlRow& row) {
    gEditMixer = mixer;
    gEditChannel = channel;
    gEditStrip = ChannelToStrip(mixer, channel);
    gEditKind = gChannelKind[channel];
    gCurrentControl = row;
    gHitView = nullptr;
    gClickNotConsumed = 0;
  }
  // Lists in rising order the mixers whose label in this slot equals the text exactly.
  static std::vector<int> MixersLabelled(int slot, const char* text) {
    std::vector<int> out;
    for (int m = 0; m < MIXER_COUNT; ++m)
      if (std::strcmp(gChannelLabels[m][slot], text) == 0) out.push_back(m);
    return out;
  }
  // Both ends are included: Range(0, 24) holds 25 mixers.
  static std::vector<int> Range(int a, int b) {
    std::vector<int> r;
    for (int m = a; m <= b; ++m) r.push_back(m);
    return r;
  }
  // Counts recorded calls that match in both type and kind; each match adds 1.
  static int Count(int32_t type, ServiceCall::Kind kind) {
    int n = 0;
    for (const ServiceCall& c : gRecorded) n += c.kind == kind && c.type == type;
    return n;
  }
};

TEST_F(StripMenuTest, ShiftLabelsLandInTheMixersTheKindAndAltAllow) {
  const ControlRow& input = RowOf(FullClickRows, CK_INPUT, CP_IN_FADER, PromptChannelLabel);
  const ControlRow& output = RowOf(FullClickRows, CK_OUTPUT, CP_OUT_LABEL, PromptChannelLabel);
  struct Case {
    int mixer, channel;
    const ControlRow* row;
    bool alt;
    std::vector<int> labelled;
    const char* caption;
  } cases[] = {
      {0, 4, &input, false, Range(0, 24), "Enter Input Chan 5 Label..."},
      {0, 5, &input, true, {0}, "Enter Input Chan 6 Label..."},
      {1, 6, &input, false, Range(1, 24), "Enter Input Chan 7 Label..."},
      {3, 7, &input, false, {3}, "Enter Input Chan 8 Label..."},
      {0, FIRST_OUTPUT + 2, &output, false, {0}, "Enter Out Chan 3 Label..."},
      {1, FIRST_OUTPUT + 3, &output, false, {1}, "Enter Out Chan 4 Label..."},
  };
  for (const Case& c : cases) {
    // The channel number makes the text different in each case, so labels left by earlier cases
    // are not counted.
    sAnswerText = "Vox " + std::to_string(c.channel);
    gShiftLatch = 1;
    gAltLatch = c.alt ? 1 : 0;
    Hit(c.mixer, c.channel, *c.row);
    PromptChannelLabel();
    EXPECT_EQ(gClickNotConsumed, 0);
    EXPECT_EQ(MixersLabelled(c.channel, sAnswerText.c_str()), c.labelled) << c.caption;
    ASSERT_FALSE(sCaptions.empty());
    EXPECT_EQ(sCaptions.back(), c.caption);
    EXPECT_EQ(gSessionModified, 1);
  }
  // The return's aux-master cell edits slot 150 + return index.
  ControlRow aux = RowOf(FullClickRows, CK_RETURN, CP_RTN_LABEL, PromptChannelLabel);
  // The row is a copy, so this change does not reach the shared table.
  aux.maxValue = 30;
  sAnswerText = "Verb";
  gShiftLatch = 1;
  Hit(0, FIRST_RETURN + 1, aux);
  PromptChannelLabel();
  // Return index 1 gives slot 151, and the caption counts from 1.
  EXPECT_STREQ(gChannelLabels[0][151], "Verb");
  EXPECT_EQ(sCaptions.back(), "Enter Aux Master 2 Label...");
}

TEST_F(StripMenuTest, LabelsHoldTwentyThreeCharactersAndAPlainClickIsHandedBack) {
  const ControlRow& input = RowOf(FullClickRows, CK_INPUT, CP_IN_FADER, PromptChannelLabel);
  sAnswerText = "ABCDEFGHIJKLMNOPQRSTUVW";  // 23
  gShiftLatch = 1;
  Hit(0, 0, input);
  PromptChannelLabel();
  EXPECT_EQ(sMaxLength, 23) << "the prompt takes no 24th character";
  EXPECT_STREQ(gChannelLabels[0][0], "ABCDEFGHIJKLMNOPQRSTUVW");

  sCaptions.clear();
  // Shift is not latched again: the first prompt used the latch up, so this counts as a plain
  // click. Each prompt in these tests needs gShiftLatch set anew.
  Hit(0, 1, input);
  PromptChannelLabel();
  EXPECT_EQ(gClickNotConsumed, 1);
  EXPECT_TRUE(sCaptions.empty());
}

TEST_F(StripMenuTest, LabelEditsAreSentToTheHostOrTheRemotes) {
  const ControlRow& input = RowOf(FullClickRows, CK_INPUT, CP_IN_FADER, PromptChannelLabel);
  sAnswerText = "Kick";
  gNetworkMode = NET_MODE_REMOTE;
  gShiftLatch = 1;
  Hit(0, 9, input);
  PromptChannelLabel();
  // A remote sends requests to its host (the _REQ types); in the second half the host sends the
  // plain types to its remotes.
  EXPECT_EQ(Count(NM_SET_LABEL_REQ, ServiceCall::HOST_SEND), 1);
  EXPECT_EQ(Count(NM_REDRAW_LABELS_REQ, ServiceCall::HOST_SEND), 1);

  // Drops the remote's calls so that the counts below cover the host alone.
  gRecorded.clear();
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  gShiftLatch = 1;
  Hit(0, 9, input);
  PromptChannelLabel();
  // Reset before the ASSERT, which leaves the test at once on failure and would otherwise carry
  // the connection into the next test.
  gNetConnected = 0;
  ASSERT_EQ(Count(NM_SET_LABEL, ServiceCall::NET_SEND), 1);
  EXPECT_EQ(Count(NM_REDRAW_LABELS, ServiceCall::NET_SEND), 1);
  for (const ServiceCall& c : gRecorded) {
    if (c.type == NM_SET_LABEL) {
      // The message names mixer 0 and channel 9 as given to Hit. One is enough, although an FOH
      // input label applies to 25 mixers.
      EXPECT_EQ((std::vector<int>{c.a, c.b, c.c}), (std::vector<int>{0, 9, 0}));
    }
  }
}

TEST_F(StripMenuTest, SoloOffsetMenuListsHalfDecibelStepsAndTheChaseItemsOnOutputs) {
  const ControlRow& in = RowOf(FullRightClickRows, CK_INPUT, CP_IN_SOLO_OFFSET, ShowSoloOffsetMenu);
  const ControlRow& out = RowOf(FullRightClickRows, CK_OUTPUT, CP_OUT_SOLO_OFFSET, ShowSoloOffsetMenu);
  auto values = [] {
    int n = 0;
    // A value item's id is 10000 plus the value, which keeps it apart from the chase items 11000
    // and 11001.
    for (const MenuItem& i : sItems) n += i.id >= 10000 && i.id <= 10398;
    return n;
  };
  auto checked = [](UINT id) {
    for (const MenuItem& i : sItems)
      if (i.id == id) return (i.state & MF_CHECKED) != 0;
    return false;
  };
  gChannelParams[0][2][CP_IN_SOLO_OFFSET] = 0;
  Hit(0, 2, in);
  ShowSoloOffsetMenu();
  // Half a decibel is 2 units, so the values 200 to 398 make 100 items. On an output the list
  // starts at 204 and makes 98, which together with the two chase items is 100 again.
  EXPECT_EQ(values(), 100);
  // Value 320 is 0 dB; a stored 0 is shown as that item.
  EXPECT_TRUE(checked(10320)) << "0 is read as 0 dB";
  EXPECT_EQ(sItems.front().id, 10200u);

  sItems.clear();
  Hit(0, FIRST_OUTPUT, out);
  ShowSoloOffsetMenu();
  EXPECT_EQ(values(), 98);
  ASSERT_GE(sItems.size(), 3u);
  EXPECT_EQ(sItems[0].id, 11000u);
  EXPECT_EQ(sItems[1].id, 11001u);
  EXPECT_EQ(sItems[2].id, 10204u);
  // The two chase items count as rows of the first column: its 21st row breaks.
  EXPECT_NE(sItems[20].state & MF_MENUBARBREAK, 0u);
  EXPECT_EQ(sItems[19].state & MF_MENUBARBREAK, 0u);

  // A value, with the gang.
  sAnswer = 10300;
  // The gang list holds strip numbers, not channels, and ends with -1; gGangCount must agree with
  // it.
  gGangList[0] = ChannelToStrip(0, 2);
  gGangList[1] = ChannelToStrip(0, 3);
  gGangList[2] = -1;
  gGangCount = 2;
  Hit(0, 2, in);
  ShowSoloOffsetMenu();
  // Id 10300 stands for value 300, 20 quarter-decibel units below 320, or -5 dB.
  EXPECT_EQ(gChannelParams[0][2][CP_IN_SOLO_OFFSET], 300);
  EXPECT_EQ(gChannelParams[0][3][CP_IN_SOLO_OFFSET], 300);

  // Solo-in-place: nothing opens.
  sItems.clear();
  gSoloMode = SOLO_IN_PLACE;
  // The hit context and the answer are unchanged from the call before, so the solo mode alone
  // keeps the menu closed.
  ShowSoloOffsetMenu();
  EXPECT_TRUE(sItems.empty());
}

TEST_F(StripMenuTest, ChaseItemsToggleTheMasterChannelsAndAreSent) {
  const ControlRow& out = RowOf(FullRightClickRows, CK_OUTPUT, CP_OUT_SOLO_OFFSET, ShowSoloOffsetMenu);
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  sAnswer = 11000;
  // One Hit serves all three calls below: the handler leaves the hit context as it was.
  Hit(3, FIRST_OUTPUT + 1, out);
  ShowSoloOffsetMenu();
  // Item 11000 sets entry 0 and item 11001 entry 1, each to the mixer and channel that were hit.
  EXPECT_EQ(gSoloChaseOutput[0][0], 3);
  EXPECT_EQ(gSoloChaseOutput[0][1], FIRST_OUTPUT + 1);
  sAnswer = 11001;
  ShowSoloOffsetMenu();
  EXPECT_EQ(gSoloChaseOutput[1][0], 3);
  sAnswer = 11000;
  ShowSoloOffsetMenu();
  EXPECT_EQ(gSoloChaseOutput[0][0], -1) << "the master chosen again is cleared";
  EXPECT_EQ(gSoloChaseOutput[0][1], -1);
  // Clearing a master is sent too, not only choosing one.
  EXPECT_EQ(Count(NM_SET_SOLO_CHASE, ServiceCall::NET_SEND), 3);
  gNetConnected = 0;
}

TEST_F(StripMenuTest, ClearAllMeterPeaksInMonitorFResetsTheChannelInEveryMixer) {
  const ControlRow& peaks = RowOf(FullRightClickRows, CK_OUTPUT, CP_OUT_METER_PEAKS, ShowMeterPeakMenu);
  const int c = FIRST_OUTPUT + 4, aux = AUX_METER_BASE + 1;
  gEngineRunning = 1;
  // Marks the hit channel, its neighbour and an aux-master meter in every mixer, so the loop below
  // shows both what is reset and what is left.
  for (int m = 0; m < MIXER_COUNT; ++m) {
    gMeterRecords[m][c].clipL = 1;
    gMeterRecords[m][c + 1].clipL = 1;
    gMeterRecords[m][aux].clipL = 1;
  }
  // An invented handle: making gHitView equal to gMonFView.window is what presents the click as
  // one in the Monitor F view.
  HWND fake = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777));
  const HWND saved = gMonFView.window;
  gMonFView.window = fake;
  Hit(4, c, peaks);
  // Must follow Hit, which sets gHitView to null.
  gHitView = fake;
  sAnswer = 10001;
  ShowMeterPeakMenu();
  gMonFView.window = saved;
  gEngineRunning = 0;
  for (int m = 0; m < MIXER_COUNT; ++m) {
    EXPECT_EQ(gMeterRecords[m][c].clipL, 0) << m;
    EXPECT_EQ(gMeterRecords[m][c + 1].clipL, 1u) << "another channel keeps its clip";
    EXPECT_EQ(gMeterRecords[m][aux].clipL, 1u) << "an output has no aux-master meter";
  }
  ASSERT_EQ(sItems.size(), 2u);
  EXPECT_EQ(sItems[1].id, 10001u);
}

TEST_F(StripMenuTest, MuteThruLatchMenuOpensInFohAndMon1Only) {
  const ControlRow& latch = RowOf(FullRightClickRows, CK_INPUT, CP_IN_MUTE_THRU, ToggleMuteThruLatch);
  sAnswer = 10001;
  for (int mixer : {0, 1, 2, 24}) {
    sItems.clear();
    Hit(mixer, 3, latch);
    ToggleMuteThruLatch();
    const bool opens = mixer <= 1;
    EXPECT_EQ(!sItems.empty(), opens) << mixer;
    // The handler flips the stored value, so choosing the item gives 1 in mixers 0 and 1, while
    // mixers 2 and 24 keep their 0.
    EXPECT_EQ(gChannelParams[mixer][3][CP_IN_MUTE_THRU], opens ? 1 : 0) << mixer;
  }
  // Chosen again: off.
  Hit(0, 3, latch);
  // Relies on the loop having left mixer 0 at 1; the same item now takes it back to 0.
  ToggleMuteThruLatch();
  EXPECT_EQ(gChannelParams[0][3][CP_IN_MUTE_THRU], 0);
  // Covers the calls recorded throughout the test: no latch change, on or off, goes out as a
  // CONTROL_OUT.
  for (const ServiceCall& c : gRecorded) EXPECT_FALSE(c.kind == ServiceCall::CONTROL_OUT && c.c == CP_IN_MUTE_THRU);
}

}  // namespace
