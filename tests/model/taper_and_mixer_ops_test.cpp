/*
 * Checks the conversions between parameter values, fader positions and MIDI values, then mixer
 * selection, copies between mixers and the sample format. The tests drive the model through its
 * globals: they set state, call an operation and read back parameters, labels, strip orders or
 * preferences. What an operation sent or redrew is read from gRecorded and gViewEvents, which are
 * emptied first where an earlier call could have filled them. The two fixtures pin different
 * state: one puts the standard fader law back afterwards, the other starts from 44100 Hz and 24
 * bits.
 */
#include <cstdio>
#include <cstring>

#include "ops_fixture.h"
#include "prefs/prefs.h"

namespace {
class TaperTest : public OpsTest {
 protected:
  void TearDown() override {
    // The law is global state that outlives a test, so the standard one goes back before the base
    // fixture tears down.
    SetFaderLaw(FL_STANDARD_LOG, 0);
    OpsTest::TearDown();
  }
  // A fader row with positions from 0 to travel and levels from 0 to 400.
  static TaperRow Fader(int travel) { return TaperRow{CK_INPUT, CP_IN_FADER, 0, travel, 0, 400}; }
};

TEST_F(TaperTest, StandardLogOnTwoHundredPixels) {
  SetFaderLaw(FL_STANDARD_LOG, 0);
  const TaperRow row = Fader(200);
  EXPECT_EQ(TaperValueToPosition(row, 320), 159);
  EXPECT_EQ(TaperValueToPosition(row, 176), 79);
  EXPECT_EQ(TaperValueToPosition(row, 400), 199);
  // Between 272 and 320 the position runs linearly from 58 % to 80 % of the travel.
  EXPECT_EQ(TaperValueToPosition(row, 272), 116);
  // Level 296 is halfway from 272 to 320. The positions there are 116 and 159, so half of the 43
  // pixels is 21.5, cut to 21.
  EXPECT_EQ(TaperValueToPosition(row, 296), 116 + 21);
}

TEST_F(TaperTest, EveryLawMapsItsBreakpointsAndZero) {
  // Each level pairs with the travelPercent entry of the same index. Zero is checked on its own,
  // and the others may be one off because the integer steps truncate.
  const int32_t levels[6] = {0, 176, 272, 320, 344, 400};
  for (int law = FL_STANDARD_LOG; law <= FL_CUSTOM; ++law) {
    SetFaderLaw(law, 0);
    const TaperRow row = Fader(1000);
    EXPECT_EQ(TaperPositionToValue(row, 0), 0) << law;
    for (int i = 1; i < 6; ++i) {
      const int32_t pos = 1000 * gFaderLawPresets[law].travelPercent[i] / 100;
      EXPECT_NEAR(TaperValueToPosition(row, levels[i]), pos, 1) << law << " " << i;
      EXPECT_NEAR(TaperPositionToValue(row, pos), levels[i], 1) << law << " " << i;
    }
  }
}

TEST_F(TaperTest, TheModelsStartAppliesTheLawInForce) {
  // The law a preferences load set takes effect at start-up.
  SetFaderLaw(FL_STANDARD_LOG, 0);
  // Sets the law number alone; gFaderTaper still holds the standard law until InitConsoleModel
  // applies the new one.
  gFaderLaw = FL_CONDENSED_LOG;
  InitConsoleModel();
  EXPECT_EQ(gFaderLaw, FL_CONDENSED_LOG);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(gFaderTaper.travelPercent[i], gFaderLawPresets[FL_CONDENSED_LOG].travelPercent[i]);
}

TEST_F(TaperTest, LinearParametersAndMidi) {
  const TaperRow pan{CK_INPUT, CP_IN_PAN, 10, 330, 0, 320};
  // Positions count from the start of the row: value 160 gives 160, not 170, although the row
  // begins at 10.
  EXPECT_EQ(TaperValueToPosition(pan, 160), 160);
  EXPECT_EQ(TaperPositionToValue(pan, 160), 160);
  const MidiTaperRule rule{CK_INPUT, CP_IN_PAN, 0, 320, 0, 127};
  EXPECT_EQ(ParamToMidiValue(rule, 320), 127);
  EXPECT_EQ(ParamToMidiValue(rule, 0), 0);
  // The expression truncates as it goes: 321000 / 127 is 2527, times 127 is 320929, and / 1000
  // leaves 320, the top of the range.
  EXPECT_EQ(MidiToParamValue(rule, 127), 321 * 1000 / 127 * 127 / 1000);
  const MidiTaperRule fader{CK_INPUT, CP_IN_FADER, 0, 400, 0, 127};
  // 58 % of 127 is 73.66 and the next 22 % is 27.94. Cut one by one they add up to 100, where
  // cutting the sum would give 101.
  EXPECT_EQ(ParamToMidiValue(fader, 320), 100);  // each step truncates: 73 + 27
  const MidiTaperRule wide{CK_INPUT, CP_IN_TRIM, 0, -0x30000, 0, 127};  // 120 by the marker
  EXPECT_EQ(ParamToMidiValue(wide, 120), 127);
}

TEST_F(TaperTest, ChoosingTheLawInForceStillRefreshes) {
  SetFaderLaw(FL_LINEAR, 1);
  gViewEvents.clear();
  // Damages the table in force, so the 68 below can only come from a second call that writes the
  // table again.
  gFaderTaper.travelPercent[2] = 1;
  SetFaderLaw(FL_LINEAR, 1);
  EXPECT_EQ(gFaderTaper.travelPercent[2], 68);
  EXPECT_GT(Count(VIEW_REDRAW_CHANGES), 0);
}

TEST_F(TaperTest, TimecodeRoutesOnlyOutputsThatExist) {
  // Set beforehand so that the routing can be seen to clear it while it switches on the
  // destination.
  gChannelParams[0][FIRST_OUTPUT + 3][CP_OUT_ROUTE5] = 1;
  RouteTimecodeOutput(3);
  EXPECT_EQ(gChannelParams[0][FIRST_OUTPUT + 3][CP_OUT_ROUTE5], 0);
  EXPECT_EQ(gChannelParams[0][FIRST_OUTPUT + 3][CP_OUT_DEST + 3], 1);
  gRecorded.clear();
  // Neither number names an output, so nothing may be recorded.
  RouteTimecodeOutput(40);
  RouteTimecodeOutput(-1);
  EXPECT_TRUE(gRecorded.empty());
}

TEST_F(TaperTest, MonitorLabelClearLeavesFohAlone) {
  std::strcpy(gChannelLabels[0][5], "Kick");
  std::strcpy(gChannelLabels[3][5], "Kick");
  std::strcpy(gChannelLabels[3][FIRST_RETURN + 1], "Rev");
  std::strcpy(gChannelLabels[3][CHANNEL_COUNT + 1], "RevM");
  // With no selection the whole mixer is cleared, including a label slot past CHANNEL_COUNT.
  ClearMixerLabels(3, 0);
  EXPECT_STREQ(gChannelLabels[0][5], "Kick");
  EXPECT_STREQ(gChannelLabels[3][5], "");
  EXPECT_STREQ(gChannelLabels[3][CHANNEL_COUNT + 1], "");
  std::strcpy(gChannelLabels[3][5], "Kick");
  Select(0, {5});
  ClearMixerLabels(0, 0);  // an FOH input label clears on every monitor mixer too
  EXPECT_STREQ(gChannelLabels[3][5], "");
}

// ---- Mixer selection, copy and sample format ----

class MixerOpsTest : public OpsTest {
 protected:
  // The format tests rely on these values: 48000 must be a change, and a refused bit depth must
  // leave 24.
  void SetUp() override {
    OpsTest::SetUp();
    gPrefs.sampleRate = 44100;
    gPrefs.bitResolution = 24;
  }
};

TEST_F(MixerOpsTest, RightsDecideTheMixer) {
  gNetworkMode = NET_MODE_REMOTE;
  // With monitor rights alone, asking for mixer 0 lands on mixer 1 instead of staying on 4.
  gOwnRights = UR_MON;
  gCurrentMixer = 4;
  SelectMixer(0);
  EXPECT_EQ(gCurrentMixer, 1);
  // A rights value of 7 ties the remote to mixer 7, whichever mixer is asked for.
  gOwnRights = 7;
  SelectMixer(12);
  EXPECT_EQ(gCurrentMixer, 7);
  EXPECT_EQ(MixerAllowed(8), 0);
}

TEST_F(MixerOpsTest, NumberKeysSelectTwoDigitMixers) {
  OnMixerNumberKey('1');
  OnMixerNumberKey('9');
  EXPECT_EQ(gCurrentMixer, 19);
  // The first digit waits in gMixerKeyTens for the second. 27 is past the last mixer, 24, so the
  // selection stays and the waiting digit is dropped.
  OnMixerNumberKey('2');
  OnMixerNumberKey('7');
  EXPECT_EQ(gCurrentMixer, 19);
  EXPECT_EQ(gMixerKeyTens, -1);
  OnMixerNumberKey('M');
  OnMixerNumberKey('0');
  OnMixerNumberKey('4');
  EXPECT_EQ(gCurrentMixer, 4);
}

TEST_F(MixerOpsTest, MixerChangeKeepsTheHotStripPosition) {
  gHotStrip = 10;
  // Channels 10 and 11 trade places on mixer 2, so the hot strip has to move to 11 to stay on
  // channel 10.
  gStripOrder[2][10] = 11;
  gStripOrder[2][11] = 10;
  SelectMixer(2);
  EXPECT_EQ(gStripOrder[2][gHotStrip], 10);  // the hot channel found again at its new place
}

TEST_F(MixerOpsTest, JumpToKindWithShiftAndAlt) {
  gHotStrip = 130;
  gShiftLatch = 1;
  JumpToChannelKind(CK_INPUT);  // an output was hot: the first input
  EXPECT_EQ(gHotStrip, 0);
  SelectHotChannel(6, 0, VIEW_NONE);
  gShiftLatch = 1;
  JumpToChannelKind(CK_INPUT);
  EXPECT_EQ(gHotStrip, 7);
  // Leaves the inputs while channel 7 is hot, which is what the Alt jump below returns to.
  JumpToChannelKind(CK_OUTPUT);
  gAltLatch = 1;
  JumpToChannelKind(CK_INPUT);  // the input remembered when leaving inputs
  EXPECT_EQ(gHotStrip, 7);
}

TEST_F(MixerOpsTest, CopyFadersToAllMonMixers) {
  gCurrentMixer = 3;
  gChannelParams[3][2][CP_IN_FADER] = 111;
  gChannelParams[3][130][CP_OUT_PAN] = 99;
  // Target 26 stands for the monitor mixers together; mixer 0 keeps its own values.
  CopyFadersPansTo(3, 26);
  for (int m = 1; m < MIXER_COUNT; ++m) {
    if (m == 3) continue;
    EXPECT_EQ(gChannelParams[m][2][CP_IN_FADER], 111) << m;
    EXPECT_EQ(gChannelParams[m][130][CP_OUT_PAN], 99) << m;
  }
  EXPECT_NE(gChannelParams[0][2][CP_IN_FADER], 111);
  for (const ServiceCall& c : gRecorded) EXPECT_NE(c.kind, ServiceCall::CONTROL_OUT);
}

TEST_F(MixerOpsTest, DuplicateEachSectionFromAnotherMixer) {
  struct Case {
    void (*copy)(int, int);
    int channel, word;
    bool copied;
  } cases[] = {
      {CopyEqFrom, 5, CP_IN_EQ1_GAIN, true},          {CopyEqFrom, 5, CP_IN_GATE_ON, false},
      {CopyDynamicsFrom, 5, CP_IN_COMP_THRESHOLD, true}, {CopyDynamicsFrom, 121, CP_RTN_TRIM, false},
      {CopyFadersPansFrom, 121, CP_RTN_FADER, true},  {CopySourcesFrom, 5, CP_IN_SOURCE, true},
  };
  gCurrentMixer = 2;
  for (const Case& c : cases) {
    // Starts each case from defaults, so a value copied by the case before cannot pass for this
    // one's.
    ResetAllMixersToDefaults();
    gChannelParams[4][c.channel][c.word] = 1;
    const int32_t before = gChannelParams[2][c.channel][c.word];
    c.copy(4, 2);
    EXPECT_EQ(gChannelParams[2][c.channel][c.word], c.copied ? 1 : before) << c.word;
  }
  // Sources are refused from or into FOH; other values fit the target's domain.
  gChannelParams[0][5][CP_IN_SOURCE] = 3;
  gChannelParams[2][5][CP_IN_SOURCE] = 0;
  // FOH holds 3 here, but the refused copy leaves the 0 in place.
  CopySourcesFrom(0, 2);
  EXPECT_EQ(gChannelParams[2][5][CP_IN_SOURCE], 0);
  gChannelParams[2][5][CP_IN_SOURCE] = 11;
  CopySourcesTo(2, 1);  // MON 1 takes taps 0-6 only
  EXPECT_EQ(gChannelParams[1][5][CP_IN_SOURCE], 6);
}

TEST_F(MixerOpsTest, CopyOnlyTheSelectedChannels) {
  Select(0, {7});
  gChannelParams[5][7][CP_IN_FADER] = 33;
  // Channel 8 differs in the source as well, so only the selection can keep it from being copied.
  gChannelParams[5][8][CP_IN_FADER] = 33;
  CopyFadersPansFrom(5, 0);
  EXPECT_EQ(gChannelParams[0][7][CP_IN_FADER], 33);
  EXPECT_NE(gChannelParams[0][8][CP_IN_FADER], 33);
}

TEST_F(MixerOpsTest, StripOrderCopiesTellTheRemotesPerTarget) {
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  gStripOrder[0][0] = 1;
  gStripOrder[0][1] = 0;
  CopyStripOrderTo(0, 25);
  int sent = 0;
  for (const ServiceCall& c : gRecorded) sent += c.type == NM_SET_CHANNEL_ORDER;
  // Target 25 reaches the 24 mixers other than the source, with one message for each.
  EXPECT_EQ(sent, 24);
  EXPECT_EQ(gStripOrder[24][0], 1);
}

TEST_F(MixerOpsTest, CopyMenuGreysTheCurrentMixerAndFohForSources) {
  gCurrentMixer = 0;
  gModelPopupHook = [](HMENU menu, int, int) {
    EXPECT_NE(GetMenuState(menu, 11, MF_BYPOSITION) & MF_GRAYED, 0u);  // Copy Src-Ins To, FOH current
    HMENU dupSources = GetSubMenu(menu, 2);
    EXPECT_NE(GetMenuState(dupSources, 19650, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(dupSources, 19651, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // The returned id acts as the user's choice: 19800 plus mixer 3, whose strip order then
    // arrives on the current mixer 0.
    return 19800 + 3;
  };
  gStripOrder[3][0] = 2;
  gStripOrder[3][2] = 0;
  ShowMixerCopyMenu();
  EXPECT_EQ(gStripOrder[0][0], 2);
}

TEST_F(MixerOpsTest, CustomRateIsClampedToItsRange) {
  gModelPromptHook = [](const char*, char* text, int maxLength) {
    EXPECT_EQ(maxLength, 6);
    // Six characters and the terminator fill the 7 bytes. Returning 0 accepts the text, and 2000
    // is raised to 3000.
    std::snprintf(text, 7, "%s", "2000");
    return 0;
  };
  PromptCustomSampleRate();
  EXPECT_EQ(gPrefs.sampleRate, 3000);
}

TEST_F(MixerOpsTest, SampleRateAndBitDepth) {
  SetSampleRate(48000);
  EXPECT_EQ(gPrefs.sampleRate, 48000);
  EXPECT_EQ(gEngineRate, 48000u);
  EXPECT_EQ(gSessionModified, 1);
  // Cleared so that setting the same rate again can show that it does not mark the session as
  // changed.
  gSessionModified = 0;
  SetSampleRate(48000);
  EXPECT_EQ(gSessionModified, 0);
  SetSampleRate(2000);
  EXPECT_EQ(gPrefs.sampleRate, 3000);
  SetSampleRate(500000);
  EXPECT_EQ(gPrefs.sampleRate, 400000);
  SetBitDepth(18);
  EXPECT_EQ(gPrefs.bitResolution, 24);
  SetBitDepth(16);
  EXPECT_EQ(gPrefs.bitResolution, 16);
  EXPECT_EQ(gEngineBits, 16);
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  SetDither(1);
  EXPECT_EQ(gEngineDither, 1);
  ASSERT_FALSE(gRecorded.empty());
  EXPECT_EQ(gRecorded.back().type, NM_SET_DITHER);
  // The dither setting sits in the global engine state, so it is switched off again for later
  // tests.
  SetDither(0);
}
}  // namespace
