// Effects on the audio path with the test plug-in loaded as a shared object and the engine run
// block by block on the virtual devices: the effect in an input's chain, the start and stop,
// bypass at start, a plug-in that changes the byte count, side chains and the position.
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "plugin_folder.h"

namespace {

constexpr int32_t kTag = 0x314E4754;

// Append hands this struct to SetFxState as raw bytes with its size, so the order and width of the
// fields matter. The defaults give half gain, no start error and no byte count change.
struct GainState {
  int32_t tag = kTag, gainPercent = 50, startError = 0, sideChain = -1, changeBytes = 0;
};

class AudioPathTest : public EngineTest {
 protected:
  // The folder and its list must exist before LoadFxPlugins runs. The tests use plug-in index 0
  // throughout, which is why exactly one choice is required here.
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = std::make_unique<PluginFolder>();
    folder_->Add("gain", "Native_PlugIns/gain.so");
    folder_->List("Native_PlugIns/gain.so\r\n");
    ASSERT_EQ(LoadFxPlugins(), 0);
    ASSERT_EQ(gFxChoiceCount, 1);
    gEngineBits = 24;
    // FOH input 0 on device pair 1, assigned to output 1, which feeds device slot 0.
    Set(0, 0, CP_IN_SOURCE, 1);
    Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
    Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  }
  // The folder is released last, after the library loaded from it has been unloaded.
  void TearDown() override {
    EngineTest::TearDown();
    UnloadFxPlugins();
    EmptyAllFxPatches();
    folder_.reset();
  }
  // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
  // that returns one. A failed append therefore still goes on to SetFxState.
  static int32_t Append(int channel, const GainState& s) {
    const int32_t instance = AppendPreFx(0, channel, 0);
    EXPECT_GE(instance, 0);
    EXPECT_EQ(SetFxState(0, &s, sizeof(s), instance), 0);
    return instance;
  }
  // Runs exactly one block, so the number of calls can be compared with Processed, and returns the
  // last frame that block left at device slot 0.
  static StereoFrame RunTone(int32_t left, int32_t right) {
    auto in = Block(left, right);
    VirtualFeedInputPair(0, in.data());
    VirtualRunBlock();
    return Output(0)[gFramesPerBlock - 1];
  }
  static int32_t Processed(int32_t instance) { return PluginExport<int32_t (*)(int32_t)>(0, "TestFxProcessed")(instance); }
  static std::string Log() { return PluginLog(0); }
  std::unique_ptr<PluginFolder> folder_;
};

// Matches plain substrings, so "START 0" also counts a line reading "START 0 run 1".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(AudioPathTest, AnEffectOnAnInputHalvesTheToneAtTheDeviceOutput) {
  Append(0, GainState{});
  Start();
  EXPECT_EQ(RunTone(0x200000, -0x100000), (StereoFrame{0x100000, -0x80000}));
  EXPECT_EQ(RunTone(0x200000, -0x100000), (StereoFrame{0x100000, -0x80000}));
  EXPECT_EQ(Processed(0), 2);
  EXPECT_EQ(gHostRecord->runMode, 1);
  // Eight bytes a frame, even with the engine set to 24 bits.
  EXPECT_EQ(gHostRecord->bufferBytes, static_cast<int32_t>(gFramesPerBlock * 8));
  RequestEngineStop(ENGSTOP_REQUESTED);
  EXPECT_EQ(gHostRecord->runMode, 0);
  EXPECT_EQ(Count(Log(), "START 0 run 1"), 1);
  EXPECT_EQ(Count(Log(), "STOP 0"), 1);
}

TEST_F(AudioPathTest, TwoStartsStartOnceAndASwitchAtBypassStartsWithoutProcessing) {
  Append(0, GainState{});
  // The value 2 puts the chain at bypass. It is set before Start, so the effect is started yet the
  // tone passes whole and the processed count stays 0.
  gStoredParams[0][0][CP_IN_PREFX] = gChannelParams[0][0][CP_IN_PREFX] = 2;
  Start();
  StartAllFx(1, 0, FX_POSITION_ORIGIN);
  EXPECT_EQ(Count(Log(), "START 0"), 1);
  EXPECT_EQ(gFxPrePatches[0][0].started, 1);
  EXPECT_EQ(RunTone(0x200000, 0x200000), (StereoFrame{0x200000, 0x200000}));
  EXPECT_EQ(Processed(0), 0);
}

// The changer has unity gain, so losing it cannot be heard: each block comes out at 0x100000 from
// the halver alone. The changer is called for the first block only, then its slot is no longer
// prepared, which gives counts of 1 and 3.
TEST_F(AudioPathTest, AnEffectThatChangesTheByteCountLosesOnlyItsSlot) {
  GainState unity;
  unity.gainPercent = 100;
  unity.changeBytes = 1;
  const int32_t changer = Append(0, unity);
  const int32_t halver = Append(0, GainState{});
  Start();
  for (int block = 0; block < 3; ++block) EXPECT_EQ(RunTone(0x200000, 0), (StereoFrame{0x100000, 0})) << block;
  EXPECT_EQ(Processed(changer), 1);
  EXPECT_EQ(Processed(halver), 3);
  EXPECT_EQ(gFxPrePatches[0][0].slot[0].prepared, 0);
  EXPECT_EQ(gFxPrePatches[0][0].slot[1].prepared, 1);
}

TEST_F(AudioPathTest, ASideChainCarriesAnotherInputOrSilence) {
  Set(0, 5, CP_IN_SOURCE, 1);  // input 5 listens to the same pair: its ring holds the tone
  GainState keyed;
  keyed.sideChain = 5;
  const int32_t a = Append(0, keyed);
  keyed.sideChain = 130;  // an output has no input ring: silence
  const int32_t b = Append(0, keyed);
  Start();
  EXPECT_EQ(gFxPrePatches[0][0].slot[0].sideChainSource, 5);
  EXPECT_NE(gFxPrePatches[0][0].slot[0].sideChainBuffer, nullptr);
  EXPECT_EQ(gFxPrePatches[0][0].slot[1].sideChainSource, 130);
  // Left and right differ, so the check below shows that the side chain carried the left sample,
  // 0x123400, and not 0x10.
  RunTone(0x123400, 0x10);
  auto last = PluginExport<int32_t (*)(int32_t)>(0, "TestFxLastSideChainSample");
  EXPECT_EQ(last(a), 0x123400);
  EXPECT_EQ(last(b), 0);
}

// The tone is run after the failed start only to show that the effect is still not called, so its
// output is ignored.
TEST_F(AudioPathTest, AStartErrorStopsTheEngineBeforeAnyBlock) {
  GainState failing;
  failing.startError = 1;
  Append(0, failing);
  Start();
  EXPECT_EQ(gStopReason, ENGSTOP_REQUESTED);
  RunTone(0x200000, 0);
  EXPECT_EQ(Processed(0), 0);
}

TEST_F(AudioPathTest, AnEffectAddedWhileRunningStartsAloneAndPlaysAtOnce) {
  Start();
  EXPECT_EQ(RunTone(0x200000, 0), (StereoFrame{0x200000, 0}));
  // Appended directly, with no SetFxState, so the halving seen below comes from the plug-in's own
  // initial state.
  const int32_t i = AppendPreFx(0, 0, 0);
  ASSERT_GE(i, 0);
  EXPECT_EQ(Count(Log(), "START"), 1);
  EXPECT_EQ(RunTone(0x200000, 0), (StereoFrame{0x100000, 0}));
  ClearPrePatch(0, 0, 1);
  EXPECT_EQ(Count(Log(), "STOP 0"), 1);
  EXPECT_EQ(Count(Log(), "DESTROY 0"), 1);
  EXPECT_EQ(RunTone(0x200000, 0), (StereoFrame{0x200000, 0}));
}

TEST_F(AudioPathTest, PlugInsUnloadedWhileTheEngineRunsAreNeverCalledAgain) {
  Append(0, GainState{});
  Start();
  EXPECT_EQ(RunTone(0x200000, 0), (StereoFrame{0x100000, 0}));
  UnloadFxPlugins();
  EXPECT_EQ(RunTone(0x200000, 0), (StereoFrame{0x200000, 0}));
  // With the plug-ins unloaded, this must return without calling into the library that is gone.
  BroadcastFxPosition(1000);
  ASSERT_EQ(LoadFxPlugins(), 0);  // the reload empties the patches
  EXPECT_EQ(RunTone(0x200000, 0), (StereoFrame{0x200000, 0}));
}

TEST_F(AudioPathTest, PositionReachesNativeChoicesInUseAsTimecode) {
  auto positions = PluginExport<int32_t (*)()>(0, "TestFxPositions");
  gEngineRate = 48000;
  BroadcastFxPosition(48000);
  EXPECT_EQ(positions(), 0);  // nothing in use: nothing told
  AppendPostFx(0, 3, 0);
  gSyncFrameFormat = TC_FORMAT_25;
  gTcStartOffset[4] = 1;  // 01:00:00:00 at sample 0
  // At 48000 samples a second and 25 frames a second a frame is 1920 samples, so 48960 is 25.5
  // frames: 25 whole ones, shown as one second and frame 0, and a half, shown as 40 subframes. The
  // start offset adds the hour to the timecode but not to the total frames.
  BroadcastFxPosition(48000 + 960);
  EXPECT_EQ(positions(), 1);
  const HostRecord& h = *gHostRecord;
  EXPECT_EQ(h.positionSample, 48960);
  EXPECT_EQ(h.posTotalFrames, 25 + 0);
  EXPECT_EQ((std::vector<int32_t>{h.posHours, h.posMinutes, h.posSeconds, h.posFrames}), (std::vector<int32_t>{1, 0, 1, 0}));
  EXPECT_EQ(h.posSubframes, 40);
  // These globals outlive the test, so they are set back for whatever runs next in the same
  // process.
  gTcStartOffset[4] = 0;
  gSyncFrameFormat = TC_FORMAT_30_NON_DROP;
}

}  // namespace
