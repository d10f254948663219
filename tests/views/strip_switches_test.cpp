// Switch, solo and snap handlers on the hit context: mute scopes with the mute-thru latches and
// Ctrl, gangs (each member with its own latch, an output master's routed channels), solo
// counting with key listen and solo-follow, the switch classes, the EQ reset, the IOIH switch
// and step, and the three snaps to default.
#include <gtest/gtest.h>

#include <vector>

#include "files/files.h"
#include "links/user_rights.h"
#include "model/model_fixture.h"
#include "views/views.h"

namespace {

// Exercises the click handlers without a window: a test puts the state of a mouse hit into
// globals, calls the handler directly and reads the parameter arrays back. RowOf supplies the real
// table row, Hit copies it into gCurrentControl along with the edited mixer, channel and strip,
// and Gang then lists the ganged strips. Gang reads the mixer that Hit set, so Hit comes first,
// and an output master flag has to be set after Gang, which clears it. Latches, gang lists and
// solo state are shared by all tests, so the fixture resets them before each one.
const ControlRow& RowOf(const ControlRow* rows, int kind, int param, ControlHandler handler) {
  // The handler is part of the key because one parameter can have several rows: the fader has one
  // for dragging and another for the label prompt. A row of kind -1 ends the table.
  for (int i = 0; rows[i].kind != -1; ++i)
    if (rows[i].kind == kind && rows[i].param == param && rows[i].handler == handler) return rows[i];
  // Static, so the returned reference outlives the call. ADD_FAILURE does not stop the test, which
  // goes on with this zeroed row.
  static ControlRow none{};
  ADD_FAILURE() << "no row of kind " << kind << " param " << param;
  return none;
}

class StripSwitchTest : public ModelTest {
 protected:
  // The base fixture runs first, and the values below are then set on top of it. The hold time is
  // 0 only while a test runs; TearDown sets it to 100.
  void SetUp() override {
    ModelTest::SetUp();
    gSoloMode = SOLO_BUS_PRE;
    gOwnRights = UR_FOH;
    gSoloFollow = 0;
    ResetSoloState();
    gCtrlLatch = gShiftLatch = gAltLatch = 0;
    ClearTouchPanelLatches();
    ClearTouchPanelLrgLatches();
    gDefaultValueSnapOff = 0;
    gEqResetHoldMs = 0;
    NoGang();
    gIoihGangList[0] = -1;
    gIoihGangCount = 0;
  }
  void TearDown() override {
    ClearTouchPanelLatches();
    gCtrlLatch = 0;
    gEqResetHoldMs = 100;
    ModelTest::TearDown();
  }
  // The row is copied, so a test that edits its own ControlRow must call Hit again for the change
  // to count. gEditKind comes from the channel, not from the row.
  void Hit(int mixer, int channel, const ControlRow& row) {
    gEditMixer = mixer;
    gEditChannel = channel;
    gEditStrip = ChannelToStrip(mixer, channel);
    gEditKind = gChannelKind[channel];
    gCurrentControl = row;
  }
  void NoGang() {
    gGangList[0] = -1;
    gGangCount = 0;
    gGangOutputMaster = 0;
  }
  // Stores strips, not channels, in a list ended by -1. Callers include the hit channel itself
  // among the members.
  void Gang(std::vector<int> channels) {
    int n = 0;
    for (int c : channels) gGangList[n++] = ChannelToStrip(gEditMixer, c);
    gGangList[n] = -1;
    gGangCount = n;
    gGangOutputMaster = 0;
  }
  // Looks at the live values only and lists mixers in ascending order, so the result compares
  // directly with Range.
  static std::vector<int> MutedMixers(int channel, int param) {
    std::vector<int> out;
    for (int m = 0; m < MIXER_COUNT; ++m)
      if (gChannelParams[m][channel][param] != 0) out.push_back(m);
    return out;
  }
  // Both ends are included: Range(1, 24) holds 24 mixers.
  static std::vector<int> Range(int a, int b) {
    std::vector<int> r;
    for (int m = a; m <= b; ++m) r.push_back(m);
    return r;
  }
  static void HoldCtrl(bool on) { gTouchPanelCtrlLatch[0] = on ? 1 : 0; }
  // Tests also copy this row and change its param and limits to stand for other switches.
  const ControlRow& InMute() { return RowOf(FullClickRows, CK_INPUT, CP_IN_MUTE, ToggleControlSwitch); }
  const ControlRow& InSolo() { return RowOf(FullClickRows, CK_INPUT, CP_IN_SOLO, ToggleSoloSwitch); }
  int32_t SoloCount(int mixer, int channel) { return gSoloCounters[SOLO_GROUP_FOH][mixer][channel]; }
};

// ---- mutes ---------------------------------------------------------------------------------

TEST_F(StripSwitchTest, MuteScopeFollowsTheLatchOfTheEditedMixerOrCtrl) {
  // The reach of a latch depends on the mixer: on 0 it mutes 0 to 24, on 1 it mutes 1 to 24 and
  // leaves 0 alone, on 5 only 5 itself. Ctrl gives 0 to 24 from any of the mixers tried. The muted
  // list must not be empty, since its last entry is used below.
  struct Case {
    int mixer;
    int latchMixer;  // -1: latch off
    bool ctrl;
    std::vector<int> muted;
  } cases[] = {
      {0, 0, false, Range(0, 24)},  {1, 1, false, Range(1, 24)}, {5, 5, false, {5}},
      {5, -1, false, {5}},          {3, -1, true, Range(0, 24)}, {1, 1, true, Range(0, 24)},
      {0, 5, false, {0}},  // a latch of another mixer does not widen
  };
  for (const Case& c : cases) {
    // Starts each case from a fresh model; a mute or latch left by the case before would turn the
    // toggle into an unmute or widen it.
    InitConsoleModel();
    if (c.latchMixer >= 0) gChannelParams[c.latchMixer][7][CP_IN_MUTE_THRU] = 1;
    HoldCtrl(c.ctrl);
    Hit(c.mixer, 7, InMute());
    ToggleControlSwitch();
    EXPECT_EQ(MutedMixers(7, CP_IN_MUTE), c.muted) << "mixer " << c.mixer << " ctrl " << c.ctrl;
    // The stored copy must follow the live one; the last mixer of the scope is taken as the
    // sample.
    EXPECT_EQ(gStoredParams[c.muted.back()][7][CP_IN_MUTE], 1);
    EXPECT_EQ(gSessionModified, 1);
  }
}

TEST_F(StripSwitchTest, GangMembersTakeTheHitValueWithTheirOwnLatches) {
  gChannelParams[0][1][CP_IN_MUTE_THRU] = 1;  // member 1 mutes through to every mixer
  gChannelParams[0][2][CP_IN_MUTE] = 1;       // member 2 is muted already
  Hit(0, 0, InMute());
  Gang({0, 1, 2});
  ToggleControlSwitch();
  EXPECT_EQ(MutedMixers(0, CP_IN_MUTE), std::vector<int>{0});
  EXPECT_EQ(MutedMixers(1, CP_IN_MUTE), Range(0, 24));
  EXPECT_EQ(MutedMixers(2, CP_IN_MUTE), std::vector<int>{0}) << "set to the hit's value, not toggled";

  // A one-shot Ctrl is read once and widens every member's mute.
  InitConsoleModel();
  gCtrlLatch = 1;
  Hit(0, 0, InMute());
  Gang({0, 1, 2});
  ToggleControlSwitch();
  // The fresh model has no latch on, so the width comes from Ctrl alone. If each member read the
  // one-shot latch for itself, only the first would be widened.
  for (int c : {0, 1, 2}) EXPECT_EQ(MutedMixers(c, CP_IN_MUTE), Range(0, 24)) << c;
  EXPECT_EQ(gCtrlLatch, 0);
}

TEST_F(StripSwitchTest, OutputMasterGangMutesTheRoutedInputsAndReturns) {
  const int sub = FIRST_SUB_OUTPUT;  // output 9
  // Zero-based distance from the first output, which added to the first assign parameter gives the
  // switch that routes a channel to this sub.
  const int number = sub - FIRST_OUTPUT;
  gChannelParams[0][sub][CP_OUT_DEST] = 0;  // "Grp Latch"
  gChannelParams[0][3][CP_IN_ASSIGN_OUT1 + number] = 1;
  gChannelParams[0][4][CP_IN_ASSIGN_OUT1 + number] = 1;
  gChannelParams[0][FIRST_RETURN][CP_RTN_ASSIGN_OUT1 + number] = 1;
  gChannelParams[0][FIRST_RETURN][CP_RTN_MUTE_THRU] = 1;
  Hit(0, sub, RowOf(FullClickRows, CK_OUTPUT, CP_OUT_MUTE, ToggleControlSwitch));
  // Uses the real gang builders instead of Gang, because extending the list with the routed
  // channels and setting the master flag is part of what is tested.
  BuildGangList(sub);
  ExtendGangForOutputMaster(sub, CP_OUT_MUTE);
  ASSERT_EQ(gGangOutputMaster, 1);
  ToggleControlSwitch();
  EXPECT_EQ(gChannelParams[0][sub][CP_OUT_MUTE], 1);
  EXPECT_EQ(gChannelParams[0][3][CP_IN_MUTE], 1);
  EXPECT_EQ(gChannelParams[0][4][CP_IN_MUTE], 1);
  EXPECT_EQ(MutedMixers(FIRST_RETURN, CP_RTN_MUTE), Range(0, 24)) << "the return's own latch widens it";
  // Channel 5 is not routed to the sub, so it shows that the mute stops at the routed channels.
  EXPECT_EQ(gChannelParams[0][5][CP_IN_MUTE], 0);
}

// ---- switch classes ------------------------------------------------------------------------

TEST_F(StripSwitchTest, SwitchClassesActOnFxRoutingAndDisable) {
  // FX: toggles on (1) / bypass (2); ganged strips without an effect are left alone.
  ControlRow fx = InMute();
  fx.param = CP_IN_PREFX;
  // The limits are the two states of the switch: the hit goes from 1 to 2, and member 2 takes the
  // same 2. Member 1 holds 0, which lies outside them, and keeps it.
  fx.minValue = 1;
  fx.maxValue = 2;
  gChannelParams[0][0][CP_IN_PREFX] = 1;
  gChannelParams[0][1][CP_IN_PREFX] = 0;
  gChannelParams[0][2][CP_IN_PREFX] = 1;
  Hit(0, 0, fx);
  Gang({0, 1, 2});
  ToggleControlSwitch();
  EXPECT_EQ(gChannelParams[0][0][CP_IN_PREFX], 2);
  EXPECT_EQ(gChannelParams[0][1][CP_IN_PREFX], 0);
  EXPECT_EQ(gChannelParams[0][2][CP_IN_PREFX], 2);

  // Routing: the engine is told to rebuild its lists.
  NoGang();
  gRoutingChanged = 0;
  ControlRow assign = fx;
  assign.param = CP_IN_ASSIGN_OUT1 + 3;
  // The row was copied from the FX one, so its limits of 1 and 2 have to go back to 0 and 1.
  assign.minValue = 0;
  assign.maxValue = 1;
  Hit(0, 0, assign);
  ToggleControlSwitch();
  EXPECT_EQ(gChannelParams[0][0][CP_IN_ASSIGN_OUT1 + 3], 1);
  EXPECT_EQ(gRoutingChanged, 1);

  // Disable: every view's name strip is repainted.
  std::vector<int> named;
  // A lambda without captures cannot reach the local vector but can use a static pointer to it.
  static std::vector<int>* sNamed;
  sNamed = &named;
  gViewCallHook = [](ViewCall call, int view, int, int) {
    if (call == VIEW_DRAW_NAME_STRIP) sNamed->push_back(view);
  };
  assign.param = CP_IN_DISABLE;
  Hit(0, 0, assign);
  gRoutingChanged = 0;
  ToggleControlSwitch();
  // Removed before the vector goes out of scope, or a later view call would write through a
  // dangling pointer.
  gViewCallHook = nullptr;
  EXPECT_EQ(named, (std::vector<int>{VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION, VN_MONF}));
  EXPECT_EQ(gRoutingChanged, 1);
}

TEST_F(StripSwitchTest, EqResetSetsTheBandGainsOfInputsOnlyAndReleasesTheSwitch) {
  ControlRow reset = InMute();
  reset.param = CP_IN_EQ_RESET;
  for (int p : {CP_IN_EQ1_GAIN, CP_IN_EQ2_GAIN, CP_IN_EQ3_GAIN, CP_IN_EQ4_GAIN, CP_IN_EQ5_GAIN}) {
    // One start value above 30 and one below, so the reset is seen to move gains both ways.
    gChannelParams[0][0][p] = 45;
    gChannelParams[0][1][p] = 12;
  }
  Hit(0, 0, reset);
  Gang({0, 1});
  PressEqResetSwitch();
  for (int p : {CP_IN_EQ1_GAIN, CP_IN_EQ2_GAIN, CP_IN_EQ3_GAIN, CP_IN_EQ4_GAIN, CP_IN_EQ5_GAIN}) {
    EXPECT_EQ(gChannelParams[0][0][p], 30);
    EXPECT_EQ(gChannelParams[0][1][p], 30);
  }
  EXPECT_EQ(gChannelParams[0][0][CP_IN_EQ_RESET], 0);
  for (const ServiceCall& c : gRecorded) EXPECT_FALSE(c.kind == ServiceCall::CONTROL_OUT && c.c == CP_IN_EQ_RESET);

  // A return: only the switch word is touched.
  NoGang();
  // Hit takes the edited kind from the channel, so the row's kind is changed by hand to agree with
  // it.
  reset.kind = CK_RETURN;
  const int r = FIRST_RETURN;
  int32_t before[PARAM_COUNT];
  // Taken before the press and compared over the whole record, so the switch word too must end as
  // it began.
  for (int p = 0; p < PARAM_COUNT; ++p) before[p] = gChannelParams[0][r][p];
  Hit(0, r, reset);
  PressEqResetSwitch();
  for (int p = 0; p < PARAM_COUNT; ++p) EXPECT_EQ(gChannelParams[0][r][p], before[p]) << p;
}

// ---- solos ---------------------------------------------------------------------------------

TEST_F(StripSwitchTest, SoloCountsEachChannelOnceAndCtrlClearsAll) {
  Hit(0, 2, InSolo());
  ToggleSoloSwitch();
  EXPECT_EQ(gChannelParams[0][2][CP_IN_SOLO], 1);
  EXPECT_EQ(SoloCount(0, 2), 1);
  EXPECT_EQ(gSoloIndicatorLit, 1);

  // A gang with mixed states: the hit (lit) goes off, only the lit members go off with it.
  Hit(0, 5, InSolo());
  ToggleSoloSwitch();  // 5 on
  Hit(0, 2, InSolo());
  Gang({2, 5, 6});
  // Channels 2 and 5 are lit and 6 is not. The hit turns 2 off and 5 follows; 6 stays at a count
  // of 0 instead of dropping to -1.
  ToggleSoloSwitch();
  EXPECT_EQ(gChannelParams[0][2][CP_IN_SOLO], 0);
  EXPECT_EQ(gChannelParams[0][5][CP_IN_SOLO], 0);
  EXPECT_EQ(gChannelParams[0][6][CP_IN_SOLO], 0);
  EXPECT_EQ(SoloCount(0, 6), 0) << "an unlit member is not un-counted";
  EXPECT_EQ(gSoloIndicatorLit, 0);

  // Ctrl on a lit solo clears every solo.
  NoGang();
  for (int c : {8, 9}) {
    Hit(0, c, InSolo());
    ToggleSoloSwitch();
  }
  Hit(0, 8, InSolo());
  HoldCtrl(true);
  ToggleSoloSwitch();
  HoldCtrl(false);
  // Channel 9 is neither the hit nor in a gang, so only the clearing of all solos can have turned
  // it off.
  EXPECT_EQ(gChannelParams[0][9][CP_IN_SOLO], 0);
  EXPECT_EQ(gSoloIndicatorLit, 0);
}

TEST_F(StripSwitchTest, KeyListenSolosOnceAndLeavesSoloFollowAlone) {
  ControlRow listen = InMute();
  listen.param = CP_IN_KEY_LISTEN;
  // On and off.
  Hit(0, 3, listen);
  ToggleControlSwitch();
  EXPECT_EQ(gChannelParams[0][3][CP_IN_SOLO], 1);
  EXPECT_EQ(SoloCount(0, 3), 1);
  Hit(0, 3, listen);
  ToggleControlSwitch();
  EXPECT_EQ(gChannelParams[0][3][CP_IN_SOLO], 0);
  EXPECT_EQ(SoloCount(0, 3), 0);
  EXPECT_EQ(gSoloIndicatorLit, 0);

  // Already soloed: counted once, and the indicator goes off after the key listen's release.
  Hit(0, 4, InSolo());
  ToggleSoloSwitch();
  Hit(0, 4, listen);
  ToggleControlSwitch();
  // The solo was counted before the key listen came on, and the count stays at 1. Turning the key
  // listen off then ends that earlier solo as well.
  EXPECT_EQ(SoloCount(0, 4), 1);
  EXPECT_EQ(gChannelParams[0][4][CP_IN_SOLO], gStoredParams[0][4][CP_IN_SOLO]);
  Hit(0, 4, listen);
  ToggleControlSwitch();
  EXPECT_EQ(gChannelParams[0][4][CP_IN_SOLO], 0);
  EXPECT_EQ(SoloCount(0, 4), 0);
  EXPECT_EQ(gSoloIndicatorLit, 0);

  // Solo-follow: the key listen changes, the solo does not, and the planes stay equal.
  gSoloFollow = 1;
  Hit(0, 10, listen);
  ToggleControlSwitch();
  gSoloFollow = 0;
  EXPECT_EQ(gChannelParams[0][10][CP_IN_KEY_LISTEN], 1);
  EXPECT_EQ(gChannelParams[0][10][CP_IN_SOLO], 0);
  EXPECT_EQ(gStoredParams[0][10][CP_IN_SOLO], 0);
  EXPECT_EQ(SoloCount(0, 10), 0);
}

// ---- IOIH ------------------------------------------------------------------------------------

TEST_F(StripSwitchTest, IoihSwitchAndStepWriteFohWithTheirGang) {
  ControlRow sw = InMute();
  sw.param = CP_IN_IOIH_48V;
  Hit(3, 2, sw);  // the IOIH view edits FOH whatever the mixer
  // The IOIH view has a gang list of its own, also ended by -1. The hit channel 2 is in it and
  // must still end at 1, so it may not be toggled a second time as a member.
  gIoihGangList[0] = 2;
  gIoihGangList[1] = 5;
  gIoihGangList[2] = -1;
  gIoihGangCount = 2;
  ToggleIoihSwitch();
  EXPECT_EQ(gChannelParams[0][2][CP_IN_IOIH_48V], 1);
  EXPECT_EQ(gChannelParams[0][5][CP_IN_IOIH_48V], 1);
  EXPECT_EQ(gChannelParams[3][2][CP_IN_IOIH_48V], 0);

  // A step at the maximum in the upper half: clamped, but still written and sent.
  ControlRow gain = sw;
  gain.param = CP_IN_IOIH_GAIN2;
  gain.minValue = 0;
  gain.maxValue = 20;
  gain.travelRect = RECT{0, 100, 30, 200};
  gIoihGangList[0] = -1;
  gChannelParams[0][2][CP_IN_IOIH_GAIN2] = 20;
  Hit(0, 2, gain);
  gDragState.cursorY = 10;
  // Queued before the call, so the handler finds the button already released; the second step
  // below needs a message of its own.
  PostMessage(nullptr, WM_LBUTTONUP, 0, 0);  // released at once: a click
  // Drops earlier calls, so a CONTROL_OUT found below was sent by this step.
  gRecorded.clear();
  StepIoihValue();
  EXPECT_EQ(gChannelParams[0][2][CP_IN_IOIH_GAIN2], 20);
  bool sent = false;
  for (const ServiceCall& c : gRecorded) sent |= c.kind == ServiceCall::CONTROL_OUT && c.c == CP_IN_IOIH_GAIN2;
  EXPECT_TRUE(sent);

  // Lower half steps down; a ganged member keeps what it could not take as its remainder.
  gIoihGangList[0] = 7;
  gIoihGangList[1] = -1;
  gChannelParams[0][7][CP_IN_IOIH_GAIN2] = 0;
  Hit(0, 2, gain);
  gDragState.cursorY = 190;
  PostMessage(nullptr, WM_LBUTTONUP, 0, 0);
  StepIoihValue();
  EXPECT_EQ(gChannelParams[0][2][CP_IN_IOIH_GAIN2], 19);
  EXPECT_EQ(gChannelParams[0][7][CP_IN_IOIH_GAIN2], 0);
  // The hit goes from 20 to 19. Member 7 would go from 0 to -1, is held at the minimum of 0, and
  // the missing -1 is kept here.
  EXPECT_EQ(gGangRemainder[0][7][CP_IN_IOIH_GAIN2], -1);
}

// ---- snaps -----------------------------------------------------------------------------------

class SnapTest : public StripSwitchTest {
 protected:
  const ControlRow& Fader() { return RowOf(FullClickRows, CK_INPUT, CP_IN_FADER, BeginFaderDrag); }
};

TEST_F(SnapTest, AFaderSnapsToItsDefaultUnlessTheOptionIsSet) {
  gChannelParams[0][0][CP_IN_FADER] = 250;
  Hit(0, 0, Fader());
  gTouchPanelCtrlLatch[1] = 1;
  SnapControlToDefault();
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 320);
  EXPECT_EQ(gSessionModified, 1);
  EXPECT_EQ(gTouchPanelCtrlLatch[1], 0);

  gChannelParams[0][0][CP_IN_FADER] = 250;
  gDefaultValueSnapOff = 1;
  gTouchPanelCtrlLatch[0] = 1;
  // The option blocks the move from 250 but the latch is still released, unlike the case of a
  // control without a default below.
  SnapControlToDefault();
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 250);
  EXPECT_EQ(gTouchPanelCtrlLatch[0], 0) << "the latched Ctrl is released";

  // No default: nothing changes and the latches stay.
  gDefaultValueSnapOff = 0;
  gTouchPanelShiftLatch[0] = 1;
  Hit(0, 0, InMute());
  gChannelParams[0][0][CP_IN_MUTE] = 1;
  SnapControlToDefault();
  EXPECT_EQ(gChannelParams[0][0][CP_IN_MUTE], 1);
  EXPECT_EQ(gTouchPanelShiftLatch[0], 1);

  // A snap range: beyond it nothing happens.
  ControlRow ranged = Fader();
  // With the default at 320, a fader at 300 is 20 away and stays, while one at 312 is 8 away and
  // snaps.
  ranged.snapRange = 10;
  gChannelParams[0][0][CP_IN_FADER] = 300;
  Hit(0, 0, ranged);
  SnapControlToDefault();
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 300);
  gChannelParams[0][0][CP_IN_FADER] = 312;
  SnapControlToDefault();
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 320);
}

TEST_F(SnapTest, GangMembersTakeTheDefaultOrUnderAnOutputMasterTheOffset) {
  gChannelParams[0][0][CP_IN_FADER] = 250;
  gChannelParams[0][1][CP_IN_FADER] = 200;
  Hit(0, 0, Fader());
  Gang({0, 1});
  SnapControlToDefault();
  // The member takes the default itself; moving it by the hit's offset of 70 would have given 270.
  EXPECT_EQ(gChannelParams[0][1][CP_IN_FADER], 320);

  const int sub = FIRST_SUB_OUTPUT;
  ControlRow outFader = RowOf(FullClickRows, CK_OUTPUT, CP_OUT_FADER, BeginFaderDrag);
  gChannelParams[0][sub][CP_OUT_FADER] = 250;
  gChannelParams[0][1][CP_IN_FADER] = 200;
  gChannelParams[0][FIRST_RETURN][CP_RTN_FADER] = 390;
  Hit(0, sub, outFader);
  Gang({sub, 1, FIRST_RETURN});
  // Set after Gang, which clears it. The master moves from 250 to 320, an offset of 70: the input
  // goes from 200 to 270, and the return from 390 would reach 460 but stops at 400. The 60 left
  // over is not kept as a remainder, unlike in the IOIH step.
  gGangOutputMaster = 1;
  SnapControlToDefault();
  EXPECT_EQ(gChannelParams[0][sub][CP_OUT_FADER], 320);
  EXPECT_EQ(gChannelParams[0][1][CP_IN_FADER], 270);
  EXPECT_EQ(gChannelParams[0][FIRST_RETURN][CP_RTN_FADER], 400) << "clamped, the excess dropped";
  EXPECT_EQ(gGangRemainder[0][FIRST_RETURN][CP_RTN_FADER], 0);
}

TEST_F(SnapTest, XyPadSnapsOneOrBothHalves) {
  ControlRow xy = Fader();
  xy.param = CP_IN_XY_POS;
  // Two positions packed in one word, one in the high 16 bits and one in the low 16.
  xy.defaultValue = 160 << 16 | 160;
  struct Case {
    int part;
    int32_t expected;
  } cases[] = {{2, 160 << 16 | 300}, {3, 40 << 16 | 160}, {0, 160 << 16 | 160}};
  for (const Case& c : cases) {
    gChannelParams[0][0][CP_IN_XY_POS] = 40 << 16 | 300;
    // The member starts at 0, so the 300 or 40 it ends with can only have come from the hit
    // channel.
    gChannelParams[0][1][CP_IN_XY_POS] = 0;
    Hit(0, 0, xy);
    Gang({0, 1});
    SnapSplitControlToDefault(c.part);
    EXPECT_EQ(gChannelParams[0][0][CP_IN_XY_POS], c.expected) << c.part;
    EXPECT_EQ(gChannelParams[0][1][CP_IN_XY_POS], c.expected) << "the member takes the same packed value";
  }
}

TEST_F(SnapTest, IoihSnapSetsTheDefaultOnFohAndItsGang) {
  ControlRow gain = Fader();
  gain.param = CP_IN_IOIH_GAIN;
  gain.defaultValue = 30;
  gChannelParams[0][4][CP_IN_IOIH_GAIN] = 50;
  gChannelParams[0][6][CP_IN_IOIH_GAIN] = 12;
  gIoihGangList[0] = 4;
  gIoihGangList[1] = 6;
  gIoihGangList[2] = -1;
  // Remembered to show that the mixer of the hit, 2, keeps its value while mixer 0 is written.
  const int32_t mon = gChannelParams[2][4][CP_IN_IOIH_GAIN];
  Hit(2, 4, gain);
  SnapIoihControlToDefault();
  EXPECT_EQ(gChannelParams[0][4][CP_IN_IOIH_GAIN], 30);
  EXPECT_EQ(gChannelParams[0][6][CP_IN_IOIH_GAIN], 30);
  EXPECT_EQ(gChannelParams[2][4][CP_IN_IOIH_GAIN], mon);
}

}  // namespace
