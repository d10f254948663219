// Scene recall with the engine stopped: each scope flag against the kind tables, the FX
// switches, widened mutes, solos, partial sets, strip orders, labels and the selection, the
// plug-in block with fake plug-ins, and the recalls that change nothing.
#include <algorithm>
#include <set>

#include "mix_file_fixture.h"
#include "fxhost/fx_kit.h"
#include "scene_fixture.h"

namespace {

struct HostSend {
  int32_t type;
  NetMessageArgs args;
  std::string text;
};
std::vector<HostSend> gHostSends;

class SceneRecallTest : public MixFileTest {
 protected:
  void SetUp() override {
    MixFileTest::SetUp();
    ClearSelection();
    gSoloFollow = 0;
    gRecallScope = {};
    gRecallBusy = 0;
    EmptySceneRamps();
    std::snprintf(gSessionPath, sizeof(gSessionPath), "%s", Path("Show.mxs").c_str());
    std::filesystem::create_directories(dir_ / "Scenes");
    gSceneCount = 0;
    AddScene("A");
    AddScene("B");
    SelectSceneRow(0);
    gHostSends.clear();
    gSendToHostHook = [](int32_t type, const NetMessageArgs& args) {
      gHostSends.push_back({type, args, args.S2 ? args.S2 : ""});
    };
  }
  void TearDown() override {
    gSendToHostHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gSoloFollow = 0;
    ClearSelection();
    MixFileTest::TearDown();
  }
  static void AddScene(const char* name) {
    SceneRecord& r = gSceneTable[gSceneCount];
    std::memset(&r, 0xFF, sizeof(r));
    r.used = 1;
    std::memset(r.name, 0, sizeof(r.name));
    std::snprintf(r.name, SCENE_NAME_CHARS, "%s", name);
    ++gSceneCount;
    gSceneTable[gSceneCount].used = SCENE_END_RECORD;
  }
  void WriteScene(const char* name, const SceneFixture& f) {
    WriteBytes((dir_ / "Scenes" / (std::string(name) + ".scn")).string(), f.Build());
  }
  // A scene that holds the live console with the given changes.
  static SceneFixture LiveScene(std::vector<int> flags) {
    SceneFixture f;
    auto plane = std::make_shared<std::vector<int32_t>>(&gChannelParams[0][0][0], &gChannelParams[0][0][0] + gPlaneWords);
    f.param = [plane](int m, int fc, int p) { return (*plane)[(static_cast<size_t>(m) * CHANNEL_COUNT + fc) * PARAM_COUNT + p]; };
    f.label = [](int m, int fl) { return std::string(gChannelLabels[m][fl]); };
    f.order = [](int m, int i) { return gStripOrder[m][i]; };
    f.flags = std::move(flags);
    planes_ = plane;
    return f;
  }
  static int32_t& Scene(int m, int c, int p) { return (*planes_)[(static_cast<size_t>(m) * CHANNEL_COUNT + c) * PARAM_COUNT + p]; }
  // A valid value of the word other than the live one (the live one when the domain has no other).
  static int32_t Differing(int m, int c, int p) {
    const int32_t live = gChannelParams[m][c][p];
    for (int32_t v : {live + 1, live - 1, 1, 0, 2, 0x00A000A0}) {
      const int32_t k = ClampParamWord(m, c, p, v);
      if (k != live && k != -1) return k;
    }
    return live;
  }
  static inline std::shared_ptr<std::vector<int32_t>> planes_;
};

constexpr int kChannels[] = {3, FIRST_RETURN + 1, FIRST_OUTPUT + 4};

// Each scope flag alone recalls exactly the parameters its table rows name, on every kind.
TEST_F(SceneRecallTest, EachFlagRecallsWhatTheKindTablesName) {
  std::set<int> flags;
  for (int kind = 0; kind < CHANNEL_KIND_COUNT; ++kind)
    for (int p = 0; p < PARAM_COUNT; ++p) {
      const RecallRule& r = SceneRecallRule(kind, p);
      if (r.cls == RCL_NEVER) continue;
      flags.insert(r.flag);
      if (r.altFlag >= 0) flags.insert(r.altFlag);
    }
  ASSERT_GE(flags.size(), 40u);
  const std::vector<int32_t> live(&gChannelParams[0][0][0], &gChannelParams[0][0][0] + gPlaneWords);
  std::vector<char> liveLabels(&gChannelLabels[0][0][0], &gChannelLabels[0][0][0] + sizeof(gChannelLabels));
  for (int flag : flags) {
    SCOPED_TRACE(flag);
    SceneFixture f = LiveScene({RECALL_MIXER_FIRST, flag});
    f.label = [](int, int fl) { return "Scene " + std::to_string(fl); };
    f.color = 6;
    for (int c : kChannels)
      for (int p = 0; p < PARAM_COUNT; ++p) Scene(0, c, p) = Differing(0, c, p);
    WriteScene("A", f);
    ASSERT_EQ(RecallScene(-1, 0, 0), 0);
    for (int c : kChannels) {
      const int kind = gChannelKind[c];
      for (int p = 0; p < PARAM_COUNT; ++p) {
        const RecallRule& r = SceneRecallRule(kind, p);
        const size_t at = (static_cast<size_t>(c)) * PARAM_COUNT + p;
        const bool named = r.flag == flag || r.altFlag == flag;
        // FX switches wait for a patch with effects; labels are no values.
        const bool recalled = named && r.cls != RCL_LABEL && !(r.effects & (RFX_FX_PRE | RFX_FX_POST));
        EXPECT_EQ(gChannelParams[0][c][p], recalled ? Scene(0, c, p) : live[at]) << "channel " << c << " word " << p;
        EXPECT_EQ(gChannelParams[1][c][p], live[static_cast<size_t>(CHANNEL_COUNT) * PARAM_COUNT + at]);
        if (named && r.cls == RCL_LABEL) {
          const int slot = (r.effects & RFX_AUX_LABEL) ? c + 30 : c;
          EXPECT_EQ(std::string(gChannelLabels[0][slot]), "Scene " + std::to_string(slot));
          EXPECT_EQ(gLabelColors[0][c], 6);
        }
      }
    }
    EXPECT_EQ(gSessionModified, 1);
    // Back to the live console for the next flag.
    std::memcpy(gChannelParams, live.data(), sizeof(ParamPlane));
    std::memcpy(gStoredParams, live.data(), sizeof(ParamPlane));
    std::memcpy(gChannelLabels, liveLabels.data(), liveLabels.size());
    for (auto& row : gLabelColors) std::fill(std::begin(row), std::end(row), -1);
  }
}

TEST_F(SceneRecallTest, FxSwitchesFollowAPatchWithEffectsAndZeroComesBackAsOn) {
  Place(0, 0, 7, 0, 1, 3);
  gChannelParams[0][7][CP_IN_PREFX] = gStoredParams[0][7][CP_IN_PREFX] = 2;
  SceneFixture f = LiveScene({RECALL_MIXER_FIRST, 201, 202});
  Scene(0, 7, CP_IN_PREFX) = 0;
  Scene(0, 7, CP_IN_POSTFX) = 1;  // the live post patch is empty: left alone
  WriteScene("A", f);
  ASSERT_EQ(RecallScene(0, 0, 0), 0);
  EXPECT_EQ(gChannelParams[0][7][CP_IN_PREFX], 1);
  EXPECT_EQ(gChannelParams[0][7][CP_IN_POSTFX], 0);
}

TEST_F(SceneRecallTest, MutesWidenByTheirLatchAndSolosFollowSoloFollow) {
  // FOH input 2 latched: every mixer; MON 1 input 3 latched: the MON mixers; MON 2 not widened.
  gChannelParams[0][2][CP_IN_MUTE_THRU] = gChannelParams[1][3][CP_IN_MUTE_THRU] = gChannelParams[2][4][CP_IN_MUTE_THRU] = 1;
  // The scene was stored with the latches: the widened mutes lie in every mixer they covered.
  // Only FOH, MON 1 and MON 2 take part, yet the widened ones reach every mixer they cover.
  SceneFixture f = LiveScene({143, 142, RECALL_MIXER_FIRST, RECALL_MIXER_FIRST + 1, RECALL_MIXER_FIRST + 2});
  for (int m = 0; m < MIXER_COUNT; ++m) {
    Scene(m, 2, CP_IN_MUTE) = 1;
    Scene(m, 3, CP_IN_MUTE) = m >= 1 ? 1 : 0;
  }
  Scene(2, 4, CP_IN_MUTE) = 1;
  Scene(0, 9, CP_IN_SOLO) = Scene(0, 10, CP_IN_SOLO) = 1;
  WriteScene("A", f);
  gSoloFollow = 1;
  ASSERT_EQ(RecallScene(0, 0, 0), 0);
  for (int m = 0; m < MIXER_COUNT; ++m) {
    EXPECT_EQ(gChannelParams[m][2][CP_IN_MUTE], 1) << m;
    EXPECT_EQ(gChannelParams[m][3][CP_IN_MUTE], m >= 1 ? 1 : 0) << m;
    EXPECT_EQ(gChannelParams[m][4][CP_IN_MUTE], m == 2 ? 1 : 0) << m;
  }
  EXPECT_EQ(gChannelParams[0][9][CP_IN_SOLO], 0) << "solo-follow keeps the solos";
  gSoloFollow = 0;
  ASSERT_EQ(RecallScene(0, 0, 0), 0);
  EXPECT_EQ(gChannelParams[0][9][CP_IN_SOLO], 1);
  EXPECT_EQ(gChannelParams[0][10][CP_IN_SOLO], 1);
}

TEST_F(SceneRecallTest, PartialSetsFlag195StripOrderLabelsAndTheSelection) {
  std::vector<int> flags = {145, 194, 203};
  for (int m = 0; m < MIXER_COUNT; ++m) flags.push_back(RECALL_MIXER_FIRST + m);
  for (bool foh : {false, true}) {
    SCOPED_TRACE(foh);
    std::vector<int> with = flags;
    if (foh) with.push_back(195);
    SceneFixture f = LiveScene(with);
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int c : {1, 2, 5}) Scene(m, c, CP_IN_FADER) = 77;
    f.partialCount = 2;
    f.partials = {{0, 1}, {3, 2}};
    f.order = [](int m, int i) { return m == 3 ? 149 - i : i; };
    f.label = [](int m, int fl) { return m == 3 && fl == 2 ? "Sax" : ""; };
    WriteScene("A", f);
    gSelection[6][6] = 1;
    gSelectionCount = 1;
    ASSERT_EQ(RecallScene(0, 0, 0), 0);
    EXPECT_EQ(gChannelParams[0][1][CP_IN_FADER], 77);
    EXPECT_EQ(gChannelParams[3][2][CP_IN_FADER], 77);
    EXPECT_EQ(gChannelParams[3][1][CP_IN_FADER] == 77, foh);
    EXPECT_EQ(gChannelParams[5][1][CP_IN_FADER] == 77, foh) << "the FOH marks apply to every mixer";
    EXPECT_NE(gChannelParams[0][5][CP_IN_FADER], 77) << "outside the partial set";
    EXPECT_EQ(gStripOrder[3][0], 149);
    EXPECT_EQ(gStripOrder[0][0], 0);
    EXPECT_STREQ(gChannelLabels[3][2], "Sax");
    EXPECT_EQ(gSelectionCount, 0) << "a recall without flag 193 clears the selection";
    // Flag 193 (or Ctrl) selects the partial channels.
    ASSERT_EQ(RecallScene(0, 0, 1), 0);
    EXPECT_EQ(gSelectionCount, 2);
    EXPECT_EQ(gSelection[0][1], 1);
    EXPECT_EQ(gSelection[3][2], 1);
    EXPECT_EQ(gSelectionMultiMixer, 1);
    ClearSelection();
    InitConsoleModel();
  }
}

// The plug-in block with fake plug-ins: an equal list keeps its instances and takes its states;
// another list rebuilds the patch; a plug-in the console lacks is skipped; marks of the partial
// set hold per mixer.
TEST_F(SceneRecallTest, PlugInPatchesAreKeptWhenEqualAndRebuiltOtherwise) {
  fxkit::Install(3);
  const int32_t kept0 = AppendPreFx(0, 4, 0), kept1 = AppendPreFx(0, 4, 1);
  AppendPreFx(0, 5, 2);
  AppendPostFx(2, 6, 1);
  fxkit::calls.clear();
  SceneFixture f = LiveScene({132, 133, RECALL_MIXER_FIRST, RECALL_MIXER_FIRST + 2});
  f.fx = {{0, 0, 4, 0, 0, 90, "fake 0", "s0"},  // equal, found by name in any case
          {0, 0, 4, 1, 7, 91, "Fake 1", "s1"},  // stored at another index: found by name
          {0, 0, 5, 0, 1, 92, "Fake 1", "t0"},
          {0, 0, 5, 2, 4, 93, "Missing", "t1"},  // slots may rise with gaps
          {0, 0, 5, 3, 0, 94, "Fake 0", "t2"}};
  // Mixer 2 channel 6 has no lists: its post patch empties.
  WriteScene("A", f);
  gSetStates.clear();
  ASSERT_EQ(RecallScene(0, 0, 0), 0);
  EXPECT_EQ(gFxPrePatches[0][4].slot[0].instance, kept0);
  EXPECT_EQ(gFxPrePatches[0][4].slot[1].instance, kept1);
  EXPECT_EQ(gFxPrePatches[0][5].slot[0].choice, 1);
  EXPECT_EQ(gFxPrePatches[0][5].slot[1].choice, 0);
  EXPECT_EQ(gFxPrePatches[0][5].slot[2].choice, -1);
  EXPECT_EQ(gFxPostPatches[2][6].slot[0].choice, -1);
  ASSERT_EQ(gSetStates.size(), 4u);
  EXPECT_EQ(gSetStates[0].state, "s0");
  EXPECT_EQ(gSetStates[0].instance, kept0);
  EXPECT_EQ(gSetStates[1].state, "s1");
  EXPECT_EQ(gSetStates[2].state, "t0");
  EXPECT_EQ(gSetStates[2].instance, gFxPrePatches[0][5].slot[0].instance);
  EXPECT_EQ(gSetStates[3].state, "t2");
  EXPECT_EQ(gSetStates[3].choice, 0);

  // A partial scene applies plug-ins only where each mixer's own marks say.
  f.partialCount = 1;
  f.partials = {{2, 9}};
  f.fx = {{0, 0, 4, 0, 2, 1, "Fake 2", "u"}};
  f.flags.push_back(195);
  WriteScene("A", f);
  ASSERT_EQ(RecallScene(0, 0, 0), 0);
  EXPECT_EQ(gFxPrePatches[0][4].slot[0].choice, 0) << "FOH input 5 is not marked";
  fxkit::Remove();
}

TEST_F(SceneRecallTest, RecallsThatChangeNothing) {
  SceneFixture f = LiveScene({145, 132, 194, 203, RECALL_MIXER_FIRST});
  Scene(0, 1, CP_IN_FADER) = 12;
  f.fx = {{0, 1, 1, 0, 0, 0, "x", "y"}};
  std::vector<uint8_t> bytes = f.Build();
  SceneFixture::At(bytes, 4200 + 16 + 2550000 + 16 + 16 + 8, 9);  // an entry of another channel
  WriteBytes((dir_ / "Scenes" / "A.scn").string(), bytes);
  gSelection[4][4] = 1;
  gSelectionCount = 1;
  const ConsoleSnapshot before = ConsoleSnapshot::Take();
  // A nested recall, asked for while the first shows its message, is turned away at once.
  static int32_t nested = -1;
  gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
    gMixBoxes.push_back(text);
    nested = RecallScene(1, 0, 0);
    return 0;
  };
  gMixBoxes.clear();
  EXPECT_EQ(RecallScene(0, 0, 0), 1);
  EXPECT_EQ(gMixBoxes, std::vector<std::string>{FileMessageText(FMSG_FORMAT)});
  EXPECT_EQ(nested, 1);
  EXPECT_TRUE(ConsoleSnapshot::Take() == before);
  EXPECT_EQ(gSelectionCount, 1);
  EXPECT_EQ(gSceneRampCount, 0u);
  EXPECT_EQ(gRecallBusy, 0);
  EXPECT_EQ(gSessionModified, 0);

  // No current scene, the end row, a missing file.
  gMixBoxes.clear();
  SelectSceneRow(-1);
  EXPECT_EQ(RecallScene(-1, 0, 0), 1);
  SelectSceneRow(2);
  EXPECT_EQ(RecallScene(-1, 0, 0), 1);
  EXPECT_EQ(RecallScene(1, 0, 0), 1);
  EXPECT_EQ(gMixBoxes, (std::vector<std::string>{"No Currently Selected Item(s)!", FileMessageText(FMSG_OPEN)}));
  EXPECT_TRUE(ConsoleSnapshot::Take() == before);

  // A remote asks the host and recalls nothing itself.
  gNetworkMode = NET_MODE_REMOTE;
  EXPECT_EQ(RecallScene(1, 1, 1), 0);
  ASSERT_EQ(gHostSends.size(), 1u);
  EXPECT_EQ(gHostSends[0].type, NM_RECALL_SCENE_REQ);
  EXPECT_EQ(gHostSends[0].args.A, 1);
  EXPECT_EQ(gHostSends[0].args.B, 1);
  EXPECT_EQ(gHostSends[0].args.C, 1);
  EXPECT_EQ(gHostSends[0].text, "B");
  EXPECT_TRUE(ConsoleSnapshot::Take() == before);
}

}  // namespace
