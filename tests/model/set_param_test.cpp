// The set-parameter dispatch: plane writes, fan-out to the I/O interface and the network,
// plane refresh after loads, and the fader nudge with its gang.
#include "model_fixture.h"

using SetParam = ModelTest;

static int CountKind(ServiceCall::Kind kind) {
  int n = 0;
  for (const ServiceCall& c : gRecorded) n += c.kind == kind;
  return n;
}

// The engine word is seeded with 11, so an unwanted write of 250 would show. The last argument, 7,
// ends up as the gang remainder.
TEST_F(SetParam, WritesWorkingStoredNotifiedAndRemainderButNotEngineWhileStopped) {
  gEngineParams[3][5][CP_IN_FADER] = 11;
  SetChannelParam(3, 5, CP_IN_FADER, 250, 7);
  EXPECT_EQ(gChannelParams[3][5][CP_IN_FADER], 250);
  EXPECT_EQ(gStoredParams[3][5][CP_IN_FADER], 250);
  EXPECT_EQ(gNotifiedParams[3][5][CP_IN_FADER], 250);
  EXPECT_EQ(gGangRemainder[3][5][CP_IN_FADER], 7);
  EXPECT_EQ(gEngineParams[3][5][CP_IN_FADER], 11);
  EXPECT_EQ(gChannelParams[2][5][CP_IN_FADER], 0);
}

TEST_F(SetParam, WritesTheEnginePlaneWhileTheEngineRuns) {
  gEngineRunning = 1;
  SetChannelParam(3, 5, CP_IN_FADER, 250, 0);
  EXPECT_EQ(gEngineParams[3][5][CP_IN_FADER], 250);
  EXPECT_EQ(gFaderRamp[3][5].target, gGainTable[250]);
}

TEST_F(SetParam, BroadcastFormsAndTheIoInterfaceRule) {
  struct Case {
    int mixer, firstMixer, ioihFrames;
  } cases[] = {{MIXER_ALL, 0, 1}, {MIXER_ALL_MON, 1, 0}, {0, 0, 1}, {7, 7, 0}};
  for (const Case& c : cases) {
    // Each case needs a fresh model: the second one expects mixer 0 not to hold the 44 that the
    // first wrote. SetUp also drops gIoihConnected, so the link is raised after it.
    SetUp();
    gIoihConnected = 1;
    SetChannelParam(c.mixer, 4, CP_IN_IOIH_GAIN, 44, 0);
    int lastMixer = c.mixer >= 0 ? c.mixer : MIXER_COUNT - 1;
    for (int m = 0; m < MIXER_COUNT; ++m) {
      bool written = m >= c.firstMixer && m <= lastMixer;
      EXPECT_EQ(gChannelParams[m][4][CP_IN_IOIH_GAIN] == 44, written) << "mixer " << m << " case " << c.mixer;
    }
    // The interface hears of a change just when mixer 0 is among the written mixers, and then
    // once, not once per mixer.
    EXPECT_EQ(CountKind(ServiceCall::IOIH), c.ioihFrames) << "case " << c.mixer;
    if (c.ioihFrames) {
      EXPECT_EQ(gRecorded[0], (ServiceCall{ServiceCall::IOIH, static_cast<int32_t>(IOIH_PARAM_0), 0, 4, 0, 44}));
    }
  }
}

TEST_F(SetParam, IoInterfaceTakesOnlyPreampWordsOfInputsWhileConnected) {
  SetChannelParam(0, 4, CP_IN_IOIH_PAD, 1, 0);  // link down
  gIoihConnected = 1;
  SetChannelParam(0, 4, CP_IN_FADER, 100, 0);   // not a preamp word
  SetChannelParam(0, 121, 156, 1, 0);           // a return's reserved word 156
  EXPECT_EQ(CountKind(ServiceCall::IOIH), 0);
  SetChannelParam(0, 119, CP_IN_IOIH_PAD, 1, 0);
  ASSERT_EQ(CountKind(ServiceCall::IOIH), 1);
  EXPECT_EQ(gRecorded[0].type, static_cast<int32_t>(IOIH_PARAM_0 + 4));
}

// A broadcast travels as a single message with mixer -1 or -2 and is not split up. A host sends to
// its remotes, a remote sends a request to the host, and nothing goes out while a host change is
// being applied, which keeps that change from echoing back.
TEST_F(SetParam, NetworkMessagesCarryTheMixerField) {
  struct Case {
    int mode, connected, applyingHost, mixer;
    std::vector<ServiceCall> want;
  } cases[] = {
      {NET_MODE_OFF, 1, 0, 3, {}},
      {NET_MODE_HOST, 0, 0, 3, {}},
      {NET_MODE_HOST, 1, 0, 3, {{ServiceCall::NET_SEND, NM_SET_PARAM, 3, 9, CP_IN_MUTE, 1}}},
      {NET_MODE_HOST, 1, 0, MIXER_ALL, {{ServiceCall::NET_SEND, NM_SET_PARAM, -1, 9, CP_IN_MUTE, 1}}},
      {NET_MODE_HOST, 1, 0, MIXER_ALL_MON, {{ServiceCall::NET_SEND, NM_SET_PARAM, -2, 9, CP_IN_MUTE, 1}}},
      {NET_MODE_REMOTE, 1, 0, MIXER_ALL_MON, {{ServiceCall::HOST_SEND, NM_SET_PARAM_REQ, -2, 9, CP_IN_MUTE, 1}}},
      {NET_MODE_REMOTE, 1, 1, 3, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    gNetworkMode = c.mode;
    gNetConnected = c.connected;
    gApplyingHostChange = c.applyingHost;
    SetChannelParam(c.mixer, 9, CP_IN_MUTE, 1, 0);
    EXPECT_EQ(gRecorded, c.want) << "mode " << c.mode << " mixer " << c.mixer;
  }
}

TEST_F(SetParam, OutOfRangeAddressesWriteNothing) {
  SetChannelParam(25, 0, 0, 5, 0);
  // -3 is the first value below the two broadcast mixers, -1 and -2.
  SetChannelParam(-3, 0, 0, 5, 0);
  SetChannelParam(0, 150, 0, 5, 0);
  SetChannelParam(0, 0, 170, 5, 0);
  EXPECT_EQ(gChannelParams[24][149][169], 0);
  EXPECT_TRUE(gRecorded.empty());
}

TEST_F(SetParam, ApplyLoadedParamsSendsControlOutOnlyForChangedWordsOfTheCurrentMixer) {
  gCurrentMixer = 2;
  gStoredParams[2][10][CP_IN_FADER] = 300;
  gStoredParams[2][126][CP_OUT_MUTE] = 1;
  gStoredParams[5][10][CP_IN_FADER] = 300;
  ApplyLoadedParams(0);
  // Mixer 2 is current, so its two changed words are sent in channel order. Mixer 5 changed as
  // well and reaches the working plane, but sends nothing.
  std::vector<ServiceCall> want = {{ServiceCall::CONTROL_OUT, 0, 2, 10, CP_IN_FADER, 300},
                                   {ServiceCall::CONTROL_OUT, 0, 2, 126, CP_OUT_MUTE, 1}};
  EXPECT_EQ(gRecorded, want);
  EXPECT_EQ(gChannelParams[5][10][CP_IN_FADER], 300);
  EXPECT_EQ(gNotifiedParams[2][10][CP_IN_FADER], 300);
  EXPECT_EQ(gNotifiedParams[5][10][CP_IN_FADER], 0);  // other mixers keep the older notified value
}

TEST_F(SetParam, RefreshLeavesOtherMixersNotifiedPlaneAlone) {
  gStoredParams[5][10][CP_IN_FADER] = 300;
  RefreshFromStoredParams(0, 0);
  EXPECT_EQ(gChannelParams[5][10][CP_IN_FADER], 300);
  EXPECT_EQ(gNotifiedParams[5][10][CP_IN_FADER], 0);
  EXPECT_TRUE(gRecorded.empty());
}

TEST_F(SetParam, ControlOutIsDroppedUntilStartupCompleteOrWhileOff) {
  gStoredParams[0][1][CP_IN_FADER] = 10;
  gStartupComplete = 0;
  RefreshFromStoredParams(0, 0);
  // A new value, so the second refresh again has a change it could send; this time the
  // switched-off control-out has to hold it back.
  gStoredParams[0][1][CP_IN_FADER] = 20;
  gStartupComplete = 1;
  gMidiControlOutActive = 0;
  RefreshFromStoredParams(0, 0);
  EXPECT_TRUE(gRecorded.empty());
}

// The step picks the distance: 0 moves 2 units, 1 moves 4 and 2 moves 1. The remainder holds what
// a gang member could not move at a limit.
struct NudgeCase {
  int32_t start, remainder;
  int down, step;
  int32_t value, newRemainder;
};

TEST_F(SetParam, NudgeMovesTheFaderAndItsGangWithRemainders) {
  // Position plus remainder plus move is held within 0 to 400 and the excess is kept: 398 + 4 =
  // 402 gives 400 and 2, then 400 + 2 - 4 gives 398 and 0. At the bottom, 1 - 2 gives 0 and -1.
  const NudgeCase members[] = {
      {398, 0, 0, 1, 400, 2},  // up 4: two units left over
      {400, 2, 1, 1, 398, 0},  // down 4 takes the remainder back first
      {1, 0, 1, 0, 0, -1},     // down 2 below the floor
      {0, -1, 0, 2, 0, 0},     // up 1 pays the debt
      {100, 0, 0, 0, 102, 0},
  };
  for (const NudgeCase& c : members) {
    SetUp();
    gSelection[0][3] = gSelection[0][8] = 1;
    gChannelParams[0][3][CP_IN_FADER] = 200;
    gChannelParams[0][8][CP_IN_FADER] = c.start;
    gGangRemainder[0][8][CP_IN_FADER] = c.remainder;
    NudgeFader(0, 3, c.down, c.step);
    EXPECT_EQ(gChannelParams[0][8][CP_IN_FADER], c.value) << "start " << c.start;
    EXPECT_EQ(gGangRemainder[0][8][CP_IN_FADER], c.newRemainder) << "start " << c.start;
    EXPECT_EQ(gGangCount, 0);
    EXPECT_EQ(gSessionModified, 1);
  }
}

// 399 + 4 is 403; the grabbed fader stops at 400 and the 3 units over are dropped, whereas a gang
// member would keep them as its remainder.
TEST_F(SetParam, NudgeClampsTheGrabbedFaderAndPostsControlOut) {
  gChannelParams[0][4][CP_IN_FADER] = 399;
  NudgeFader(0, 4, 0, 1);
  EXPECT_EQ(gChannelParams[0][4][CP_IN_FADER], 400);
  EXPECT_EQ(gGangRemainder[0][4][CP_IN_FADER], 0);
  std::vector<ServiceCall> want = {{ServiceCall::CONTROL_OUT, 0, 0, 4, CP_IN_FADER, 400}};
  EXPECT_EQ(gRecorded, want);
}

TEST_F(SetParam, NudgeFollowsStripOrderAndFaderWordOfEachKind) {
  // NudgeFader takes a strip, not a channel: strip 0 now holds output channel 130, so the output's
  // fader word moves.
  gStripOrder[0][0] = 130;
  gStripOrder[0][130] = 0;
  NudgeFader(0, 0, 0, 0);
  EXPECT_EQ(gChannelParams[0][130][CP_OUT_FADER], 2);
  gStripOrder[0][5] = 150;  // a strip holding no channel
  NudgeFader(0, 5, 0, 0);
  NudgeFader(0, 121, 0, 2);
  EXPECT_EQ(gChannelParams[0][121][CP_RTN_FADER], 1);
}

TEST_F(SetParam, NudgeOfAGroupMasterSubOutputMovesItsAssignedChannels) {
  const int sub9 = FIRST_OUTPUT + 8;
  gChannelParams[0][0][CP_IN_ASSIGN_OUT9] = 1;
  gChannelParams[0][4][CP_IN_ASSIGN_OUT9] = 1;
  gChannelParams[0][122][CP_RTN_ASSIGN_OUT9] = 1;
  // The sub output still has its default destination here, which makes it a group master: channels
  // assigned to it move by the same 4 units, and input channel 1, unassigned, stays at 0.
  NudgeFader(0, sub9, 0, 1);
  EXPECT_EQ(gChannelParams[0][sub9][CP_OUT_FADER], 4);
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 4);
  EXPECT_EQ(gChannelParams[0][4][CP_IN_FADER], 4);
  EXPECT_EQ(gChannelParams[0][122][CP_RTN_FADER], 4);
  EXPECT_EQ(gChannelParams[0][1][CP_IN_FADER], 0);

  gChannelParams[0][sub9][CP_OUT_DEST] = 1;  // summed into main 1: not a group master
  NudgeFader(0, sub9, 0, 1);
  EXPECT_EQ(gChannelParams[0][0][CP_IN_FADER], 4);
}
