// Planes, default records, resets and value domains.
#include <cstring>

#include "model_fixture.h"

using ParamPlanes = ModelTest;

// Expected default of one word: foh applies to mixer 0, mon to the monitor mixers 1 and 24, the
// first and the last.
struct DefaultCase {
  int channel, word;
  int32_t foh, mon;
};

TEST_F(ParamPlanes, DefaultsOfEveryKindInFohAndMonitorMixers) {
  // The XY position packs two 16-bit halves: 10485920 is 160 * 65536 + 160, so both halves sit
  // midway in the range 0 to 320.
  const DefaultCase cases[] = {
      {0, CP_IN_TRIM, 320, 320},          {0, CP_IN_FADER, 0, 0},
      {0, CP_IN_PAN, 160, 160},           {119, CP_IN_EQ5_FREQ, 193, 193},
      {5, CP_IN_EQ4_FREQ, 133, 133},      {5, CP_IN_EQ3_FREQ, 103, 103},
      {5, CP_IN_EQ2_FREQ, 33, 33},        {5, CP_IN_EQ1_FREQ, 13, 13},
      {5, CP_IN_EQ1_WIDTH, 14, 14},       {5, CP_IN_EQ3_GAIN, 30, 30},
      {5, CP_IN_ASSIGN_OUT1, 1, 1},       {5, CP_IN_ASSIGN_OUT2, 0, 0},
      {5, CP_IN_AUX6_POST_FX, 1, 1},      {5, CP_IN_AUX3_PAN, 160, 160},
      {5, CP_IN_XY_POS, 10485920, 10485920},
      {5, CP_IN_COMP_RATIO, 2, 2},        {5, CP_IN_SOLO_OFFSET, 320, 320},
      {5, CP_IN_IOIH_GAIN, 30, 0},        {5, CP_IN_GATE_RELEASE, 28, 28},
      {120, CP_AUXM_FADER, 320, 320},     {125, CP_RTN_FADER, 0, 0},
      {121, CP_RTN_TRIM, 320, 320},       {121, CP_RTN_XY_POS, 10485920, 10485920},
      {126, CP_OUT_DEST, 1, 0},           {127, CP_OUT_DEST, 0, 0},
      {149, CP_OUT_PAN, 160, 160},        {149, CP_OUT_SOLO_OFFSET, 320, 320},
  };
  for (const DefaultCase& c : cases) {
    for (int m : {0, 1, 24}) {
      int32_t want = m == 0 ? c.foh : c.mon;
      EXPECT_EQ(gChannelParams[m][c.channel][c.word], want) << "mixer " << m << " ch " << c.channel << " word " << c.word;
      EXPECT_EQ(gStoredParams[m][c.channel][c.word], want) << "mixer " << m << " ch " << c.channel << " word " << c.word;
    }
  }
  // A -1 closes each default record: at word 164 for inputs, 103 for returns and 86 for outputs.
  // The next test shows that a reset copies nothing from that word on.
  EXPECT_EQ(gDefaultParams[DEFAULT_FOH][CK_INPUT][164], -1);
  EXPECT_EQ(gDefaultParams[DEFAULT_MON][CK_RETURN][103], -1);
  EXPECT_EQ(gDefaultParams[DEFAULT_FOH][CK_OUTPUT][86], -1);
}

TEST_F(ParamPlanes, ResetLeavesWordsFromTheTerminatorOnAndClearsRemainders) {
  // For each channel kind the pair covers the terminator's own word and the last word, 169.
  const int words[][2] = {{3, 164}, {3, 169}, {122, 103}, {122, 169}, {130, 86}, {130, 169}};
  for (auto& w : words) gChannelParams[7][w[0]][w[1]] = 77;
  gGangRemainder[7][3][CP_IN_FADER] = 5;
  gChannelParams[7][3][CP_IN_FADER] = 200;
  ResetAllMixersToDefaults();
  for (auto& w : words) EXPECT_EQ(gChannelParams[7][w[0]][w[1]], 77) << w[0] << "/" << w[1];
  EXPECT_EQ(gGangRemainder[7][3][CP_IN_FADER], 0);
  EXPECT_EQ(gChannelParams[7][3][CP_IN_FADER], 0);
}

// Resetting a monitor mixer restores its parameters but leaves its label, while resetting mixer 0
// also empties the labels of other mixers, here mixer 3.
TEST_F(ParamPlanes, MonitorMixerResetKeepsLabelsFohResetClearsAll) {
  std::strcpy(gChannelLabels[3][10], "Kick");
  // Index 151 lies past the 150 channels, so the label rows run further than the parameter rows.
  std::strcpy(gChannelLabels[0][151], "Verb");
  gChannelParams[3][10][CP_IN_FADER] = 300;
  ResetMixerToDefaults(3);
  EXPECT_STREQ(gChannelLabels[3][10], "Kick");
  EXPECT_EQ(gChannelParams[3][10][CP_IN_FADER], 0);
  gChannelParams[MIXER_FOH][FIRST_OUTPUT][CP_OUT_DEST] = 9;
  ResetMixerToDefaults(0);
  EXPECT_STREQ(gChannelLabels[3][10], "");
  EXPECT_STREQ(gChannelLabels[0][151], "");
  EXPECT_EQ(gChannelParams[MIXER_FOH][FIRST_OUTPUT][CP_OUT_DEST], 1);
}

TEST_F(ParamPlanes, PlaneGeometryAndLastWord) {
  // 25 mixers * 150 channels * 170 words give 637500 words, at 4 bytes each 2550000 bytes. One
  // mixer spans 150 * 170 = 25500 words, so the last word has index 24 * 25500 + 149 * 170 + 169 =
  // 637499.
  EXPECT_EQ(gPlaneWords, 637500u);
  EXPECT_EQ(gPlaneBytes, 2550000u);
  EXPECT_EQ(gLabelBytes, 93600u);
  EXPECT_EQ(&gChannelParams[24][149][169] - &gChannelParams[0][0][0], 637499);
  EXPECT_EQ(&gChannelParams[2][3][4] - &gChannelParams[0][0][0], 2 * 25500 + 3 * 170 + 4);
  EXPECT_EQ(gChannelKind[119], CK_INPUT);
  EXPECT_EQ(gChannelKind[120], CK_RETURN);
  EXPECT_EQ(gChannelKind[126], CK_OUTPUT);
  EXPECT_STREQ(MixerNames[0], "Mixer - FOH - Main");
  EXPECT_STREQ(MixerNames[24], "Mixer - Monitor 24");
}

// Just the exact value -1 is replaced; -2 survives, so this is no general clean-up of negative
// values.
TEST_F(ParamPlanes, ZeroUndefinedStoredParamsTurnsMinusOneIntoZero) {
  gStoredParams[4][3][164] = -1;
  gStoredParams[4][3][CP_IN_FADER] = -2;
  ZeroUndefinedStoredParams();
  EXPECT_EQ(gStoredParams[4][3][164], 0);
  EXPECT_EQ(gStoredParams[4][3][CP_IN_FADER], -2);
}

struct ClampCase {
  int mixer, channel, word;
  int32_t in, out;
};

TEST_F(ParamPlanes, ClampKeepsEveryWordInItsDomain) {
  // Many words move to the nearest bound, but some follow other rules. The solo offset accepts 0
  // or 200 to 398, so 100 becomes 200 while 0 stays. An unknown source in mixer 0 falls back to 0,
  // whereas mixers 1 and 2 cap it at 6 and 11. Each XY half is limited to 320 on its own.
  const ClampCase cases[] = {
      {0, 0, CP_IN_FADER, 401, 400},       {0, 0, CP_IN_FADER, -5, 0},
      {0, 0, CP_IN_FADER, 320, 320},       {0, 0, CP_IN_PAN, 999, 320},
      {0, 0, CP_IN_EQ2_FREQ, 0, 1},        {0, 0, CP_IN_EQ2_FREQ, 244, 243},
      {0, 0, CP_IN_KEY_LPF_FREQ, 0, 0},    {0, 0, CP_IN_EQ1_WIDTH, 30, 29},
      {0, 0, CP_IN_EQ1_GAIN, 61, 60},      {0, 0, CP_IN_COMP_RATIO, 21, 20},
      {0, 0, CP_IN_GATE_ATTACK, 121, 120}, {0, 0, CP_IN_GATE_RELEASE, 74, 73},
      {0, 0, CP_IN_GATE_FLOOR, 400, 320},  {0, 0, CP_IN_KEY_SOURCE, 121, 120},
      {0, 0, CP_IN_MODE, 7, 6},            {0, 0, CP_IN_PREFX, 3, 2},
      {0, 0, CP_IN_SOLO_OFFSET, 0, 0},     {0, 0, CP_IN_SOLO_OFFSET, 100, 200},
      {0, 0, CP_IN_SOLO_OFFSET, 399, 398}, {0, 0, 41, 5, 0},
      {0, 0, 164, -1, -1},                 {0, 0, CP_IN_XY_POS, (400 << 16) | 500, (320 << 16) | 320},
      {0, 0, CP_IN_XY_POS, (10 << 16) | 20, (10 << 16) | 20},
      {0, 0, CP_IN_SOURCE, 0x1080, 0x1080}, {0, 0, CP_IN_SOURCE, 0x1081, 0},
      {0, 0, CP_IN_SOURCE, 61, 0},         {0, 0, CP_IN_SOURCE, 0x3000, 0x3000},
      {1, 0, CP_IN_SOURCE, 7, 6},          {2, 0, CP_IN_SOURCE, 11, 11},
      {2, 0, CP_IN_SOURCE, 12, 11},        {0, 0, CP_IN_IOIH_GAIN, 5, 10},
      {3, 0, CP_IN_IOIH_GAIN, 0, 0},       {0, 0, CP_IN_IOIH_GAIN2, 21, 20},
      {1, 120, CP_RTN_SOURCE, 3, 2},       {2, 120, CP_RTN_SOURCE, 5, 4},
      {0, 120, CP_AUXM_DEST, 69, 68},      {0, 126, CP_OUT_DEST, 69, 68},
      {0, 134, CP_OUT_DEST, 255, 255},     {0, 134, CP_OUT_DEST, 256, 255},
      {MIXER_ALL_MON, 0, CP_IN_SOURCE, 7, 6},
  };
  for (const ClampCase& c : cases) {
    EXPECT_EQ(ClampParamWord(c.mixer, c.channel, c.word, c.in), c.out)
        << "mixer " << c.mixer << " ch " << c.channel << " word " << c.word << " in " << c.in;
    // The check reports 1 precisely when clamping would alter the value.
    EXPECT_EQ(CheckParamWord(c.mixer, c.channel, c.word, c.in), c.in == c.out ? 0 : 1);
  }
  // Each address is one past its limit, which fails whatever the value is.
  EXPECT_EQ(CheckParamWord(25, 0, 0, 0), 1);
  EXPECT_EQ(CheckParamWord(0, 150, 0, 0), 1);
  EXPECT_EQ(CheckParamWord(0, 0, 170, 0), 1);
}

TEST_F(ParamPlanes, EveryDefaultLiesInItsDomain) {
  for (int m : {0, 1, 2})
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      for (int p = 0; p < PARAM_COUNT; ++p)
        ASSERT_EQ(CheckParamWord(m, c, p, gChannelParams[m][c][p]), 0) << m << "/" << c << "/" << p;
}
