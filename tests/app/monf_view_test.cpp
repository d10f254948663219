// The Monitor F view and the strip handlers in the started program, headless, driven with
// injected input: mutes and mute-thru latches clicked in its columns, the hot mixer's stepping,
// edge scroll and Home, channel stepping and the wheel, the link to the current mixer, the
// header's label of the hot mixer, the mixer-label prompt; in the Full view a fader released
// with Ctrl held snaps to 0 dB and a Ctrl label run stops at the last strip.
#include <cstring>
#include <string>
#include <vector>

#include "app/skin/skin.h"
#include "app_fixture.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_testing.h"

namespace {
StartupSystemFacts sFacts;
void Facts(StartupSystemFacts* facts) {
  facts->screenWidth = sFacts.screenWidth;
  facts->bitsPerPixel = sFacts.bitsPerPixel;
  facts->physicalMemory = sFacts.physicalMemory;
  std::strcpy(facts->programFile, sFacts.programFile);
}

int sPopupAnswer = 0;
std::vector<std::string> sPrompts;
std::string sLabel;

const ControlRow& RowOf(const ControlRow* rows, int kind, int param, ControlHandler handler) {
  for (int i = 0; rows[i].kind != -1; ++i)
    if (rows[i].kind == kind && rows[i].param == param && rows[i].handler == handler) return rows[i];
  static ControlRow none{};
  ADD_FAILURE() << "no row of kind " << kind << " param " << param;
  return none;
}

class MonFViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_NE(gMonFView.window, nullptr) << "the view is created hidden at start-up";
    DispatchMenuCommand(40434);
    Pump();
    sPopupAnswer = 0;
    sPrompts.clear();
    gModelPopupHook = [](HMENU, int, int) { return sPopupAnswer; };
    gLabelPromptHook = [](const char* caption, char* text, int maxLength) {
      sPrompts.push_back(caption);
      std::snprintf(text, static_cast<size_t>(maxLength) + 1, "%s", sLabel.c_str());
      return static_cast<int>(PR_ACCEPTED);
    };
  }
  void TearDown() override {
    KuvInjectKey(VK_CONTROL, FALSE);
    KuvInjectKey(VK_SHIFT, FALSE);
    gModelPopupHook = nullptr;
    gLabelPromptHook = nullptr;
    ShutDown();
    SetDefaultPreferences();
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
  }
  static void Pump() {
    MSG m;
    for (int i = 0; i < 3; ++i) {
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      Sleep(5);
    }
  }
  // The screen point of a row's hit rectangle centre in a column of a view.
  static POINT At(const MixerViewState& v, int column, const ControlRow& row) {
    POINT p{column * v.stripWidth + (row.hitRect.left + row.hitRect.right) / 2,
            v.moduleTop + (row.hitRect.top + row.hitRect.bottom) / 2 - v.scrollY};
    ClientToScreen(v.window, &p);
    return p;
  }
  static void Click(POINT p, bool right = false) {
    KuvInjectMouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  ProgramFolder folder_{"monf_view"};
};

TEST_F(MonFViewTest, ShowsOneChannelAcrossAtMostTwentyFourMixerColumns) {
  const MixerViewState& v = gMonFView;
  EXPECT_TRUE(IsWindowVisible(v.window));
  EXPECT_EQ(v.visibleStrips, 24);
  EXPECT_EQ(v.firstStrip, 0);
  EXPECT_EQ(v.moduleTop, gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight + SkinInfo(SB_F_CLIENT).bmHeight);
  EXPECT_EQ(gMeterViewPlaces[MV_MONF].moduleTop, v.moduleTop);
  // A hot channel chosen anywhere is the channel shown (and metered).
  SelectHotChannel(7, 0, VN_FULL);
  EXPECT_EQ(gMonFChannel, 7);
  // ... unless the view is locked.
  ToggleMonFMixerLock();
  SelectHotChannel(9, 0, VN_FULL);
  EXPECT_EQ(gMonFChannel, 7);
  ToggleMonFMixerLock();
}

TEST_F(MonFViewTest, AMuteClickedWithTheLatchSetShowsInEveryMixerOfTheChannel) {
  SelectHotChannel(2, 0, VN_FULL);
  const MixerViewState& v = gMonFView;
  const ControlRow& mute = RowOf(MonFClickRows, CK_INPUT, CP_IN_MUTE, ToggleControlSwitch);
  const ControlRow& latch = RowOf(MonFRightClickRows, CK_INPUT, CP_IN_MUTE_THRU, ToggleMuteThruLatch);
  // A plain mute in the MON 3 column mutes MON 3 alone.
  Click(At(v, 3, mute));
  for (int m = 0; m < MIXER_COUNT; ++m) EXPECT_EQ(gChannelParams[m][2][CP_IN_MUTE], m == 3 ? 1 : 0) << m;
  EXPECT_EQ(gMonFHotMixer, 3) << "the clicked column became hot";
  Click(At(v, 3, mute));
  // The latch from the FOH column's right-click menu, then the FOH mute: all 25 mixers.
  sPopupAnswer = 10001;
  Click(At(v, 0, latch), true);
  ASSERT_EQ(gChannelParams[0][2][CP_IN_MUTE_THRU], 1);
  Click(At(v, 0, mute));
  for (int m = 0; m < MIXER_COUNT; ++m) EXPECT_EQ(gChannelParams[m][2][CP_IN_MUTE], 1) << m;
  // A solo in the MON 5 column.
  const ControlRow& solo = RowOf(MonFClickRows, CK_INPUT, CP_IN_SOLO, ToggleSoloSwitch);
  Click(At(v, 5, solo));
  EXPECT_EQ(gChannelParams[5][2][CP_IN_SOLO], 1);
  EXPECT_EQ(gChannelParams[0][2][CP_IN_SOLO], 0);
}

TEST_F(MonFViewTest, HotMixerStepsEdgeScrollAndHome) {
  MixerViewState& v = gMonFView;
  SelectMonFMixerStrip(23, 0);
  ASSERT_EQ(gMonFHotMixer, 23);
  ScrollMonFMixerStripRight(0);
  EXPECT_EQ(gMonFHotMixer, 24);
  EXPECT_EQ(v.firstStrip, 1) << "the columns show MON 1 .. MON 24";
  ScrollMonFMixerStripRight(0);
  EXPECT_EQ(gMonFHotMixer, 24) << "no further right";
  EXPECT_EQ(v.firstStrip, 1);
  SelectMonFMixerStrip(1, 0);
  StepMonFMixerHotStrip(0, 0);
  EXPECT_EQ(gMonFHotMixer, 1) << "stepping left from MON 1 does nothing";
  SelectMonFMixerStrip(10, 0);
  SetMonFMixerFirstStrip(0);
  ActivateWindow(v.window);
  SetFocus(v.window);
  KuvInjectKey(VK_HOME, TRUE);
  KuvInjectKey(VK_HOME, FALSE);
  Pump();
  EXPECT_EQ(gMonFHotMixer, 1);
  EXPECT_EQ(v.firstStrip, 1);
  KuvInjectKey(VK_RIGHT, TRUE);
  KuvInjectKey(VK_RIGHT, FALSE);
  Pump();
  EXPECT_EQ(gMonFHotMixer, 2);
}

TEST_F(MonFViewTest, ChannelStepsStopAtTheEndOfTheHotMixersOrder) {
  SelectMonFMixerStrip(4, 0);
  gMonFChannel = gStripOrder[4][148];
  StepMonFMixerChannel(1);
  EXPECT_EQ(gMonFChannel, gStripOrder[4][149]);
  StepMonFMixerChannel(1);
  EXPECT_EQ(gMonFChannel, gStripOrder[4][149]) << "past the last strip nothing happens";
  gMonFChannel = gStripOrder[4][0];
  StepMonFMixerChannel(0);
  EXPECT_EQ(gMonFChannel, gStripOrder[4][0]);
  // The wheel over the name strips steps the channel; over the modules the hot mixer.
  const MixerViewState& v = gMonFView;
  POINT header{20, gTitleBarHeight + 4};
  ClientToScreen(v.window, &header);
  KuvInjectMouse(WM_MOUSEWHEEL, header.x, header.y, -120, 0);
  Pump();
  EXPECT_EQ(gMonFChannel, gStripOrder[4][1]);
  POINT module{20, v.moduleTop + 30};
  ClientToScreen(v.window, &module);
  KuvInjectMouse(WM_MOUSEWHEEL, module.x, module.y, -120, 0);
  Pump();
  EXPECT_EQ(gMonFHotMixer, 5);
}

TEST_F(MonFViewTest, TheLinkOptionMakesTheClickedMixerCurrentAndTheHeaderShowsItsLabel) {
  SelectMixer(3);
  ASSERT_EQ(gCurrentMixer, 3);
  SelectMonFMixerStrip(6, 0);
  EXPECT_EQ(gCurrentMixer, 3) << "without the link the current mixer stays";
  gViewLinks[6] = 1;
  const ControlRow& mute = RowOf(MonFClickRows, CK_INPUT, CP_IN_MUTE, ToggleControlSwitch);
  POINT p = At(gMonFView, 0, mute);
  p.y -= 40;  // above the switches: no row, the click only locates the column
  Click(p);
  gViewLinks[6] = 0;
  EXPECT_EQ(gMonFHotMixer, 0);
  EXPECT_EQ(gCurrentMixer, 0);
  std::strcpy(gChannelLabels[0][gMonFChannel], "Lead");
  std::strcpy(gChannelLabels[7][gMonFChannel], "Wedge");
  char text[64];
  FormatMonFMixerHeader(text, sizeof text);
  EXPECT_NE(std::string(text).find("Lead"), std::string::npos) << text;
  SelectMonFMixerStrip(7, 0);
  FormatMonFMixerHeader(text, sizeof text);
  EXPECT_NE(std::string(text).find("Wedge"), std::string::npos) << text;
}

TEST_F(MonFViewTest, MixerLabelRunWalksTheColumnsWithCtrl) {
  SelectMonFMixerStrip(22, 0);
  const ControlRow& label = RowOf(MonFClickRows, CK_INPUT, CP_IN_FADER, PromptMixerLabel);
  sLabel = "IEM";
  KuvInjectKey(VK_CONTROL, TRUE);
  Click(At(gMonFView, 22, label));
  KuvInjectKey(VK_CONTROL, FALSE);
  EXPECT_EQ(sPrompts, (std::vector<std::string>{"Enter Mixer 22 Label...", "Enter Mixer 23 Label...",
                                                "Enter Mixer 24 Label..."}));
  for (int m : {22, 23, 24}) EXPECT_STREQ(gChannelLabels[m][FIRST_OUTPUT], "IEM") << m;
  EXPECT_STREQ(gChannelLabels[21][FIRST_OUTPUT], "");
}

TEST_F(MonFViewTest, FullViewFaderReleasedWithCtrlSnapsAndALabelRunStopsAtTheLastStrip) {
  DispatchMenuCommand(40004);
  Pump();
  const MixerViewState& v = gFullView;
  const ControlRow& fader = RowOf(FullClickRows, CK_INPUT, CP_IN_FADER, BeginFaderDrag);
  const int channel = gStripOrder[0][1];
  gCurrentControl = fader;
  const int32_t offset = ControlValueToPixel(gChannelParams[0][channel][CP_IN_FADER]);
  POINT p{v.stripWidth + (fader.travelRect.left + fader.travelRect.right) / 2,
          v.moduleTop + fader.travelRect.bottom - offset - v.scrollY};
  ClientToScreen(v.window, &p);
  KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
  Pump();
  KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y + 30, 0, 0);
  Pump();
  ASSERT_NE(gChannelParams[0][channel][CP_IN_FADER], 320);
  KuvInjectKey(VK_CONTROL, TRUE);
  KuvInjectMouse(WM_LBUTTONUP, p.x, p.y + 30, 0, 0);
  Pump();
  KuvInjectKey(VK_CONTROL, FALSE);
  EXPECT_EQ(gChannelParams[0][channel][CP_IN_FADER], 320);

  // A Ctrl run of output labels from the next-to-last strip: two prompts, then it stops.
  SetFullMixerFirstStrip(CHANNEL_COUNT - v.visibleStrips);
  Pump();
  const ControlRow& label = RowOf(FullClickRows, CK_OUTPUT, CP_OUT_LABEL, PromptChannelLabel);
  sLabel = "Fill";
  KuvInjectKey(VK_CONTROL, TRUE);
  Click(At(v, v.visibleStrips - 2, label));
  KuvInjectKey(VK_CONTROL, FALSE);
  EXPECT_EQ(sPrompts.size(), 2u);
  EXPECT_STREQ(gChannelLabels[0][gStripOrder[0][149]], "Fill");
  EXPECT_STREQ(gChannelLabels[0][gStripOrder[0][148]], "Fill");
}

}  // namespace
