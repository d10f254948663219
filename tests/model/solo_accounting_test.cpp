/*
 * Exercises the solo bookkeeping: switches, counters per rights group, mixer and channel, totals
 * per channel class, and the indicator that follows from them. A solo here is two steps, a
 * parameter write and a count, and many tests check that a release takes back what the solo added.
 * Later tests cover clearing, recounting from the switches, solo that follows the hot channel, and
 * the default output solo that gives way to other solos. Mode, rights and latches are globals, so
 * tests set them before the switch they should affect.
 */
#include "ops_fixture.h"

namespace {
class SoloTest : public OpsTest {
 protected:
  // A solo switch as the views turn it: the parameter first, then the count.
  static void Solo(int mixer, int channel, int on) {
    SetChannelParam(mixer, channel, SoloParamOf(channel), on, 0);
    // The parameter write takes a channel but the counting functions take a strip, hence the
    // conversion.
    if (on) RegisterSolo(mixer, ChannelToStrip(mixer, channel));
    else UnregisterSolo(mixer, ChannelToStrip(mixer, channel));
  }
  // Count in the FOH group, the one used while gOwnRights is UR_FOH, as OpsTest sets it.
  static int32_t Fc(int channel, int mixer = 0) { return gSoloCounters[SOLO_GROUP_FOH][mixer][channel]; }
};

// Both UR_MON and UR_MON_FOH count in the MON group; the plain number 5 counts in the per-MON
// group and also in gPerMonSoloTotal.
TEST_F(SoloTest, BusModeCountsInTheLocalRightsGroup) {
  struct Case {
    int32_t rights;
    int group;
    int channel;
    int cls;
    int32_t counted;  // what the solo registers in that group
  } cases[] = {
      {UR_FOH, SOLO_GROUP_FOH, 4, SOLO_CLASS_INPUTS, 1},
      {UR_MON, SOLO_GROUP_MON, 121, SOLO_CLASS_RETURNS, 1},
      {UR_MON_FOH, SOLO_GROUP_MON, 130, SOLO_CLASS_OUTPUTS, 1},
      {5, SOLO_GROUP_PER_MON, 4, SOLO_CLASS_INPUTS, 1},
      {5, SOLO_GROUP_PER_MON, 130, SOLO_CLASS_OUTPUTS, 0},  // per-MON rights count no output solo
  };
  gNetworkMode = NET_MODE_REMOTE;
  for (const Case& c : cases) {
    ResetSoloState();
    gOwnRights = c.rights;
    Solo(5, c.channel, 1);
    EXPECT_EQ(gSoloCounters[c.group][5][c.channel], c.counted) << c.rights << " " << c.channel;
    EXPECT_EQ(gSoloTotals[c.group][c.cls], c.counted);
    EXPECT_EQ(gPerMonSoloTotal[5], c.group == SOLO_GROUP_PER_MON ? c.counted : 0);
    // The release undoes exactly what the solo counted, in every group.
    Solo(5, c.channel, 0);
    for (int g = 0; g < SOLO_GROUPS; ++g) {
      EXPECT_EQ(gSoloCounters[g][5][c.channel], 0);
      for (int cls = 0; cls < 3; ++cls) EXPECT_EQ(gSoloTotals[g][cls], 0);
    }
    EXPECT_EQ(gPerMonSoloTotal[5], 0);
  }
}

TEST_F(SoloTest, PerMonOutputReleaseLeavesOtherGroupsAlone) {
  gNetworkMode = NET_MODE_REMOTE;
  gOwnRights = UR_MON;
  Solo(2, 130, 1);
  gOwnRights = 2;  // a per-MON console releasing the same output
  // These rights count no output solo, so the release must not take down the count that was added
  // under UR_MON.
  UnregisterSolo(2, ChannelToStrip(2, 130));
  EXPECT_EQ(gSoloCounters[SOLO_GROUP_MON][2][130], 1);
  EXPECT_EQ(gSoloTotals[SOLO_GROUP_MON][SOLO_CLASS_OUTPUTS], 1);
}

TEST_F(SoloTest, ReleasingAnUncountedChannelLeavesCountsAtZero) {
  UnregisterSolo(0, 3);
  EXPECT_EQ(Fc(3), 0);
  EXPECT_EQ(gSoloTotals[SOLO_GROUP_FOH][SOLO_CLASS_INPUTS], 0);
}

TEST_F(SoloTest, SoloInPlaceShiftKeepsReturnsAudible) {
  gSoloMode = SOLO_IN_PLACE;
  Solo(0, 121, 1);  // return 2 soloed itself
  gShiftLatch = 1;
  Solo(0, 4, 1);
  // Return 121 already had a count of its own and still shows 1, not 2, so Shift adds nothing to a
  // return that is soloed.
  for (int r = FIRST_RETURN; r < FIRST_OUTPUT; ++r) EXPECT_EQ(Fc(r), 1) << r;
  Solo(0, 121, 0);
  Solo(0, 4, 0);
  for (int r = FIRST_RETURN; r < FIRST_OUTPUT; ++r) EXPECT_EQ(Fc(r), 0) << r;
  EXPECT_EQ(gSoloTotals[SOLO_GROUP_FOH][SOLO_CLASS_INPUTS], 0);
}

TEST_F(SoloTest, SoloInPlaceOfASubOutputCountsItsFeeds) {
  gSoloMode = SOLO_IN_PLACE;
  const int out9 = FIRST_OUTPUT + 8;
  gStoredParams[0][0][CP_IN_ASSIGN_OUT1 + 8] = 1;   // input 1 assigned
  gStoredParams[0][1][CP_IN_ASSIGN_OUT1 + 8] = 1;   // input 2 assigned and XY in
  gStoredParams[0][1][CP_IN_XY_IN] = 1;
  gStoredParams[0][2][CP_IN_XY_IN] = 1;             // input 3 XY in only
  gStoredParams[0][122][CP_RTN_ASSIGN_OUT1 + 8] = 1;
  // As a plain sub output it counts assigned channels alone. Once it is an XY-pan bus, XY-in
  // inputs count too, so input 2, both assigned and XY in, reaches 2.
  Solo(0, out9, 1);
  EXPECT_EQ(Fc(0), 1);
  EXPECT_EQ(Fc(1), 1);
  EXPECT_EQ(Fc(2), 0);
  EXPECT_EQ(Fc(122), 1);
  Solo(0, out9, 0);
  gStoredParams[0][out9][CP_OUT_XY_ASSIGN1] = 1;  // output 9 becomes an XY-pan bus
  Solo(0, out9, 1);
  EXPECT_EQ(Fc(0), 1);
  EXPECT_EQ(Fc(1), 2);
  EXPECT_EQ(Fc(2), 1);
  Solo(0, out9, 0);
  for (int c = 0; c < CHANNEL_COUNT; ++c) EXPECT_EQ(Fc(c), 0) << c;
}

// Ctrl widens the release of one channel to other mixers: mixer 2's solo loses its count and its
// switch in both the working and the stored plane.
TEST_F(SoloTest, CtrlOnReleaseClearsEverySoloOfTheGroup) {
  Solo(0, 3, 1);
  Solo(2, 7, 1);
  gCtrlLatch = 1;
  Solo(0, 3, 0);
  EXPECT_EQ(Fc(7, 2), 0);
  EXPECT_EQ(gChannelParams[2][7][CP_IN_SOLO], 0);
  EXPECT_EQ(gStoredParams[2][7][CP_IN_SOLO], 0);
  EXPECT_EQ(gSoloIndicatorLit, 0);
}

TEST_F(SoloTest, ClearAllOnAMonRemoteClearsOnlyMonCounts) {
  gNetworkMode = NET_MODE_REMOTE;
  gOwnRights = UR_FOH;
  Solo(1, 3, 1);
  gOwnRights = UR_MON;
  Solo(1, 4, 1);
  gRecorded.clear();
  ClearAllSolos(1);
  EXPECT_EQ(gSoloCounters[SOLO_GROUP_FOH][1][3], 1);
  EXPECT_EQ(gChannelParams[1][3][CP_IN_SOLO], 1);
  EXPECT_EQ(gSoloCounters[SOLO_GROUP_MON][1][4], 0);
  EXPECT_EQ(gChannelParams[1][4][CP_IN_SOLO], 0);
  ASSERT_FALSE(gRecorded.empty());
  EXPECT_EQ(gRecorded.back().type, NM_CLEAR_SOLOS_REQ);
}

TEST_F(SoloTest, IndicatorLightsOnceAndSendsTheSoloEvent) {
  Solo(0, 3, 1);
  Solo(0, 4, 1);
  EXPECT_EQ(gSoloIndicatorLit, 1);
  EXPECT_EQ(gFohSoloBusOn, 1);
  EXPECT_EQ(gIndicatorDraws, (std::vector<int>{1}));
  Solo(0, 3, 0);
  Solo(0, 4, 0);
  EXPECT_EQ(gSoloIndicatorLit, 0);
  EXPECT_EQ(gFohSoloBusOn, 0);
  int events = 0;
  for (const ServiceCall& c : gRecorded) events += c.kind == ServiceCall::CONTROL_OUT && c.c == CTL_SOLO_ACTIVE;
  // One event for lighting and one for going dark; the second solo and the first release leave the
  // indicator as it is and send none.
  EXPECT_EQ(events, 2);
}

TEST_F(SoloTest, RecountFollowsTheWorkingSwitches) {
  gChannelParams[3][5][CP_IN_SOLO] = 1;
  gChannelParams[3][140][CP_OUT_SOLO] = 1;
  // A count with no switch behind it, which the recount has to drop to 0.
  gSoloCounters[SOLO_GROUP_FOH][3][6] = 4;
  ResetSoloCounters();
  EXPECT_EQ(gSoloCounters[SOLO_GROUP_FOH][3][5], 1);
  EXPECT_EQ(gSoloCounters[SOLO_GROUP_FOH][3][140], 1);
  EXPECT_EQ(gSoloCounters[SOLO_GROUP_FOH][3][6], 0);
  EXPECT_EQ(gSoloTotals[SOLO_GROUP_FOH][SOLO_CLASS_INPUTS], 1);
}

TEST_F(SoloTest, SoloFollowMovesWithTheHotChannelAndMixer) {
  // The hot strip and the current mixer are both 0, so channel 0 is soloed at once.
  EnableSoloFollow();
  EXPECT_EQ(gChannelParams[0][0][CP_IN_SOLO], 1);
  SoloFollowHotChannel(0);  // same strip, same mixer: nothing
  EXPECT_EQ(Fc(0), 1);
  gCurrentMixer = 4;
  SoloFollowHotChannel(0);  // another mixer's same strip
  EXPECT_EQ(gChannelParams[0][0][CP_IN_SOLO], 0);
  EXPECT_EQ(Fc(0, 0), 0);
  EXPECT_EQ(Fc(0, 4), 1);
  gCtrlLatch = 1;  // Ctrl held does not turn the follow's release into a clear
  SoloFollowHotChannel(9);
  EXPECT_EQ(Fc(9, 4), 1);
  EXPECT_EQ(Fc(0, 4), 0);
  gCtrlLatch = 0;
  ClearAllSolos(1);
  EXPECT_EQ(gSoloFollow, 0);
}

// ---- Default output solo ----

TEST_F(SoloTest, DefaultSoloEngagesOutputOneWhenNoneIsFlagged) {
  EngageDefaultOutputSolo(0);
  EXPECT_EQ(gDefaultSoloCount, 1);
  EXPECT_EQ(gChannelParams[0][FIRST_OUTPUT][CP_OUT_SOLO], 1);
  for (int j = 1; j < 8; ++j) EXPECT_EQ(gChannelParams[0][FIRST_OUTPUT + j][CP_OUT_SOLO], 0);
  EXPECT_EQ(gSoloIndicatorLit, 0);  // engaged and idle: steady, not blinking
}

TEST_F(SoloTest, DefaultSoloStepsAsideAndComesBack) {
  EngageDefaultOutputSolo(0);
  Solo(0, FIRST_OUTPUT + 2, 1);  // output 3 joins the set
  EXPECT_EQ(gDefaultSoloOutputs[0][2], 1);
  EXPECT_EQ(gDefaultSoloCount, 1);
  Solo(0, FIRST_OUTPUT + 2, 0);  // and leaves it again
  EXPECT_EQ(gDefaultSoloOutputs[0][2], 0);

  // The default solo accounts for 1 and each input solo adds 1: channels 4 and 5 bring the count
  // to 3. Output 1 is off from the first input solo until the count is back at 1.
  Solo(0, 4, 1);
  EXPECT_EQ(gDefaultSoloCount, 2);
  EXPECT_EQ(gChannelParams[0][FIRST_OUTPUT][CP_OUT_SOLO], 0);
  EXPECT_EQ(gSoloIndicatorLit, 1);
  Solo(0, 5, 1);
  EXPECT_EQ(gDefaultSoloCount, 3);
  Solo(0, 5, 0);
  EXPECT_EQ(gChannelParams[0][FIRST_OUTPUT][CP_OUT_SOLO], 0);
  Solo(0, 4, 0);
  EXPECT_EQ(gDefaultSoloCount, 1);
  EXPECT_EQ(gChannelParams[0][FIRST_OUTPUT][CP_OUT_SOLO], 1);
  EXPECT_EQ(Fc(FIRST_OUTPUT), 1);
  EXPECT_EQ(gSoloIndicatorLit, 0);
}

TEST_F(SoloTest, SelectingAnotherMixerMovesTheDefaultSolo) {
  // Mixer 6 has its fourth output flagged, so that one is engaged instead of output 1.
  gDefaultSoloOutputs[6][3] = 1;
  EngageDefaultOutputSolo(0);
  SelectMixer(6);
  EXPECT_EQ(gChannelParams[0][FIRST_OUTPUT][CP_OUT_SOLO], 0);
  EXPECT_EQ(gChannelParams[6][FIRST_OUTPUT + 3][CP_OUT_SOLO], 1);
  EXPECT_EQ(gDefaultSoloCount, 1);
}
}  // namespace
