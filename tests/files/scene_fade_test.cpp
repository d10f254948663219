// Scene recalls while the engine runs on stepped virtual devices: values glide in steps the
// engine's cycles clock, switches flip when the fade ends, at-once words change during the
// recall, and a second scene recalled over the first one's ramps replaces or cancels them.
#include <filesystem>
#include <unistd.h>

#include "engine/engine_fixture.h"
#include "scene_fixture.h"

namespace {

class SceneFadeTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    EmptySceneRamps();
    gRecallScope = {};
    gCurrentMixer = 0;
    gStartupComplete = 1;
    dir_ = std::filesystem::temp_directory_path() / ("kuv_scene_fade_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Scenes");
    std::snprintf(gSessionPath, sizeof(gSessionPath), "%s/Show.mxs", dir_.c_str());
    if (gSceneTable == nullptr) AllocSceneTable();
    ClearSceneTable();
    gSceneCount = 0;
    for (const char* name : {"A", "B", "C"}) {
      SceneRecord& r = gSceneTable[gSceneCount++];
      r.used = 1;
      std::memset(r.name, 0, sizeof(r.name));
      std::snprintf(r.name, SCENE_NAME_CHARS, "%s", name);
    }
    SelectSceneRow(0);
  }
  void TearDown() override {
    EngineTest::TearDown();
    EmptySceneRamps();
    gSessionPath[0] = '\0';
    gStartupComplete = 0;
    std::filesystem::remove_all(dir_);
  }

  // The engine at 48,000 Hz with 32-frame blocks.
  static void Start48k() {
    gEngineRate = 48000;
    gPrefs.outBufferSize = gPrefs.inBufferSize = 32;
    Start();
  }
  // One engine cycle and the ramp run it asks for.
  static void Cycle() {
    gUi.clear();
    VirtualRunBlock();
    for (const UiRecord& r : Records("post"))
      if (r.a == static_cast<int>(WMU_SCENE_RAMP_STEP)) {
        RunSceneRamps();
        break;
      }
  }
  static void Cycles(int n) {
    for (int i = 0; i < n; ++i) Cycle();
  }
  // A scene of the live console with the given words changed on FOH.
  void WriteScene(const char* name, std::vector<int> flags, int32_t fadeMs,
                  std::vector<std::tuple<int, int, int32_t>> words) {
    SceneFixture f;
    auto plane = std::make_shared<std::vector<int32_t>>(&gChannelParams[0][0][0], &gChannelParams[0][0][0] + gPlaneWords);
    for (const auto& [c, p, v] : words) (*plane)[static_cast<size_t>(c) * PARAM_COUNT + p] = v;
    f.param = [plane](int m, int fc, int p) { return (*plane)[(static_cast<size_t>(m) * CHANNEL_COUNT + fc) * PARAM_COUNT + p]; };
    f.flags = std::move(flags);
    f.flags.push_back(RECALL_MIXER_FIRST);
    f.fadeMs = fadeMs;
    const std::vector<uint8_t> bytes = f.Build();
    FILE* out = std::fopen((dir_ / "Scenes" / (std::string(name) + ".scn")).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  static int32_t Live(int c, int p) { return gChannelParams[0][c][p]; }

  std::filesystem::path dir_;
};

TEST_F(SceneFadeTest, AFadeGlidesInEngineCyclesAndSwitchesFlipWhenItEnds) {
  Set(0, 4, CP_IN_FADER, 0);
  Set(0, 4, CP_IN_MUTE, 0);
  Set(0, 4, CP_IN_SOURCE, 0);
  Start48k();
  // 200 ms at 48,000 Hz: 9,600 samples, 300 cycles of 32 frames; 300 steps of one.
  WriteScene("A", {128, 143, 145}, 200, {{4, CP_IN_FADER, 300}, {4, CP_IN_MUTE, 1}, {4, CP_IN_SOURCE, 3}});
  ASSERT_EQ(RecallScene(-1, 0, 0), 0);
  EXPECT_EQ(Live(4, CP_IN_SOURCE), 3) << "an at-once word changes during the recall";
  EXPECT_EQ(Live(4, CP_IN_FADER), 0);
  EXPECT_EQ(gSceneRampState, 1);
  Cycles(150);
  EXPECT_GT(Live(4, CP_IN_FADER), 100);
  EXPECT_LT(Live(4, CP_IN_FADER), 200);
  EXPECT_EQ(Live(4, CP_IN_MUTE), 0) << "a switch waits for the end of the fade";
  Cycles(152);
  EXPECT_EQ(Live(4, CP_IN_FADER), 300);
  EXPECT_EQ(gEngineParams[0][4][CP_IN_FADER], 300);
  EXPECT_EQ(Live(4, CP_IN_MUTE), 1);
  Cycles(2);
  EXPECT_EQ(gSceneRampState, 0);

  // Alt: the same scene at once.
  SetChannelParam(0, 4, CP_IN_FADER, 0, 0);
  SetChannelParam(0, 4, CP_IN_MUTE, 0, 0);
  ASSERT_EQ(RecallScene(0, 1, 0), 0);
  EXPECT_EQ(Live(4, CP_IN_FADER), 300);
  EXPECT_EQ(Live(4, CP_IN_MUTE), 1);
  EXPECT_EQ(gSceneRampCount, 0u);
}

TEST_F(SceneFadeTest, SceneBOverARunningFadeReplacesOrCancelsOnlyWhatDiffers) {
  for (int c : {4, 5, 6}) Set(0, c, CP_IN_FADER, 0);
  Start48k();
  WriteScene("A", {145}, 200, {{4, CP_IN_FADER, 300}, {5, CP_IN_FADER, 300}, {6, CP_IN_FADER, 300}});
  ASSERT_EQ(RecallScene(0, 0, 0), 0);
  Cycles(100);
  const int32_t now = gEngineParams[0][5][CP_IN_FADER];
  ASSERT_GT(now, 50);
  ASSERT_LT(now, 250);
  // B: input 4 down to 0 over B's fade (its ramp is replaced); inputs 5 and 6 hold the values
  // they have now, so A's ramps on them run on to A's target.
  WriteScene("B", {145}, 100, {{4, CP_IN_FADER, 0}, {5, CP_IN_FADER, now}, {6, CP_IN_FADER, now}});
  ASSERT_EQ(RecallScene(1, 0, 0), 0);
  Cycles(10);
  // C at once: input 5 jumps to 50 and its ramp stops; the others equal C and run on.
  WriteScene("C", {145}, 100, {{4, CP_IN_FADER, Live(4, CP_IN_FADER)}, {5, CP_IN_FADER, 50},
                               {6, CP_IN_FADER, Live(6, CP_IN_FADER)}});
  ASSERT_EQ(RecallScene(2, 1, 0), 0);
  EXPECT_EQ(Live(5, CP_IN_FADER), 50);
  EXPECT_GT(Live(4, CP_IN_FADER), 0);
  EXPECT_LT(Live(6, CP_IN_FADER), 300);
  Cycles(400);
  EXPECT_EQ(Live(4, CP_IN_FADER), 0);
  EXPECT_EQ(Live(5, CP_IN_FADER), 50);
  EXPECT_EQ(Live(6, CP_IN_FADER), 300);
  EXPECT_EQ(gSceneRampState, 0);
}

// With the engine running every class keeps its documented behaviour: at-once words change
// during the recall, fades and switches go to the ramp table (switches with no step), and the
// words no flag names stay.
TEST_F(SceneFadeTest, ClassesWhileTheEngineRuns) {
  Start48k();
  struct Row {
    int kind, param, flag;
    RecallClass cls;
  };
  // Rows at the edges of the documented tables.
  const Row rows[] = {
      {CK_INPUT, CP_IN_SOURCE, 128, RCL_AT_ONCE},   {CK_INPUT, CP_IN_SWAP, 128, RCL_FADE},
      {CK_INPUT, CP_IN_MODE, 128, RCL_AT_ONCE},     {CK_INPUT, CP_IN_EQ_LOCUT_FREQ, 129, RCL_FADE},
      {CK_INPUT, CP_IN_EQ_HICUT_ON, 129, RCL_SWITCH}, {CK_INPUT, CP_IN_KEY_LISTEN, 131, RCL_AT_ONCE},
      {CK_INPUT, CP_IN_GATE_ON, 130, RCL_SWITCH},   {CK_INPUT, 41, -1, RCL_NEVER},
      {CK_INPUT, CP_IN_AUX1_LEVEL, 139, RCL_FADE},  {CK_INPUT, CP_IN_AUX6_POST_FX, 134, RCL_SWITCH},
      {CK_INPUT, CP_IN_ASSIGN_OUT36, 140, RCL_AT_ONCE}, {CK_INPUT, CP_IN_XY_NODE8_CANCEL, 141, RCL_SWITCH},
      {CK_INPUT, CP_IN_MUTE_THRU, -1, RCL_NEVER},   {CK_INPUT, CP_IN_IOIH_PAD, 128, RCL_SWITCH},
      {CK_RETURN, CP_AUXM_PAN, 147, RCL_FADE},      {CK_RETURN, CP_AUXM_LABEL, 204, RCL_LABEL},
      {CK_RETURN, 6, -1, RCL_NEVER},                {CK_RETURN, CP_RTN_SWAP, 149, RCL_SWITCH},
      {CK_RETURN, 50, 152, RCL_AT_ONCE},            {CK_RETURN, CP_RTN_MUTE, 155, RCL_SWITCH},
      {CK_RETURN, CP_RTN_SOLO_OFFSET, -1, RCL_NEVER}, {CK_OUTPUT, CP_OUT_MODE, 158, RCL_SWITCH},
      {CK_OUTPUT, 3, -1, RCL_NEVER},                {CK_OUTPUT, CP_OUT_XY_ASSIGN6, 162, RCL_AT_ONCE},
      {CK_OUTPUT, CP_OUT_LABEL, 210, RCL_LABEL},    {CK_OUTPUT, CP_OUT_FADER, 166, RCL_FADE},
  };
  const int channelOf[3] = {2, FIRST_RETURN + 2, FIRST_OUTPUT + 2};
  std::vector<int> flags;
  std::vector<std::tuple<int, int, int32_t>> words;
  for (const Row& r : rows) {
    const RecallRule& rule = SceneRecallRule(r.kind, r.param);
    EXPECT_EQ(rule.cls, r.cls) << r.kind << "/" << r.param;
    if (r.cls == RCL_NEVER) continue;
    EXPECT_TRUE(rule.flag == r.flag || rule.altFlag == r.flag) << r.kind << "/" << r.param;
    flags.push_back(r.flag);
  }
  for (const Row& r : rows) {
    const int c = channelOf[r.kind];
    const int32_t live = Live(c, r.param);
    int32_t v = live;
    for (int32_t t : {live + 1, live - 1, 1, 0}) {
      v = ClampParamWord(0, c, r.param, t);
      if (v != live && v != -1) break;
    }
    words.push_back({c, r.param, v});
  }
  const std::vector<int32_t> before(&gChannelParams[0][0][0], &gChannelParams[0][0][0] + CHANNEL_COUNT * PARAM_COUNT);
  WriteScene("A", flags, 1000, words);
  ASSERT_EQ(RecallScene(0, 0, 0), 0);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const auto& [c, p, v] = words[i];
    const int32_t was = before[static_cast<size_t>(c) * PARAM_COUNT + p];
    if (v == was || r.cls == RCL_LABEL) continue;
    int ramps = 0, steps = -1;
    for (uint32_t k = 0; k < gSceneRampCount; ++k)
      if (gSceneRamps[k].stepsLeft > 0 && gSceneRamps[k].channel == c && gSceneRamps[k].param == p) {
        ++ramps;
        steps = gSceneRamps[k].step;
      }
    switch (r.cls) {
      case RCL_AT_ONCE: EXPECT_EQ(Live(c, p), v) << c << "/" << p; EXPECT_EQ(ramps, 0); break;
      case RCL_NEVER: EXPECT_EQ(Live(c, p), was) << c << "/" << p; EXPECT_EQ(ramps, 0); break;
      case RCL_FADE:
      case RCL_SWITCH:
        EXPECT_EQ(Live(c, p), was) << c << "/" << p;
        EXPECT_EQ(ramps, 1) << c << "/" << p;
        if (r.cls == RCL_SWITCH) {
          EXPECT_EQ(steps, 0) << c << "/" << p;
        }
        break;
      default: break;
    }
  }
}

}  // namespace
